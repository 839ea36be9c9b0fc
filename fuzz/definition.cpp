// The definition reader and the export sequence a host runs: InitReport on
// the input as a file, band and item look-ups, values stored, a PDF export
// and NewRep. Lines "#>band<TAB>item<TAB>value" (comments to the reader) are
// the values, in the command line's data-file form; without them every item
// of every detail band gets a few values of its own.
//
// The PDF goes to a writer that drops it: the file the export would write
// costs time and proves nothing the pass has not already done. Inputs that
// define no band are not exported at all.
#include <charconv>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "data_file.h"
#include "engine/bands.h"
#include "report_support.h"
#include "virelo/virelo.h"

namespace {

using virelo::library::ReporteActivo;

std::string g_path;

const char* const kValues[] = {"1.234,56", "Año, niño: € 12,50", "", "590123412345", "-0,99",
                               "un texto bastante largo que no cabe en su campo y se parte"};

int32_t Number(const std::string& text) {
  int32_t n = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() ? n : -1;
}

// Band and item by name, else by number, as the command line takes them.
void StoreLine(const virelo::cli::DataLine& line) {
  int32_t band = FindBand(line.band.c_str());
  if (band < 0) band = Number(line.band);
  int32_t item = FindItem(band, line.item.c_str());
  if (item < 0) item = Number(line.item);
  AgrItem(band, item, line.value.c_str());
}

// The look-ups must agree with each other: a name found leads to an item of
// that name, no later than the one it came from.
void LookUp(int32_t band, int32_t count) {
  char name[256], format[256];
  for (int32_t i = 0; i < count; ++i) {
    if (ItemInfo(band, i, name, format) != 0) __builtin_trap();
    const auto& real = ReporteActivo->Band(static_cast<std::size_t>(band))->Control(static_cast<std::size_t>(i))->Name();
    if (real.size() > 255 || std::strlen(name) != real.size()) continue;  // cut or holding a NUL
    const int32_t found = FindItem(band, name);
    char again[256];
    if (found < 0 || found > i || ItemInfo(band, found, again, nullptr) != 0 || std::strcmp(again, name) != 0)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  virelo::fuzz::QuietLibrary();
  g_path = virelo::fuzz::ScratchPath(".rep");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  virelo::fuzz::WriteFile(g_path, data, size);
  InitReport(g_path.c_str(), "fuzz");
  if (!ReporteActivo) return 0;
  virelo::runtime::TQRep& report = *ReporteActivo;

  const auto bands = static_cast<int32_t>(report.BandCount());
  for (int32_t b = 0; b < bands; ++b) {
    const std::string& name = report.Band(static_cast<std::size_t>(b))->Name();
    if (name.size() <= 255 && name.find('\0') == std::string::npos) {
      const int32_t found = FindBand(name.c_str());
      if (found < 0 || found > b) __builtin_trap();
    }
    const int32_t count = ItemCount(b);
    if (count < 0) __builtin_trap();
    LookUp(b, count);
  }

  std::string values;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(at, 2) == "#>") values.append(text.substr(at + 2, end - at - 2)).push_back('\n');
    at = end + 1;
  }
  if (!values.empty()) {
    std::istringstream in(values);
    for (const auto& line : virelo::cli::ReadDataFile(in).lines) StoreLine(line);
  } else {
    std::size_t next = 0;
    for (int32_t b = 0; b < bands; ++b) {
      const auto type = report.Band(static_cast<std::size_t>(b))->BandType();
      if (type != virelo::engine::TQRBandType::rbDetail && type != virelo::engine::TQRBandType::rbSubDetail) continue;
      for (int record = 0; record < 2; ++record) {
        for (int32_t i = 0; i < ItemCount(b); ++i) AgrItem(b, i, kValues[next++ % std::size(kValues)]);
      }
    }
  }

  if (bands > 0) {
    virelo::fuzz::ExportToNowhere(report);
  }
  NewRep();
  virelo::fuzz::DropReport();
  return 0;
}
