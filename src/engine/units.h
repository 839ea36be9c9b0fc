// Measuring units and paper sizes. Every size is stored in points (1/72 inch)
// and converted from the report's unit when it is assigned.
#pragma once

#include <optional>
#include <string_view>

namespace virelo::engine {

enum class TQRUnit : int { MM = 0, Inches = 1, Pixels = 2, Characters = 3, Native = 4 };

// Characters are a 10-per-inch, 6-lines-per-inch grid, so they differ by axis.
enum class Axis { Horizontal, Vertical };

double PointsPerUnit(TQRUnit unit, Axis axis);
inline double ToPoints(double value, TQRUnit unit, Axis axis) { return value * PointsPerUnit(unit, axis); }
inline double FromPoints(double points, TQRUnit unit, Axis axis) { return points / PointsPerUnit(unit, axis); }
std::string_view UnitName(TQRUnit unit);

enum class TQRPaperSize : int {
  Default = 0,
  Letter = 1,
  Tabloid = 3,
  Legal = 5,
  Executive = 7,
  A3 = 8,
  A4 = 9,
  A5 = 11,
  B4 = 12,
  B5 = 13,
  Folio = 14,
  Custom = 27,
};

struct PaperDimensions {
  double widthMm;
  double lengthMm;
};

// The dimensions of a named size; none for Default and Custom.
std::optional<PaperDimensions> PaperDimensionsOf(TQRPaperSize size);
std::string_view PaperName(TQRPaperSize size);

inline constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace virelo::engine
