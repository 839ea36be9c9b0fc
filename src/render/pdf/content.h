// A page's content stream: the drawing operators, with the graphics state
// tracked so colours, widths, dashes and fonts are written only when they
// change. User space is flipped once at the top of the page, so coordinates
// are the display list's own (y down), in points, or on a page too large for
// points in the page's unit of many points: every length is then written
// divided by it, and positions are tracked as the reader gets them back.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "render/display_list.h"
#include "render/pdf/bytes.h"

namespace virelo::render::pdf {

class EmbeddedFont;

// One face's glyphs of a text run, drawn from the run's origin.
struct GlyphDraw {
  int font = 0;  // the document's font number (its resource name)
  EmbeddedFont* embedded = nullptr;
  double size = 0;
  double x = 0, baseline = 0;
  const TextRun* run = nullptr;  // all the run's glyphs: clusters end where the next begins
  std::uint32_t begin = 0, end = 0;
  Rgb color;
  bool bold = false, italic = false;  // drawn stronger / slanted: the face lacks the style
};

class Content {
 public:
  // unit: points per unit of the page's user space (its UserUnit times 72);
  // pageHeight in that unit, as the MediaBox has it.
  void Begin(double pageHeight, double unit = 1);
  // The content of a form drawn by the page: in the page's own space and
  // unit, and with no state assumed, as a form takes on the state it is
  // drawn in.
  void BeginForm(double unit = 1);
  // The finished stream.
  const Bytes& End() {
    EndText();
    return ops_;
  }

  void FillColor(const Rgb& c);
  void StrokeColor(const Rgb& c);
  void LineWidth(double w);
  void Dash(const double* pattern, int count);

  // Paths and painting: none of them may stand inside a text object.
  void MoveTo(double x, double y) {
    EndText();
    Lengths(x, y) << "m\n";
  }
  void LineTo(double x, double y) { Lengths(x, y) << "l\n"; }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    Lengths(x1, y1, x2, y2, x3, y3) << "c\n";
  }
  void Close() { ops_ << "h\n"; }
  void Rectangle(double x, double y, double w, double h) {
    EndText();
    Lengths(x, y, w, h) << "re\n";
  }
  void Ellipse(double x, double y, double w, double h);
  // Fills then strokes the current path, or ends it unpainted.
  void Paint(bool fill, bool stroke, bool evenOdd);

  void Save();
  void Restore();
  void Clip(const Rect& r);  // intersects the clip with the rectangle, inside the current Save
  void Image(int image, const Rect& r);
  void Form(int form, double dx, double dy);  // drawn moved by dx, dy
  void Glyphs(const GlyphDraw& g);

 private:
  struct State {
    Rgb fill, stroke;
    double width = 1;
    double dash[6] = {};
    int dashCount = 0;
    int font = -1;
    double size = 0;
    int render = 0;
    double rise = 0;
  };
  void Font(int font, double size);
  // A length in points as the page's unit has it, and as the reader gets it back.
  Bytes& Length(double points) { return unit_ == 1 ? ops_.Real(points) : ops_.Fine(points / unit_); }
  template <class... T>
  Bytes& Lengths(T... points) {
    ((Length(points) << ' '), ...);
    return ops_;
  }
  double Written(double points) const;
  void EndText() {
    if (!inText_) return;
    inText_ = false;
    ops_ << "ET\n";
  }

  Bytes ops_;
  double unit_ = 1;
  State state_;
  // Consecutive runs share one text object; each line starts relative to
  // the one before (Td), unless its slant differs.
  bool inText_ = false;
  double lineX_ = 0, lineY_ = 0, lineSlant_ = 0;
  std::vector<State> saved_;
};

}  // namespace virelo::render::pdf
