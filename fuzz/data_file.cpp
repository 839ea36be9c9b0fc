// The command line's data-file readers. TSV, and what its lines promise: band
// and item never empty and free of tabs, line numbers rising, and every input
// line either taken, skipped (blank, comment) or reported. CSV and JSON (the
// first byte chooses) must read anything without fault.
#include <sstream>
#include <string>
#include <string_view>

#include "data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && (data[0] == 'C' || data[0] == 'J')) {
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto format = data[0] == 'C' ? virelo::cli::DataFormat::kCsv : virelo::cli::DataFormat::kJson;
    virelo::cli::ReadData(text, format, "VENTA");
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  const virelo::cli::DataFile file = virelo::cli::ReadDataFile(in);
  int last = 0;
  for (const virelo::cli::DataLine& line : file.lines) {
    if (line.line <= last || line.band.empty() || line.item.empty()) __builtin_trap();
    if (line.band.find('\t') != std::string::npos || line.item.find('\t') != std::string::npos) __builtin_trap();
    last = line.line;
  }
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    ++lines;
    if (text.find('\n', at) == std::string::npos) break;
  }
  if (file.lines.size() + file.errors.size() > lines) __builtin_trap();
  return 0;
}
