// Windows bitmaps and icons through gdk-pixbuf, drawn from a cairo image surface.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/picture_formats.h"
#include "render/display_list.h"

namespace virelo::platform::pictures {
namespace {

constexpr double kPointsPerPixel = 0.75;  // bitmaps are drawn at 96 pixels an inch


// gdk-pixbuf draws what there is of a cut-off file without complaint; the
// headers say how much there should be.
void CheckBmpLength(const std::string& b) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') throw BadPicture("not a Windows bitmap");
  const std::uint64_t offBits = Le32(b, 10);
  const std::uint32_t headerSize = Le32(b, 14);
  std::uint64_t width, height, bitCount, compression = 0, sizeImage = 0;
  if (headerSize == 12) {
    width = Le16(b, 18), height = Le16(b, 20), bitCount = Le16(b, 24);
  } else if (headerSize >= 40 && b.size() >= 14 + 40) {
    // Negative heights are top-down bitmaps.
    const std::int64_t w = static_cast<std::int32_t>(Le32(b, 18)), h = static_cast<std::int32_t>(Le32(b, 22));
    width = static_cast<std::uint64_t>(w < 0 ? -w : w), height = static_cast<std::uint64_t>(h < 0 ? -h : h);
    bitCount = Le16(b, 28), compression = Le32(b, 30), sizeImage = Le32(b, 34);
  } else {
    throw BadPicture("the bitmap header is damaged");
  }
  std::uint64_t pixels = sizeImage;
  // Uncompressed rows (plain or with bit fields) have a known size; compressed data only its stated one.
  if (compression == 0 || compression == 3 || compression == 6) pixels = (width * bitCount + 31) / 32 * 4 * height;
  if (offBits + pixels > b.size()) throw BadPicture("the file is truncated");
}

void CheckIcoLength(const std::string& b) {
  if (b.size() < 6 || Le16(b, 0) != 0 || (Le16(b, 2) != 1 && Le16(b, 2) != 2)) throw BadPicture("not an icon file");
  const std::size_t count = Le16(b, 4);
  if (count == 0) throw BadPicture("the icon file holds no image");
  if (6 + 16 * count > b.size()) throw BadPicture("the file is truncated");
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    if (std::uint64_t{Le32(b, entry + 8)} + Le32(b, entry + 12) > b.size()) throw BadPicture("the file is truncated");
  }
}

class BitmapPicture : public render::Picture {
 public:
  explicit BitmapPicture(cairo_surface_t* surface) : surface_(surface) {}
  ~BitmapPicture() override { cairo_surface_destroy(surface_); }
  BitmapPicture(const BitmapPicture&) = delete;
  BitmapPicture& operator=(const BitmapPicture&) = delete;

  double Width() const override { return cairo_image_surface_get_width(surface_) * kPointsPerPixel; }
  double Height() const override { return cairo_image_surface_get_height(surface_) * kPointsPerPixel; }

  void Draw(cairo_t* cr, const render::Rect& rect) const override {
    const int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
    if (rect.w <= 0 || rect.h <= 0) return;
    // Pixels stay square, as bitmaps stretched on the hosts' screens and
    // printers do; only a reduction on a raster target is smoothed.
    double dw = rect.w, dh = rect.h;
    cairo_user_to_device_distance(cr, &dw, &dh);
    const bool raster = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    const bool reduced = std::abs(dw) < w || std::abs(dh) < h;
    cairo_save(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.w, rect.h);
    cairo_clip(cr);
    cairo_translate(cr, rect.x, rect.y);
    cairo_scale(cr, rect.w / w, rect.h / h);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, raster && reduced ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);  // keeps the edges from fading out
    cairo_paint(cr);
    cairo_restore(cr);
  }

 private:
  cairo_surface_t* surface_;
};

// gdk-pixbuf gives straight RGBA bytes; cairo wants premultiplied native-endian ARGB words.
cairo_surface_t* ToSurface(GdkPixbuf* pixbuf) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      channels < (alpha ? 4 : 3)) {
    throw BadPicture("unsupported pixel format");
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw BadPicture("the picture is too large");
  }
  cairo_surface_flush(surface);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int dstStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const guchar* s = src + static_cast<std::ptrdiff_t>(y) * srcStride;
    auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride);
    for (int x = 0; x < w; ++x, s += channels) {
      const unsigned a = alpha ? s[3] : 255;
      const auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
      d[x] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

std::shared_ptr<const render::Picture> DecodeBitmap(const std::string& bytes, BitmapKind kind) {
  kind == BitmapKind::Bmp ? CheckBmpLength(bytes) : CheckIcoLength(bytes);
  // The loader is named, so a file of another format under this extension is refused.
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(kind == BitmapKind::Bmp ? "bmp" : "ico", &error);
  if (!loader) {
    const std::string reason = error ? error->message : "no decoder for the format";
    if (error) g_error_free(error);
    throw BadPicture(reason);
  }
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                               &error);
  // Closing is needed even after a failed write; the first error is the one to report.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!pixbuf) {
    const std::string reason = error ? error->message : "the picture data is damaged";
    if (error) g_error_free(error);
    g_object_unref(loader);
    throw BadPicture(reason);
  }
  try {
    cairo_surface_t* surface = ToSurface(pixbuf);
    g_object_unref(loader);
    loader = nullptr;
    try {
      return std::make_shared<BitmapPicture>(surface);
    } catch (...) {
      cairo_surface_destroy(surface);
      throw;
    }
  } catch (...) {
    if (loader) g_object_unref(loader);
    throw;
  }
}

}  // namespace virelo::platform::pictures
