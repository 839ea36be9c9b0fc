/*
 * Holds one printer list and the selected index for the whole process, built on first use; each
 * reading of the list also puts the selection back to the default.
 */
#include "engine/qrprinter.h"

namespace virelo::engine {

namespace {
bool g_exists = false;
}  // namespace

TQRPrinter& TQRPrinter::Shared() {
  static TQRPrinter printer;
  return printer;
}

bool TQRPrinter::Exists() { return g_exists; }

TQRPrinter& TQRPrinter::Current() {
  // Sampled before Shared(), so a list the constructor has just failed to read is not read twice
  // in one call.
  const bool existed = g_exists;
  TQRPrinter& printer = Shared();
  if (existed && !printer.list_.error.empty()) printer.Refresh();
  return printer;
}

TQRPrinter::TQRPrinter() {
  Refresh();
  g_exists = true;
}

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
