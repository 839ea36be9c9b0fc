// Windows bitmaps and icons through gdk-pixbuf, into straight RGBA pixels.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/picture_formats.h"
#include "platform/pixbuf_loader.h"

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

// gdk-pixbuf gives rows with a stride and perhaps no alpha; pictures keep
// tightly packed RGBA.
PictureBitmap ToRgba(const PixbufApi& px, GdkPixbuf* pixbuf) {
  const int w = px.get_width(pixbuf), h = px.get_height(pixbuf);
  const int channels = px.get_n_channels(pixbuf);
  const bool alpha = px.get_has_alpha(pixbuf);
  if (px.get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || px.get_bits_per_sample(pixbuf) != 8 ||
      channels < (alpha ? 4 : 3) || w <= 0 || h <= 0) {
    throw BadPicture("unsupported pixel format");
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

}  // namespace

Picture DecodeBitmap(const std::string& bytes, BitmapKind kind) {
  kind == BitmapKind::Bmp ? CheckBmpLength(bytes) : CheckIcoLength(bytes);
  const PixbufApi& px = Pixbuf();
  // The loader is named, so a file of another format under this extension is refused.
  GError* error = nullptr;
  GdkPixbufLoader* loader = px.loader_new_with_type(kind == BitmapKind::Bmp ? "bmp" : "ico", &error);
  const auto fail = [&](const char* fallback) {
    const std::string reason = error ? error->message : fallback;
    if (error) px.error_free(error);
    if (loader) px.object_unref(loader);
    throw BadPicture(reason);
  };
  if (!loader) fail("no decoder for the format");
  const bool written = px.loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  // Closing is needed even after a failed write; the first error is the one to report.
  const bool closed = px.loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* pixbuf = written && closed ? px.loader_get_pixbuf(loader) : nullptr;
  if (!pixbuf) fail("the picture data is damaged");
  Picture picture;
  try {
    PictureBitmap bitmap = ToRgba(px, pixbuf);
    picture.width = bitmap.width * kPointsPerPixel;
    picture.height = bitmap.height * kPointsPerPixel;
    picture.content = std::move(bitmap);
  } catch (...) {
    px.object_unref(loader);
    throw;
  }
  px.object_unref(loader);
  return picture;
}

}  // namespace virelo::platform::pictures
