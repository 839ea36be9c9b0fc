// The engine's one printer object: it outlives reports and carries the
// printer choice from one report to the next.
#pragma once

#include <string>
#include <vector>

#include "platform/printers.h"

namespace virelo::engine {

class TQRPrinter {
 public:
  // Created on first use; the printer list is read then and kept.
  static TQRPrinter& Shared();
  // Shared(), its list read again when the last reading failed: what every
  // call that chooses or uses a printer asks for.
  static TQRPrinter& Current();
  // Whether Shared() has been called, i.e. the printer list read.
  static bool Exists();

  const std::vector<platform::PrinterInfo>& Printers() const { return list_.printers; }
  bool HasPrinters() const { return !list_.printers.empty(); }
  // Why the list could not be read (the message to show); empty when it was.
  const std::string& Error() const { return list_.error; }

  // The current printer; -1 only while the list is empty.
  int PrinterIndex() const { return index_; }
  // -1 (or any index outside the list) selects the system's default printer.
  void SetPrinterIndex(int index);
  // The system's default printer; the first one when the system names none.
  int DefaultIndex() const;

  // Reads the list again and selects the default printer.
  void Refresh();

 private:
  TQRPrinter();
  platform::PrinterList list_;
  int index_ = -1;
};

}  // namespace virelo::engine
