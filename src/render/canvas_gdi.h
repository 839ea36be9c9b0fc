// Pages drawn with GDI onto a device context: a printer's, a window's or a
// bitmap's. Glyphs go down by index at the advances the text engine
// measured, so lines break and sit exactly as in the PDF.
#pragma once

#include <memory>
#include <string>

#include "render/canvas.h"

namespace virelo::render {

class GdiCanvas : public Canvas {
 public:
  // dc is an HDC, kept out of the header so that windows.h stays in the
  // backends. The canvas selects its own objects into it and restores the
  // context's own before it returns from each page.
  GdiCanvas(void* dc, TextEngine& text);
  ~GdiCanvas() override;

  // Where a page's point (0, 0) lands in device units, and how many device
  // units one point is; taken at the next BeginPage. Nothing is drawn
  // outside the page.
  void SetTransform(double x, double y, double scale);

  void BeginPage(const DisplayPage& page) override;
  void EndPage(const DisplayPage& page) override;
  bool Finish() override { return Ok(); }

  void DrawText(const TextRun& run) override;
  void DrawLine(const Line& line) override;
  void DrawBox(const Box& box) override;
  void DrawBars(const Bars& bars) override;
  void DrawPath(const Path& path) override;
  void DrawImage(const Image& image) override;
  void PushClip(const Rect& rect) override;
  void PopClip() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The system's reason for the call that failed last, in UTF-8.
std::string LastSystemError();

}  // namespace virelo::render
