#include "engine/qrprinter.h"

namespace virelo::engine {

TQRPrinter& TQRPrinter::Shared() {
  static TQRPrinter printer;
  return printer;
}

TQRPrinter::TQRPrinter() { Refresh(); }

void TQRPrinter::Refresh() {
  list_ = platform::QueryPrinters();
  index_ = DefaultIndex();
}

int TQRPrinter::DefaultIndex() const {
  if (list_.printers.empty()) return -1;
  return list_.defaultIndex >= 0 ? list_.defaultIndex : 0;
}

void TQRPrinter::SetPrinterIndex(int index) {
  if (index < 0 || index >= static_cast<int>(list_.printers.size())) index = DefaultIndex();
  index_ = index;
}

}  // namespace virelo::engine
