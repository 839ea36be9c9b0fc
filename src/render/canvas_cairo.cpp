/*
 * Draws display-list ops on the cairo context a derived backend keeps in cr_, measured in points.
 * The draw methods set the colour, pen or source they need, paint, and let CheckCairo turn a
 * context failure into the canvas error that stops the replay. Pictures normally go through
 * SurfaceFor, which converts and caches their pixels; those beyond the surface limit go through
 * DrawReduced, which builds a temporary smaller one. Cached font faces, font options and surfaces
 * belong to the canvas until its destructor, apart from surfaces dropped earlier once their
 * picture is gone.
 */
#include "render/canvas_cairo.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/text.h"
#include "texts/pictures.h"
#include "texts/texts.h"

namespace virelo::render {
namespace {

void SetColor(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// The most pixels an image surface has on a side.
constexpr int kMaxSurfaceSide = 32767;

// Pixels stay square, as bitmaps stretched on the hosts' screens and
// printers do; only a reduction on a raster target is smoothed.
void SetImageSource(cairo_t* cr, cairo_surface_t* surface, bool smooth) {
  // This makes a new pattern fixed to the current transform, so callers scale first, and filter
  // and extend are set afterwards.
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);  // keeps the edges from fading out
}

// The columns (or rows) [from, to) of the picture averaged into n, n at
// most to - from: where each of the n begins.
std::vector<int> Spans(int from, int to, int n) {
  // Holds n + 1 bounds, the last equal to the end, so part i is [at[i], at[i + 1]). Splitting 0 to
  // 10 into 4 gives 0, 2, 5, 7, 10; with n no larger than the range, no part is empty.
  std::vector<int> at(static_cast<std::size_t>(n) + 1);
  // The product needs 64 bits: 100000 columns times 32767 is over 3.2 billion, more than an int
  // holds.
  for (int i = 0; i <= n; ++i) at[i] = from + static_cast<int>(static_cast<std::int64_t>(to - from) * i / n);
  return at;
}

void SetStroke(cairo_t* cr, const Stroke& s) {
  SetColor(cr, s.color);
  const DashPattern d = DashPatternOf(s);
  cairo_set_line_width(cr, d.width);
  // A count of 0 also switches off the dash an earlier stroke left on the context.
  cairo_set_dash(cr, d.count ? d.lengths : nullptr, d.count, 0);
}

// Uses the colour DrawText has already set, and resets the dash because an earlier pen may have
// left one.
void Decorate(cairo_t* cr, const TextRun& run) {
  const TextDecoration d = DecorationOf(run);
  cairo_set_line_width(cr, d.thickness);
  cairo_set_dash(cr, nullptr, 0, 0);
  if (run.underline) {
    cairo_move_to(cr, run.x, d.underlineY);
    cairo_rel_line_to(cr, run.width, 0);
  }
  if (run.strikeOut) {
    cairo_move_to(cr, run.x, d.strikeY);
    cairo_rel_line_to(cr, run.width, 0);
  }
  cairo_stroke(cr);
}

// Fills, then strokes, the current path, and clears it.
void FillAndStroke(cairo_t* cr, bool filled, const Rgb& fill, bool stroked, const Stroke& stroke) {
  if (filled) {
    SetColor(cr, fill);
    // A plain fill consumes the path, so it is preserved when the stroke still needs it. Stroking
    // second keeps the outline on top.
    stroked ? cairo_fill_preserve(cr) : cairo_fill(cr);
  }
  if (stroked) {
    SetStroke(cr, stroke);
    cairo_stroke(cr);
  }
  // With neither fill nor stroke the path would otherwise remain and join the next shape.
  cairo_new_path(cr);
}

}  // namespace

// A cairo context keeps its error status once it has failed, so one check after a group of calls
// catches a failure in any of them.
bool CairoCanvas::CheckCairo(const char* what) {
  const cairo_status_t status = cairo_status(cr_);
  if (status == CAIRO_STATUS_SUCCESS) return true;
  SetError(std::string(what) + ": " + cairo_status_to_string(status));
  return false;
}

CairoCanvas::~CairoCanvas() {
  for (cairo_font_face_t* face : faces_) {
    // Gaps left by FontFace are null.
    if (face) cairo_font_face_destroy(face);
  }
  if (options_) cairo_font_options_destroy(options_);
  for (const Converted& c : converted_) cairo_surface_destroy(c.surface);
}

// cairo opens the face's file itself; the glyph ids are the engine's.
cairo_font_face_t* CairoCanvas::FontFace(FaceId id) {
  if (id < faces_.size() && faces_[id]) return faces_[id];
  // Asking for id 5 first leaves 0 to 4 null until they are wanted. The returned face stays owned
  // by the cache; callers must not destroy it.
  if (id >= faces_.size()) faces_.resize(id + 1, nullptr);
  const FaceInfo& info = text_.Face(id);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(info.path.c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, static_cast<int>(info.index));
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  unsigned synthesize = 0;
  if (info.syntheticBold) synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
  if (info.syntheticItalic) synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
  if (synthesize) cairo_ft_font_face_set_synthesize(face, synthesize);
  return faces_[id] = face;
}

void CairoCanvas::DrawText(const TextRun& run) {
  SetColor(cr_, run.color);
  if (!options_) {
    // Glyphs stay where the layout put them: no hinting moves them.
    options_ = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
  }
  cairo_set_font_options(cr_, options_);
  std::vector<cairo_glyph_t> glyphs;
  for (const GlyphSpan& span : run.spans) {
    glyphs.clear();
    for (std::uint32_t i = span.begin; i < span.end; ++i) {
      const Glyph& g = run.glyphs[i];
      // Glyph positions are relative to the run, while cairo wants absolute ones.
      glyphs.push_back({g.id, run.x + g.x, run.baseline + g.dy});
    }
    // A run can mix faces, so each span selects its own and is shown by a separate call.
    cairo_set_font_face(cr_, FontFace(span.face));
    cairo_set_font_size(cr_, run.size);
    cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
  }
  if (run.underline || run.strikeOut) Decorate(cr_, run);
  CheckCairo(texts::kDrawingText);
}

void CairoCanvas::DrawLine(const Line& line) {
  SetStroke(cr_, line.stroke);
  // No path is cleared first: the other drawing methods here consume or clear theirs.
  cairo_move_to(cr_, line.x1, line.y1);
  cairo_line_to(cr_, line.x2, line.y2);
  cairo_stroke(cr_);
  CheckCairo(texts::kDrawingLine);
}

void CairoCanvas::DrawBox(const Box& box) {
  const Rect& r = box.rect;
  cairo_new_path(cr_);
  if (box.ellipse) {
    // A zero radius would give a transform that cannot be inverted, and cairo would put the whole
    // context into an error state.
    if (r.w <= 0 || r.h <= 0) return;
    // A unit circle is stretched into the ellipse: a 40 by 20 box at (10, 10) gets centre (30, 20)
    // and radii 20 and 10. The transform is restored before stroking, so the pen keeps an even
    // width; the path survives the restore.
    cairo_save(cr_);
    cairo_translate(cr_, r.x + r.w / 2, r.y + r.h / 2);
    cairo_scale(cr_, r.w / 2, r.h / 2);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * 3.14159265358979323846);
    cairo_restore(cr_);
  } else {
    cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  }
  FillAndStroke(cr_, box.filled, box.fill, box.stroked, box.stroke);
  CheckCairo(texts::kDrawingShape);
}

