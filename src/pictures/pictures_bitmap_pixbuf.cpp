// Bitmap, icon, PNG and JPEG pixels through gdk-pixbuf (loaded on first
// use), into straight RGBA. A JPEG's orientation tag is not applied: the
// data is drawn, and embedded in a PDF, as it is stored.
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_formats.h"
#include "pictures/pixbuf_loader.h"

namespace virelo::pictures {
namespace {

// gdk-pixbuf gives rows with a stride and perhaps no alpha; pictures keep
// tightly packed RGBA.
PictureBitmap ToRgba(const PixbufApi& px, GdkPixbuf* pixbuf) {
  const int w = px.get_width(pixbuf), h = px.get_height(pixbuf);
  const int channels = px.get_n_channels(pixbuf);
  const bool alpha = px.get_has_alpha(pixbuf);
  if (px.get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || px.get_bits_per_sample(pixbuf) != 8 ||
      channels < (alpha ? 4 : 3) || w <= 0 || h <= 0) {
    throw BadPicture(texts::kUnsupportedPixelFormat);
  }
  const guint8* src = px.read_pixels(pixbuf);
  const int stride = px.get_rowstride(pixbuf);
  auto rgba = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * h * 4);
  bool opaque = true;
  std::uint8_t* d = rgba->data();
  for (int y = 0; y < h; ++y) {
    const guint8* s = src + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x, s += channels, d += 4) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
      d[3] = alpha ? s[3] : 255;
      opaque = opaque && d[3] == 255;
    }
  }
  return {w, h, std::move(rgba), opaque};
}

// The loader is named, so a file of another format under this extension is refused.
PictureBitmap Decode(const PixbufApi& px, const char* type, const char* data, std::size_t size) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = px.loader_new_with_type(type, &error);
  const auto fail = [&](const char* fallback) {
    const std::string reason = error ? error->message : fallback;
    if (error) px.error_free(error);
    if (loader) px.object_unref(loader);
    throw BadPicture(reason);
  };
  if (!loader) fail(texts::kNoDecoderForFormat);
  const bool written = px.loader_write(loader, reinterpret_cast<const guchar*>(data), size, &error);
  // Closing is needed even after a failed write; the first error is the one to report.
  const bool closed = px.loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* pixbuf = written && closed ? px.loader_get_pixbuf(loader) : nullptr;
  if (!pixbuf) fail(texts::kPictureDataDamaged);
  PictureBitmap bitmap;
  try {
    bitmap = ToRgba(px, pixbuf);
  } catch (...) {
    px.object_unref(loader);
    throw;
  }
  px.object_unref(loader);
  return bitmap;
}

}  // namespace

PictureBitmap DecodeBitmapPixels(const std::string& bytes, BitmapKind kind) {
  const PixbufApi& px = Pixbuf();
  switch (kind) {
    case BitmapKind::Bmp: return Decode(px, "bmp", bytes.data(), bytes.size());
    case BitmapKind::Png: return Decode(px, "png", bytes.data(), bytes.size());
    case BitmapKind::Jpeg: return Decode(px, "jpeg", bytes.data(), bytes.size());
    case BitmapKind::Ico: break;
  }
  // The icon loader refuses PNG images, which the PNG loader takes as they are.
  constexpr std::size_t kImage = 22;  // after the header and the one entry
  if (bytes.compare(kImage, 8, "\x89PNG\r\n\x1a\n", 8) == 0) {
    return Decode(px, "png", bytes.data() + kImage, bytes.size() - kImage);
  }
  return Decode(px, "ico", bytes.data(), bytes.size());
}

}  // namespace virelo::pictures
