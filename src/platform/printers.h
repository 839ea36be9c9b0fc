// The system's list of installed printers.
#pragma once

#include <string>
#include <vector>

namespace virelo::platform {

// Names come in UTF-8 on every system; patterns match their bytes.
struct PrinterInfo {
  std::string name;         // queue name, what patterns match first
  std::string description;  // the name people see (may be empty)
};

struct PrinterList {
  std::vector<PrinterInfo> printers;  // in the print system's order
  int defaultIndex = -1;              // the system's default printer, -1 when it names none
};

// Asks the print system; an unreachable or silent server gives an empty list
// within a few seconds, never an error.
PrinterList QueryPrinters();

}  // namespace virelo::platform
