/*
 * Draws each page into its own cairo image and saves it as a numbered PNG. The constructor checks
 * the file pattern and resolution; BeginPage makes a white bitmap scaled so that drawing stays in
 * points, and EndPage writes it out and frees it. The surface and context live only between those
 * two calls, so one page must end before the next begins.
 */
#include "render/canvas_png.h"
#include "texts/texts.h"

#include <cairo.h>

#include <cmath>

namespace virelo::render {

PngCanvas::PngCanvas(const std::string& pattern, double dpi, TextEngine& text)
    : CairoCanvas(text), pattern_(pattern), dpi_(dpi) {
  if (!ValidPattern(pattern)) SetError(texts::PngPatternWithoutPage(pattern));
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(dpi >= 1 && dpi <= 2400)) SetError(std::string(texts::kPngResolution));
}

PngCanvas::~PngCanvas() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

bool PngCanvas::ValidPattern(const std::string& pattern) {
  int pages = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 >= pattern.size()) return false;
    if (pattern[i + 1] == 'd') {
      ++pages;
    } else if (pattern[i + 1] != '%') {
      return false;
    }
    // Steps over the character after the percent sign, so "%%d" is an escaped percent and a plain
    // d, names no page and is refused.
    ++i;
  }
  return pages == 1;
}

std::string PngCanvas::PathFor(const std::string& pattern, int page) {
  std::string path;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      // With page 3, "50%%-%d.png" becomes "50%-3.png".
      path += pattern[i + 1] == 'd' ? std::to_string(page) : "%";
      ++i;
    } else {
      path += pattern[i];
    }
  }
  return path;
}

void PngCanvas::BeginPage(const DisplayPage& page) {
  // A started pixel counts: 595 points at 150 dpi come to 1239.58, so the image is 1240 wide.
  const int w = static_cast<int>(std::ceil(page.width * dpi_ / 72.0));
  const int h = static_cast<int>(std::ceil(page.height * dpi_ / 72.0));
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cr_ = cairo_create(surface_);
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  cairo_scale(cr_, dpi_ / 72.0, dpi_ / 72.0);
  CheckCairo(texts::kCreatingPageImage);
}

void PngCanvas::EndPage(const DisplayPage& page) {
  const std::string path = PathFor(pattern_, page.number);
  cairo_surface_flush(surface_);
  const cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) SetError(path + ": " + cairo_status_to_string(status));
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
  cr_ = nullptr;
  surface_ = nullptr;
}

}  // namespace virelo::render
