// The PDF and PNG paths at sizes a host or a definition can ask for: page
// width and length (SetPage, in each unit), the report font and a field font
// (face name, size, colour), the PNG resolution, and a text to lay out, all
// taken from the input.
//
// A PNG that is valid but merely huge (more pixels than kMaxPixels) is
// written as PDF instead: drawing it proves nothing and only runs out the
// clock. Sizes that do not make a valid picture at all still reach the library.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/layout.h"
#include "report_support.h"
#include "render/canvas_png.h"
#include "virelo/virelo.h"

namespace {

using virelo::library::ReporteActivo;

constexpr double kMaxPixels = 4e6;
const char* const kUnits[] = {"PUNTOS", "MILIMETROS", "PULGADAS", "CARACTERES"};
std::string g_definition;
std::string g_png;

// A quoted text of the definition language: quotes doubled, cut at the end mark.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == 26) break;
    out += c;
    if (c == '\'') out += c;
  }
  return out + "'";
}

// One band on custom paper: a text field in the report font, one in a font
// of its own, a barcode.
std::string Definition(const char* unit, double width, double length, const std::string& face, int32_t size) {
  char paper[128];
  std::snprintf(paper, sizeof paper, "PAPEL %.17g %.17g\n", width, length);
  return std::string("MEDIDA ") + unit + "\n" + paper +
         "MARGEN 1 1 1 1\n"
         "BANDA D DETALLE ALTO 10\n"
         "  CAMPO T MARGEN 0 0 ANCHO 50 ALTO 5\n"
         "  CAMPO F CONSTANTE VALOR 'Fuente' MARGEN 0 5 ANCHO 50 ALTO 5 FUENTE " + Quoted(face) + " " +
         std::to_string(size) + "\n"
         "  CAMPO B BARRAS TIPO CODIGO128 MARGEN 50 0 ANCHO 40 ALTO 10\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  virelo::fuzz::QuietLibrary();
  g_definition = virelo::fuzz::ScratchPath(".rep");
  g_png = virelo::fuzz::ScratchPath("-%d.png");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const char* unit = kUnits[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kUnits) - 1)];
  const bool png = in.ConsumeBool();
  const bool setPage = in.ConsumeBool();
  const double paperWidth = in.ConsumeFloatingPoint<double>();
  const double paperLength = in.ConsumeFloatingPoint<double>();
  const double width = in.ConsumeFloatingPoint<double>();
  const double length = in.ConsumeFloatingPoint<double>();
  const int32_t reportSize = in.ConsumeIntegral<int32_t>();
  const int32_t fieldSize = in.ConsumeIntegral<int32_t>();
  const int32_t color = in.ConsumeIntegral<int32_t>();
  const int32_t dpi = in.ConsumeIntegral<int32_t>();
  const std::string face = in.ConsumeRandomLengthString(64);
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::string definition = Definition(unit, paperWidth, paperLength, face, fieldSize);
  virelo::fuzz::WriteFile(g_definition, reinterpret_cast<const uint8_t*>(definition.data()), definition.size());
  InitReport(g_definition.c_str(), "fuzz");
  if (!ReporteActivo) return 0;
  virelo::runtime::TQRep& report = *ReporteActivo;
  if (setPage) SetPage(width, length);
  SetFont(face.c_str(), reportSize, color);
  const int32_t band = FindBand("D");
  AgrItem(band, 0, text.c_str());
  AgrItem(band, 2, text.c_str());

  const virelo::render::Rect paper = virelo::engine::PageLayout::PaperOf(report);
  const double pixels = std::ceil(paper.w * dpi / 72.0) * std::ceil(paper.h * dpi / 72.0);
  if (png && !(std::isfinite(pixels) && pixels > kMaxPixels && paper.w * dpi / 72.0 < 2147483647.0 &&
               paper.h * dpi / 72.0 < 2147483647.0)) {
    const int pages = VireloExportPng(g_png.c_str(), dpi);
    for (int page = 1; page <= pages; ++page) {
      char name[4096];
      std::snprintf(name, sizeof name, g_png.c_str(), page);
      std::remove(name);
    }
  } else {
    virelo::fuzz::ExportToNowhere(report);
  }
  NewRep();
  virelo::fuzz::DropReport();
  return 0;
}