void CairoCanvas::DrawBars(const Bars& bars) {
  SetColor(cr_, bars.color);
  for (const Rect& r : bars.rects) cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  // One fill covers the whole symbol; overlapping bars stay solid because the fill rule is winding
  // here.
  cairo_fill(cr_);
  CheckCairo(texts::kDrawingBarcode);
}

// Expects a path that passed WellFormed, since points are read without a bounds check. Move,
// Curve, Line reads point 0, then 1 to 3, then 4.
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
  FillAndStroke(cr_, path.filled, path.fill, path.stroked, path.stroke);
  // The fill rule is context state, and boxes and bars count on winding, so it is put back.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  CheckCairo(texts::kDrawingPath);
}

// Expects non-null parts, which Draw checks before calling. Paths and images are handled here;
// another kind of shared op needs its own branch to show.
void CairoCanvas::DrawShared(const Drawing& d) {
  const std::size_t end = std::min<std::size_t>(d.end, d.parts->ops.size());
  cairo_save(cr_);
  cairo_translate(cr_, d.dx, d.dy);
  for (std::size_t i = d.begin; i < end && Ok(); ++i) {
    if (const auto* path = std::get_if<Path>(&d.parts->ops[i])) {
      // Draw's own check does not reach inside a drawing, so it is repeated for each path.
      if (WellFormed(*path)) DrawPath(*path);
    } else if (const auto* image = std::get_if<Image>(&d.parts->ops[i])) {
      DrawImage(*image);
    }
  }
  // Reached also when the loop stops on an error, so the save stays balanced.
  cairo_restore(cr_);
}

