// A PDF file, written page by page as the pages arrive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "render/canvas_cairo.h"

typedef struct _cairo_surface cairo_surface_t;

namespace virelo::render {

struct PdfInfo {
  std::string title;                  // UTF-8
  std::optional<std::int64_t> epoch;  // fixes the document's dates (seconds since 1970, UTC)
};

class PdfCanvas : public CairoCanvas {
 public:
  PdfCanvas(const std::string& path, double widthPt, double heightPt, const PdfInfo& info, TextEngine& text);
  ~PdfCanvas() override;

  void BeginPage(const DisplayPage& page) override;
  void EndPage(const DisplayPage& page) override;
  bool Finish() override;

 private:
  std::string path_;
  cairo_surface_t* surface_ = nullptr;
  bool finished_ = false;
};

}  // namespace virelo::render
