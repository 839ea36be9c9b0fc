// Drawing shared by every backend that draws through cairo; the backends
// only create the surfaces and end the pages.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/canvas.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_font_options cairo_font_options_t;
typedef struct _cairo_surface cairo_surface_t;

namespace virelo::render {

class CairoCanvas : public Canvas {
 public:
  explicit CairoCanvas(TextEngine& text) : text_(text) {}
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  void DrawText(const TextRun& run) override;
  void DrawLine(const Line& line) override;
  void DrawBox(const Box& box) override;
  void DrawBars(const Bars& bars) override;
  void DrawPath(const Path& path) override;
  void DrawImage(const Image& image) override;
  // Drawn through a moved origin, so the parts need no moved copy.
  void DrawShared(const Drawing& drawing) override;
  void PushClip(const Rect& rect) override;
  void PopClip() override;

 protected:
  // Set by the backend for the page being drawn; user space is points.
  cairo_t* cr_ = nullptr;
  TextEngine& text_;
  // Records a cairo failure of the context; true while all is well.
  bool CheckCairo(const char* what);

 private:
  cairo_font_face_t* FontFace(FaceId face);
  std::vector<cairo_font_face_t*> faces_;  // by face id, made on first use
  cairo_font_options_t* options_ = nullptr;

  // Pixels converted for cairo, once per buffer: detail bands repeat a picture.
  struct Converted {
    std::shared_ptr<const std::vector<std::uint8_t>> rgba;  // keeps the address from being reused
    cairo_surface_t* surface;
  };
  cairo_surface_t* SurfaceFor(const Image& image);
  std::vector<Converted> converted_;
  // A picture too large for one cairo surface, drawn from a smaller one.
  void DrawReduced(const Image& image);
};

}  // namespace virelo::render
