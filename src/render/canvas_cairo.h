// Drawing shared by every backend that draws through cairo; the backends
// only create the surfaces and end the pages.
#pragma once

#include "render/canvas.h"

typedef struct _cairo cairo_t;

namespace virelo::render {

class CairoCanvas : public Canvas {
 public:
  explicit CairoCanvas(TextEngine& text) : text_(text) {}

  void DrawText(const TextRun& run) override;
  void DrawLine(const Line& line) override;
  void DrawBox(const Box& box) override;
  void DrawBars(const Bars& bars) override;
  void DrawPath(const Path& path) override;
  void DrawImage(const Image& image) override;
  void PushClip(const Rect& rect) override;
  void PopClip() override;

 protected:
  // Set by the backend for the page being drawn; user space is points.
  cairo_t* cr_ = nullptr;
  TextEngine& text_;
  // Records a cairo failure of the context; true while all is well.
  bool CheckCairo(const char* what);
};

}  // namespace virelo::render
