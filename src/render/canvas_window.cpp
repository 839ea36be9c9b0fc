/*
 * Draws a page as a white sheet on a cairo context lent for one Paint call. Paint moves and scales
 * the context, replays the page through this object, then restores the context, which also lifts
 * the clip set in BeginPage.
 */
#include "render/canvas_window.h"

#include <cairo.h>

namespace virelo::render {

void WindowCanvas::Paint(cairo_t* cr, const DisplayPage& page, double x, double y, double scale) {
  cr_ = cr;
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_scale(cr_, scale, scale);
  Replay(page, *this);
  cairo_restore(cr_);
  cr_ = nullptr;
}

void WindowCanvas::BeginPage(const DisplayPage& page) {
  // The sheet, with a thin shadow so it stands out from the background.
  cairo_set_source_rgb(cr_, 0.55, 0.55, 0.55);
  cairo_rectangle(cr_, 2, 2, page.width, page.height);
  cairo_fill(cr_);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_rectangle(cr_, 0, 0, page.width, page.height);
  cairo_fill(cr_);
  cairo_rectangle(cr_, 0, 0, page.width, page.height);
  cairo_clip(cr_);
}

void WindowCanvas::EndPage(const DisplayPage&) {}

}  // namespace virelo::render