// cairo wants premultiplied native-endian ARGB words; nullptr when it cannot have them.
cairo_surface_t* CairoCanvas::SurfaceFor(const Image& image) {
  // The buffer's address alone decides a hit, so one buffer must go with one size and opacity. The
  // surface returned is the cache's and must not be destroyed by the caller.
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
  // Widening before multiplying keeps the byte count from overflowing int. A short buffer yields
  // nullptr, which DrawImage reports as an error.
  if (image.rgba->size() < static_cast<std::size_t>(w) * h * 4) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(image.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Direct pixel access must sit between this flush and the mark_dirty below, or cairo may work
  // from stale contents.
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const std::uint8_t* s = image.rgba->data();
  for (int y = 0; y < h; ++y) {
    // Rows are found by stride, in bytes, which cairo chooses and which may exceed four times the
    // width.
    auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x, s += 4) {
      const unsigned a = s[3];
      // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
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
  // Nothing to show is not an error. An empty rectangle must stop here, as it would make the scale
  // below impossible to invert.
  if (!image.rgba || image.width <= 0 || image.height <= 0 || r.w <= 0 || r.h <= 0) return;
  if (image.width > kMaxSurfaceSide || image.height > kMaxSurfaceSide) {
    DrawReduced(image);
    return;
  }
  cairo_surface_t* surface = SurfaceFor(image);
  if (!surface) {
    SetError(std::string(texts::kDrawingPicture) + ": " + texts::kPictureTooLarge);
    return;
  }
  double dw = r.w, dh = r.h;
  // The rectangle's size in device units; a rotation or flip can make it negative, hence the abs
  // below. A picture 600 pixels wide landing on 144 device pixels counts as reduced.
  cairo_user_to_device_distance(cr_, &dw, &dh);
  const bool raster = cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_IMAGE;
  const bool reduced = std::abs(dw) < image.width || std::abs(dh) < image.height;
  cairo_save(cr_);
  // The padded pattern extends without end, so the clip is what confines the paint to the
  // picture's rectangle.
  cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  cairo_clip(cr_);
  cairo_translate(cr_, r.x, r.y);
  // One user unit is now one picture pixel, matching the surface's own coordinates.
  cairo_scale(cr_, r.w / image.width, r.h / image.height);
  SetImageSource(cr_, surface, raster && reduced);
  cairo_paint(cr_);
  cairo_restore(cr_);
  CheckCairo(texts::kDrawingPicture);
}

// Only the part of the picture that shows (inside the clip and the target),
// averaged down to the target's pixels on a raster target, and to at most
// the largest surface on any other. Not kept: such a picture is rare, and
// which part shows changes from use to use.
void CairoCanvas::DrawReduced(const Image& image) {
  const Rect& r = image.rect;
  const int w = image.width, h = image.height;
  if (image.rgba->size() < static_cast<std::size_t>(w) * h * 4) {
    SetError(std::string(texts::kDrawingPicture) + ": " + texts::kPictureTooLarge);
    return;
  }
  cairo_save(cr_);
  cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  cairo_clip(cr_);
  cairo_translate(cr_, r.x, r.y);
  cairo_scale(cr_, r.w / w, r.h / h);  // user space: the picture's pixels
  double x1, y1, x2, y2;
  // Because of the scale above, the extents come back in picture pixels. Rounding outwards below
  // keeps pixels that show only in part, and clamping precedes the cast so huge values stay in int
  // range.
  cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
  const auto within = [](double v, int most) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(most))); };
  const int sx0 = within(std::floor(x1), w), sx1 = within(std::ceil(x2), w);
  const int sy0 = within(std::floor(y1), h), sy1 = within(std::ceil(y2), h);
  // None of the picture shows; that is no failure.
  if (sx1 <= sx0 || sy1 <= sy0) {
    cairo_restore(cr_);
    return;
  }
  const bool raster = cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_IMAGE;
  double dw = sx1 - sx0, dh = sy1 - sy0;
  cairo_user_to_device_distance(cr_, &dw, &dh);
  const auto side = [raster](int source, double device) {
    // On a raster target 40000 columns covering 1000.2 device pixels become 1001; elsewhere they
    // become 32767. The result never exceeds the source, as Spans requires, nor falls below 1.
    const double wanted = raster ? std::ceil(std::abs(device)) : source;
    return std::clamp(static_cast<int>(std::min<double>(source, wanted)), 1, kMaxSurfaceSide);
  };
  const int tw = side(sx1 - sx0, dw), th = side(sy1 - sy0, dh);
  cairo_surface_t* surface = cairo_image_surface_create(image.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, tw, th);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    cairo_restore(cr_);
    SetError(std::string(texts::kDrawingPicture) + ": " + texts::kPictureTooLarge);
    return;
  }
  // Box averages of premultiplied pixels, which is how cairo blends them.
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const std::vector<int> xs = Spans(sx0, sx1, tw), ys = Spans(sy0, sy1, th);
  // One pixel adds up to 255 * 255 = 65025, so 32-bit sums could overflow after some 66000 pixels.
  std::vector<std::uint64_t> sum(static_cast<std::size_t>(tw) * 4);
  const std::uint8_t* src = image.rgba->data();
  for (int ty = 0; ty < th; ++ty) {
    std::fill(sum.begin(), sum.end(), 0);
    for (int y = ys[ty]; y < ys[ty + 1]; ++y) {
      const std::uint8_t* row = src + static_cast<std::size_t>(y) * w * 4;
      for (int tx = 0; tx < tw; ++tx) {
        std::uint64_t* acc = &sum[static_cast<std::size_t>(tx) * 4];
        for (int x = xs[tx]; x < xs[tx + 1]; ++x) {
          const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
          const unsigned a = p[3];
          // Weighting colour by alpha keeps the hidden colour of transparent pixels out of the
          // average.
          acc[0] += p[0] * a, acc[1] += p[1] * a, acc[2] += p[2] * a, acc[3] += a;
        }
      }
    }
    auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(ty) * stride);
    const std::uint64_t rows = static_cast<std::uint64_t>(ys[ty + 1] - ys[ty]);
    for (int tx = 0; tx < tw; ++tx) {
      const std::uint64_t n = rows * static_cast<std::uint64_t>(xs[tx + 1] - xs[tx]);
      const std::uint64_t* acc = &sum[static_cast<std::size_t>(tx) * 4];
      // The sums carry an extra factor of 255 from alpha, removed here with rounding. An opaque
      // full red pixel averaged with a transparent one gives (65025 + 255) / 510 = 128, and alpha
      // (255 + 1) / 2 = 128, so colour stays within alpha as premultiplying demands.
      const auto c = [n](std::uint64_t v) { return static_cast<std::uint32_t>((v + n * 255 / 2) / (n * 255)); };
      const auto a = static_cast<std::uint32_t>((acc[3] + n / 2) / n);
      d[tx] = a << 24 | c(acc[0]) << 16 | c(acc[1]) << 8 | c(acc[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  // Still in picture pixels: the origin moves to the visible part, and the scale stretches the
  // smaller surface back over exactly that part.
  cairo_translate(cr_, sx0, sy0);
  cairo_scale(cr_, static_cast<double>(sx1 - sx0) / tw, static_cast<double>(sy1 - sy0) / th);
  SetImageSource(cr_, surface, raster && (tw < sx1 - sx0 || th < sy1 - sy0));
  cairo_paint(cr_);
  cairo_surface_destroy(surface);  // the pattern holds it as long as it needs
  cairo_restore(cr_);
  CheckCairo(texts::kDrawingPicture);
}

// Each clip narrows the one before it. The matching PopClip brings back the whole saved state, so
// pushes and pops must pair up.
void CairoCanvas::PushClip(const Rect& rect) {
  cairo_save(cr_);
  cairo_rectangle(cr_, rect.x, rect.y, rect.w, rect.h);
  cairo_clip(cr_);
}

// Without a matching save, cairo marks the context as failed for good.
void CairoCanvas::PopClip() { cairo_restore(cr_); }

}  // namespace virelo::render
