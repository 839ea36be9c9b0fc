// A PDF file, written page by page as the pages arrive.
#pragma once

#include <cstdint>
#include <functional>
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
  // Streams the document to write, which returns false when it can take no more.
  using Writer = std::function<bool(const unsigned char* data, unsigned int length)>;
  PdfCanvas(Writer write, double widthPt, double heightPt, const PdfInfo& info, TextEngine& text);
  ~PdfCanvas() override;

  void BeginPage(const DisplayPage& page) override;
  void EndPage(const DisplayPage& page) override;
  bool Finish() override;

 private:
  void Open(const PdfInfo& info);

  std::string path_;
  Writer write_;
  cairo_surface_t* surface_ = nullptr;
  bool finished_ = false;
};

}  // namespace virelo::render
