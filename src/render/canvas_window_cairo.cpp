// The preview's pages drawn with cairo.
#include <cairo.h>

#include "render/canvas_cairo.h"
#include "render/canvas_window.h"

namespace virelo::render {

struct WindowCanvas::Impl final : CairoCanvas {
  explicit Impl(TextEngine& text) : CairoCanvas(text) {}

  void BeginPage(const DisplayPage& page) override {
    // The sheet, with a thin shadow so it stands out from the background.
    cairo_set_source_rgb(cr_, 0.55, 0.55, 0.55);
    // Offset two points right and down; the white sheet then covers all but a strip at the right
    // and bottom.
    cairo_rectangle(cr_, 2, 2, page.width, page.height);
    cairo_fill(cr_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_rectangle(cr_, 0, 0, page.width, page.height);
    cairo_fill(cr_);
    // cairo_fill cleared the path, so the rectangle is built again; the clip lasts until
    // cairo_restore in Paint.
    cairo_rectangle(cr_, 0, 0, page.width, page.height);
    cairo_clip(cr_);
  }
  void EndPage(const DisplayPage&) override {}
  bool Finish() override { return Ok(); }

  void Paint(cairo_t* cr, const DisplayPage& page, double x, double y, double scale) {
    cr_ = cr;
    cairo_save(cr_);
    // Translating before scaling keeps x and y in device units; the other way round, x = 20 at
    // scale 1.5 would land at 30.
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, scale, scale);
    Replay(page, *this);
    cairo_restore(cr_);
    // The context is the caller's, so it is dropped here without being destroyed.
    cr_ = nullptr;
  }
};

WindowCanvas::WindowCanvas(TextEngine& text) : impl_(std::make_unique<Impl>(text)) {}
// Defined here because deleting impl_ needs the complete Impl.
WindowCanvas::~WindowCanvas() = default;

void WindowCanvas::Paint(void* context, const DisplayPage& page, double x, double y, double scale) {
  impl_->Paint(static_cast<cairo_t*>(context), page, x, y, scale);
}

}  // namespace virelo::render
