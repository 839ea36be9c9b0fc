// A laid-out page: what to draw, in points from the page's top-left corner.
// The layout writes it once; every backend replays the same list, so PDF,
// PNG, print and preview show the same page.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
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

// A sized font of the document's text engine (family, size, style).
using FontId = std::uint32_t;
// A face of a font file: the run's own face, or a fallback face for
// characters the requested font lacks (see TextEngine::Face).
using FaceId = std::uint32_t;

// One shaped glyph. Positions are in points from the run's origin; they are
// the very positions the layout measured, so every backend draws the line
// exactly as wide as the line breaker accepted it.
struct Glyph {
  std::uint32_t id = 0;       // glyph index in its face
  std::uint32_t cluster = 0;  // byte offset in the run's utf8 where its characters start
  double x = 0;               // pen position, kerning included
  float dy = 0;               // downward offset from the baseline (marks)
  float advance = 0;          // to the next glyph's position
};

// Consecutive glyphs [begin, end) drawn from one face.
struct GlyphSpan {
  FaceId face = 0;
  std::uint32_t begin = 0, end = 0;
};

// A run's spans: nearly always one, which is kept without a heap allocation
// (a list report shapes hundreds of thousands of runs).
class GlyphSpans {
 public:
  void push_back(const GlyphSpan& span) {
    if (count_ == 1) more_.push_back(first_);
    if (count_ == 0) {
      first_ = span;
    } else {
      more_.push_back(span);
    }
    ++count_;
  }
  void clear() {
    more_.clear();
    count_ = 0;
  }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const GlyphSpan* begin() const { return count_ > 1 ? more_.data() : &first_; }
  const GlyphSpan* end() const { return begin() + count_; }
  const GlyphSpan& operator[](std::size_t i) const { return begin()[i]; }
  const GlyphSpan& at(std::size_t i) const {
    if (i >= count_) throw std::out_of_range("no such glyph span");
    return begin()[i];
  }

 private:
  GlyphSpan first_;
  std::vector<GlyphSpan> more_;  // all of them, once there are two
  std::uint32_t count_ = 0;
};

// One line of text, shaped once at layout time: every run carries its
// glyphs, split into spans by face; no backend shapes at draw time.
struct TextRun {
  FontId font = 0;
  double size = 0;  // points
  double x = 0, baseline = 0;
  double width = 0;
  Rgb color;
  bool underline = false, strikeOut = false;
  std::string utf8;  // the characters, for extractable text
  std::vector<Glyph> glyphs;
  GlyphSpans spans;  // cover glyphs in order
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

// A vector path (metafile drawings): filled first, then stroked.
struct Point {
  double x = 0, y = 0;
};
struct Path {
  enum class Verb : std::uint8_t { Move, Line, Curve, Close };  // Curve takes three points (two controls, end)
  std::vector<Verb> verbs;
  std::vector<Point> points;
  bool evenOdd = false;  // fill rule; false is non-zero winding
  bool stroked = false;
  Stroke stroke;
  bool filled = false;
  Rgb fill;
};

// A bitmap drawn scaled into its rectangle. Pixels are straight (not
// premultiplied) RGBA, top row first; the buffer is shared by every use of
// the picture, and its address identifies it (a PDF embeds it once).
struct Image {
  Rect rect;
  int width = 0, height = 0;  // pixels
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  bool opaque = true;  // every alpha is 255
  // The same picture as JPEG data (1 or 3 components), which a PDF embeds
  // as it is; null when there is none.
  std::shared_ptr<const std::string> jpeg;
  int jpegComponents = 0;
};

// Later operations draw inside the rectangle only, until the matching PopClip.
struct PushClip {
  Rect rect;
};
struct PopClip {};

// Ops drawn the same way by many uses (a picture in every record of a
// page): kept once, each use a reference moved by its offset, so memory
// does not grow with the uses.
struct DrawingParts;
struct Drawing {
  double dx = 0, dy = 0;
  std::shared_ptr<const DrawingParts> parts;
  std::uint32_t begin = 0, end = 0;  // the parts' ops [begin, end) are drawn
};

using Op = std::variant<TextRun, Line, Box, Bars, Path, Image, PushClip, PopClip, Drawing>;

struct DrawingParts {
  std::vector<Op> ops;   // paths and images only
  std::vector<Op> uses;  // what each use adds at offset 0; its Drawings name no parts (these are meant)
};

// Moves an op by dx, dy points.
void Translate(Op& op, double dx, double dy);

struct DisplayPage {
  int number = 1;  // from 1
  double width = 0, height = 0;
  std::vector<Op> ops;
};

}  // namespace virelo::render
