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
  std::string error;                  // the message when the list could not be read; empty when it was
};

// Asks the print system. A server that cannot be reached, or is silent past
// the deadline, gives an empty list with the message in error, never throws.
PrinterList QueryPrinters();

// How long any one request waits for the print server; 0 or less restores
// the default of 30 s. Where the print system has no such wait, it is kept only.
void SetPrintServerDeadline(double seconds);

}  // namespace virelo::platform
