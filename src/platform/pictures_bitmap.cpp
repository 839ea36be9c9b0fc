// Windows bitmaps and icons: our own checks of the headers, then the
// system's decoder.
#include <cstdint>

#include "platform/picture_formats.h"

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

}  // namespace

Picture DecodeBitmap(const std::string& bytes, BitmapKind kind) {
  kind == BitmapKind::Bmp ? CheckBmpLength(bytes) : CheckIcoLength(bytes);
  PictureBitmap bitmap = DecodeBitmapPixels(bytes, kind);
  Picture picture;
  picture.width = bitmap.width * kPointsPerPixel;
  picture.height = bitmap.height * kPointsPerPixel;
  picture.content = std::move(bitmap);
  return picture;
}

}  // namespace virelo::platform::pictures
