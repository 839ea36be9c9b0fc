// A laid-out page: what to draw, in points from the page's top-left corner.
// The layout writes it once; every backend replays the same list, so PDF,
// PNG, print and preview show the same page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace virelo::render {

struct Rgb {
  double r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// 0x00BBGGRR, as colours arrive from definitions and hosts.
inline Rgb FromColorRef(std::int32_t c) {
  return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
}

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

// Index into the document's font table (see TextEngine).
using FontId = std::uint32_t;

struct Glyph {
  std::uint32_t index;
  double x;  // from the run's origin
};

// One line of text in one font. Simple runs carry their glyphs, shaped once
// at layout time; the others (fallback fonts, complex scripts) carry only
// their text and are shaped when drawn.
struct TextRun {
  FontId font;
  double x, baseline;
  double width;
  Rgb color;
  bool underline = false, strikeOut = false;
  std::string utf8;
  std::vector<Glyph> glyphs;  // empty: shape utf8 when drawing
};

enum class Dash : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot };

struct Stroke {
  double width = 1;  // points
  Rgb color;
  Dash dash = Dash::Solid;
};

struct Line {
  double x1, y1, x2, y2;
  Stroke stroke;
};

struct Box {
  Rect rect;
  bool ellipse = false;
  bool stroked = true;
  Stroke stroke;
  bool filled = false;
  Rgb fill;
};

// Barcode modules: filled rectangles in one colour.
struct Bars {
  std::vector<Rect> rects;
  Rgb color;
};

// A picture, already decoded; drawn scaled into its rectangle.
class Picture;
struct Image {
  Rect rect;
  std::shared_ptr<const Picture> picture;
};

// Later operations draw inside the rectangle only, until the matching PopClip.
struct PushClip {
  Rect rect;
};
struct PopClip {};

using Op = std::variant<TextRun, Line, Box, Bars, Image, PushClip, PopClip>;

struct DisplayPage {
  int number = 1;  // from 1
  double width = 0, height = 0;
  std::vector<Op> ops;
};

}  // namespace virelo::render
