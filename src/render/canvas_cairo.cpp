#include "render/canvas_cairo.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/text.h"

namespace virelo::render {
namespace {

void SetColor(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void SetStroke(cairo_t* cr, const Stroke& s) {
  SetColor(cr, s.color);
  const double w = s.width > 0 ? s.width : 0.5;
  cairo_set_line_width(cr, w);
  const double dash[] = {3 * w, 1.5 * w};
  const double dot[] = {w, w};
  const double dashDot[] = {3 * w, w, w, w};
  const double dashDotDot[] = {3 * w, w, w, w, w, w};
  switch (s.dash) {
    case Dash::Solid: cairo_set_dash(cr, nullptr, 0, 0); break;
    case Dash::Dash: cairo_set_dash(cr, dash, 2, 0); break;
    case Dash::Dot: cairo_set_dash(cr, dot, 2, 0); break;
    case Dash::DashDot: cairo_set_dash(cr, dashDot, 4, 0); break;
    case Dash::DashDotDot: cairo_set_dash(cr, dashDotDot, 6, 0); break;
  }
}

// Underline and strike-out lines in the font's own proportions.
void Decorate(cairo_t* cr, const TextRun& run, double size) {
  const double thickness = size / 14.0;
  cairo_set_line_width(cr, thickness);
  cairo_set_dash(cr, nullptr, 0, 0);
  if (run.underline) {
    cairo_move_to(cr, run.x, run.baseline + size * 0.12);
    cairo_rel_line_to(cr, run.width, 0);
  }
  if (run.strikeOut) {
    cairo_move_to(cr, run.x, run.baseline - size * 0.28);
    cairo_rel_line_to(cr, run.width, 0);
  }
  cairo_stroke(cr);
}

}  // namespace

CairoCanvas::~CairoCanvas() {
  for (const Converted& c : converted_) cairo_surface_destroy(c.surface);
}

bool CairoCanvas::CheckCairo(const char* what) {
  const cairo_status_t status = cairo_status(cr_);
  if (status == CAIRO_STATUS_SUCCESS) return true;
  SetError(std::string(what) + ": " + cairo_status_to_string(status));
  return false;
}

void CairoCanvas::DrawText(const TextRun& run) {
  SetColor(cr_, run.color);
  if (!run.glyphs.empty()) {
    // Shaped at layout time: one glyph per character, so the clusters map
    // each character to its glyph and the text stays extractable.
    std::vector<cairo_glyph_t> glyphs(run.glyphs.size());
    std::vector<cairo_text_cluster_t> clusters(run.glyphs.size());
    std::size_t byte = 0;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      glyphs[i] = {run.glyphs[i].id, run.x + run.glyphs[i].x, run.baseline};
      const std::size_t start = byte;
      NextCodepoint(run.utf8, byte);
      clusters[i] = {static_cast<int>(byte - start), 1};
    }
    cairo_set_scaled_font(cr_, text_.ScaledFont(run.font));
    cairo_show_text_glyphs(cr_, run.utf8.data(), static_cast<int>(run.utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           static_cast<cairo_text_cluster_flags_t>(0));
  } else if (!run.utf8.empty()) {
    PangoLayout* layout = pango_layout_new(text_.Context());
    pango_layout_set_font_description(layout, text_.Description(run.font));
    pango_layout_set_text(layout, run.utf8.data(), static_cast<int>(run.utf8.size()));
    const int baseline = pango_layout_get_baseline(layout);
    cairo_move_to(cr_, run.x, run.baseline - baseline / double(PANGO_SCALE));
    pango_cairo_show_layout(cr_, layout);
    g_object_unref(layout);
  }
  if (run.underline || run.strikeOut) {
    Decorate(cr_, run, pango_font_description_get_size(text_.Description(run.font)) / double(PANGO_SCALE));
  }
  CheckCairo("drawing text");
}

void CairoCanvas::DrawLine(const Line& line) {
  SetStroke(cr_, line.stroke);
  cairo_move_to(cr_, line.x1, line.y1);
  cairo_line_to(cr_, line.x2, line.y2);
  cairo_stroke(cr_);
  CheckCairo("drawing a line");
}

void CairoCanvas::DrawBox(const Box& box) {
  const Rect& r = box.rect;
  cairo_new_path(cr_);
  if (box.ellipse) {
    if (r.w <= 0 || r.h <= 0) return;
    cairo_save(cr_);
    cairo_translate(cr_, r.x + r.w / 2, r.y + r.h / 2);
    cairo_scale(cr_, r.w / 2, r.h / 2);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * 3.14159265358979323846);
    cairo_restore(cr_);
  } else {
    cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  }
  if (box.filled) {
    SetColor(cr_, box.fill);
    box.stroked ? cairo_fill_preserve(cr_) : cairo_fill(cr_);
  }
  if (box.stroked) {
    SetStroke(cr_, box.stroke);
    cairo_stroke(cr_);
  }
  cairo_new_path(cr_);
  CheckCairo("drawing a shape");
}

void CairoCanvas::DrawBars(const Bars& bars) {
  SetColor(cr_, bars.color);
  for (const Rect& r : bars.rects) cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  cairo_fill(cr_);
  CheckCairo("drawing a barcode");
}

void CairoCanvas::DrawPath(const Path& path) {
  cairo_new_path(cr_);
  std::size_t p = 0;
  for (const Path::Verb verb : path.verbs) {
    switch (verb) {
      case Path::Verb::Move: cairo_move_to(cr_, path.points[p].x, path.points[p].y), p += 1; break;
      case Path::Verb::Line: cairo_line_to(cr_, path.points[p].x, path.points[p].y), p += 1; break;
      case Path::Verb::Curve:
        cairo_curve_to(cr_, path.points[p].x, path.points[p].y, path.points[p + 1].x, path.points[p + 1].y,
                       path.points[p + 2].x, path.points[p + 2].y);
        p += 3;
        break;
      case Path::Verb::Close: cairo_close_path(cr_); break;
    }
  }
  cairo_set_fill_rule(cr_, path.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (path.filled) {
    SetColor(cr_, path.fill);
    path.stroked ? cairo_fill_preserve(cr_) : cairo_fill(cr_);
  }
  if (path.stroked) {
    SetStroke(cr_, path.stroke);
    cairo_stroke(cr_);
  }
  cairo_new_path(cr_);
  CheckCairo("drawing a path");
}

// cairo wants premultiplied native-endian ARGB words; nullptr when it cannot have them.
cairo_surface_t* CairoCanvas::SurfaceFor(const Image& image) {
  for (const Converted& c : converted_) {
    if (c.rgba == image.rgba) return c.surface;
  }
  // A buffer only this cache still holds belongs to a picture that is gone.
  std::erase_if(converted_, [](const Converted& c) {
    if (c.rgba.use_count() > 1) return false;
    cairo_surface_destroy(c.surface);
    return true;
  });
  const int w = image.width, h = image.height;
  if (image.rgba->size() < static_cast<std::size_t>(w) * h * 4) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(image.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const std::uint8_t* s = image.rgba->data();
  for (int y = 0; y < h; ++y) {
    auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x, s += 4) {
      const unsigned a = s[3];
      const auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
      d[x] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  converted_.push_back({image.rgba, surface});
  return surface;
}

void CairoCanvas::DrawImage(const Image& image) {
  const Rect& r = image.rect;
  if (!image.rgba || image.width <= 0 || image.height <= 0 || r.w <= 0 || r.h <= 0) return;
  cairo_surface_t* surface = SurfaceFor(image);
  if (!surface) {
    SetError("drawing a picture: the picture is too large");
    return;
  }
  // Pixels stay square, as bitmaps stretched on the hosts' screens and
  // printers do; only a reduction on a raster target is smoothed.
  double dw = r.w, dh = r.h;
  cairo_user_to_device_distance(cr_, &dw, &dh);
  const bool raster = cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_IMAGE;
  const bool reduced = std::abs(dw) < image.width || std::abs(dh) < image.height;
  cairo_save(cr_);
  cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  cairo_clip(cr_);
  cairo_translate(cr_, r.x, r.y);
  cairo_scale(cr_, r.w / image.width, r.h / image.height);
  cairo_set_source_surface(cr_, surface, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr_);
  cairo_pattern_set_filter(pattern, raster && reduced ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);  // keeps the edges from fading out
  cairo_paint(cr_);
  cairo_restore(cr_);
  CheckCairo("drawing a picture");
}

void CairoCanvas::PushClip(const Rect& rect) {
  cairo_save(cr_);
  cairo_rectangle(cr_, rect.x, rect.y, rect.w, rect.h);
  cairo_clip(cr_);
}

void CairoCanvas::PopClip() { cairo_restore(cr_); }

}  // namespace virelo::render
