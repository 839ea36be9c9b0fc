/*
 * Gives the points in each measuring unit and finds a paper's name or millimetre size by scanning
 * one constant table; it keeps no state, so its functions can be called in any order.
 */
#include "engine/units.h"

namespace virelo::engine {
namespace {

struct PaperEntry {
  TQRPaperSize size;
  std::string_view name;
  double widthMm, lengthMm;
};

// Named sizes carry the print system's paper codes, so B4 and B5 are the JIS sizes.
constexpr PaperEntry kPapers[] = {
    {TQRPaperSize::Letter, "Letter", 215.9, 279.4},
    {TQRPaperSize::Tabloid, "Tabloid", 279.4, 431.8},
    {TQRPaperSize::Legal, "Legal", 215.9, 355.6},
    {TQRPaperSize::Executive, "Executive", 184.15, 266.7},
    {TQRPaperSize::A3, "A3", 297.0, 420.0},
    {TQRPaperSize::A4, "A4", 210.0, 297.0},
    {TQRPaperSize::A5, "A5", 148.0, 210.0},
    {TQRPaperSize::B4, "B4", 257.0, 364.0},
    {TQRPaperSize::B5, "B5", 182.0, 257.0},
    {TQRPaperSize::Folio, "Folio", 215.9, 330.2},
};

}  // namespace

// Only Characters looks at the axis: 72 / 10 gives 7.2 points across and 72 / 6 gives 12 down, so
// 5 characters are 36 points wide. FromPoints divides by this result, so no unit may return 0.
double PointsPerUnit(TQRUnit unit, Axis axis) {
  switch (unit) {
    case TQRUnit::MM: return kPointsPerMm;
    case TQRUnit::Inches: return 72.0;
    case TQRUnit::Pixels: return 1.0;  // a printer's point, 1/72 inch
    case TQRUnit::Characters: return axis == Axis::Horizontal ? 7.2 : 12.0;
    case TQRUnit::Native: return kPointsPerMm / 10.0;  // 0.1 mm
  }
  return 72.0;
}

std::string_view UnitName(TQRUnit unit) {
  switch (unit) {
    case TQRUnit::MM: return "MM";
    case TQRUnit::Inches: return "Inches";
    case TQRUnit::Pixels: return "Pixels";
    case TQRUnit::Characters: return "Characters";
    case TQRUnit::Native: return "Native";
  }
  return "?";
}

std::optional<PaperDimensions> PaperDimensionsOf(TQRPaperSize size) {
  for (const auto& p : kPapers) {
    if (p.size == size) return PaperDimensions{p.widthMm, p.lengthMm};
  }
  return std::nullopt;
}

// Default and Custom have no row in kPapers, so they are answered before the scan; a value without
// a row gets the placeholder.
std::string_view PaperName(TQRPaperSize size) {
  if (size == TQRPaperSize::Default) return "Default";
  if (size == TQRPaperSize::Custom) return "Custom";
  for (const auto& p : kPapers) {
    if (p.size == size) return p.name;
  }
  return "?";
}

}  // namespace virelo::engine
