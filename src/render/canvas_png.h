// One PNG file per page, at a chosen resolution.
#pragma once

#include <string>

#include "render/canvas_cairo.h"

typedef struct _cairo_surface cairo_surface_t;

namespace virelo::render {

class PngCanvas : public CairoCanvas {
 public:
  // pattern holds one "%d", replaced by the page number; "%%" is a percent sign.
  PngCanvas(const std::string& pattern, double dpi, TextEngine& text);
  ~PngCanvas() override;

  // Whether a pattern names its pages: exactly one %d, other % only as %%.
  static bool ValidPattern(const std::string& pattern);
  static std::string PathFor(const std::string& pattern, int page);

  void BeginPage(const DisplayPage& page) override;
  void EndPage(const DisplayPage& page) override;
  bool Finish() override { return Ok(); }

 private:
  std::string pattern_;
  double dpi_;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace virelo::render
