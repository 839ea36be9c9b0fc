// How large the sizes a report takes may be. Definitions and hosts give sizes
// as numbers of any magnitude (a PAPEL clause of 255 nines, SetPage(NaN)); each
// is checked where it enters, refused with a message naming it, and the value
// before it (or the clause's default) stays. Layout and output thus only see
// finite sizes of a printable scale:
//
//   paper width                         more than 0, at most 14,400 pt (200 in, 5.08 m)
//   paper length                        0 (a roll) to 14,400 pt
//   a roll's page                       at most 28,800 pt (400 in, 10.16 m); a longer roll goes on in a new page
//   page margins, band and field sizes,
//   field positions                     0 to 14,400 pt
//   font sizes                          at most 1,000 pt (0 or less stands for the default)
//   pen widths, barcode character
//   widths (AUTOANCHO)                  0 to 1,000 pixels of 1/96 in (26.5 cm)
#pragma once

#include <cmath>
#include <cstdint>

namespace virelo::engine {

inline constexpr double kMaxLengthPt = 14400.0;
inline constexpr double kMaxLengthMm = 5080.0;
// A page past 14,400 pt is written in a larger unit, which poppler ignores:
// it shows the page that many times smaller and keeps only 50,000 characters
// narrower than 3 units a page. Ghostscript refuses pages past 2^19 pt in any
// unit. So a roll's page stays within a unit of 2, and a longer roll goes on
// in a new page.
inline constexpr double kMaxRollPagePt = 2 * kMaxLengthPt;
inline constexpr std::int32_t kMaxFontSize = 1000;
inline constexpr std::int32_t kMaxPixelWidth = 1000;

// paper: zero is refused as well, a page needs some size. The limit has a
// hair of slack so 5080 mm or 200 in, converted to points, is still in.
inline bool LengthInRange(double points, bool paper = false) {
  return std::isfinite(points) && (paper ? points > 0 : points >= 0) && points <= kMaxLengthPt * (1 + 1e-12);
}

}  // namespace virelo::engine
