// Pages drawn into a window: the preview's backend. The window hands over
// its drawing context for each paint; the page is scaled, never laid out
// again.
#pragma once

#include <memory>

#include "render/display_list.h"

namespace virelo::render {

class TextEngine;

class WindowCanvas {
 public:
  explicit WindowCanvas(TextEngine& text);
  ~WindowCanvas();
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;

  // Draws the page as a sheet with its top-left corner at (x, y) of the
  // context, scale device units per point. context is the system's: a
  // cairo_t, or an HDC on Windows.
  void Paint(void* context, const DisplayPage& page, double x, double y, double scale);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace virelo::render
