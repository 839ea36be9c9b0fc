// PNG pages drawn with cairo.
#include <cairo.h>

#include "render/canvas_cairo.h"
#include "render/canvas_png.h"
#include "texts/texts.h"

namespace virelo::render {
namespace {

// Each page gets a fresh surface in BeginPage, is drawn through the inherited cr_, and is encoded
// and released in EndPage, so one page's pixels are held at a time.
class CairoPngCanvas final : public CairoCanvas {
 public:
  CairoPngCanvas(const std::string& pattern, double dpi, TextEngine& text, PngFileWriter write)
      : CairoCanvas(text), pattern_(pattern), dpi_(dpi), write_(std::move(write)) {
    if (const std::string error = PngSettingsError(pattern, dpi); !error.empty()) SetError(error);
  }
  ~CairoPngCanvas() override { Close(); }

  void BeginPage(const DisplayPage& page) override {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, PngPixels(page.width, dpi_), PngPixels(page.height, dpi_));
    cr_ = cairo_create(surface_);
    // A new image surface starts zeroed, which is black in RGB24, so the paper has to be painted.
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_scale(cr_, dpi_ / 72.0, dpi_ / 72.0);
    CheckCairo(texts::kCreatingPageImage);
  }

  void EndPage(const DisplayPage& page) override {
    // Pending drawing must reach the image before its pixels are read directly.
    cairo_surface_flush(surface_);
    const std::string error =
        WritePng(PngPathFor(pattern_, page.number), cairo_image_surface_get_data(surface_),
                 cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_),
                 cairo_image_surface_get_stride(surface_), dpi_, write_);
    if (!error.empty()) SetError(error);
    // Comes after WritePng, which reads memory the surface owns.
    Close();
  }

  bool Finish() override { return Ok(); }

 private:
  // Runs after each page and again from the destructor: the nulled pointers make a repeat
  // harmless, and a page begun but not ended is still freed.
  void Close() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    cr_ = nullptr;
    surface_ = nullptr;
  }

  std::string pattern_;
  double dpi_;
  PngFileWriter write_;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace

// canvas_png_gdi.cpp defines this same function, so a program links one of the two.
std::unique_ptr<Canvas> MakePngCanvas(const std::string& pattern, double dpi, TextEngine& text,
                                      PngFileWriter write) {
  return std::make_unique<CairoPngCanvas>(pattern, dpi, text, std::move(write));
}

}  // namespace virelo::render
