// Pages drawn into a window: the preview's backend. The window hands over
// its cairo context for each paint; the page is scaled, never laid out again.
#pragma once

#include "render/canvas_cairo.h"

namespace virelo::render {

class WindowCanvas : public CairoCanvas {
 public:
  explicit WindowCanvas(TextEngine& text) : CairoCanvas(text) {}

  // Draws the page with its top-left corner at (x, y) of cr, scale device units per point.
  void Paint(cairo_t* cr, const DisplayPage& page, double x, double y, double scale);

  void BeginPage(const DisplayPage& page) override;
  void EndPage(const DisplayPage& page) override;
  bool Finish() override { return Ok(); }
};

}  // namespace virelo::render
