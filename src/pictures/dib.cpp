// The bitmaps inside metafiles: headers, colour tables and rows read here,
// since they come as bare memory, not as files a decoder would take.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "pictures/picture_formats.h"

namespace virelo::pictures {
namespace {

std::uint32_t U32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint16_t U16(const char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

constexpr std::uint32_t kRgb = 0, kBitFields = 3;

// A channel given by a bit mask, scaled to eight bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    max = mask >> shift;
  }
  std::uint8_t operator()(std::uint32_t v) const {
    return max ? static_cast<std::uint8_t>(((v & mask) >> shift) * 255 / max) : 0;
  }
};

}  // namespace

bool DecodeDib(const char* header, std::size_t headerBytes, const char* bits, std::size_t bitsBytes,
               PictureBitmap& out) {
  if (headerBytes < 12) return false;
  const std::uint32_t size = U32(header);
  std::int64_t width, height;
  std::uint32_t bitCount, compression = kRgb, colours = 0;
  std::size_t entry = 4;  // bytes per colour table entry
  if (size == 12) {
    width = U16(header + 4), height = U16(header + 6), bitCount = U16(header + 10);
    entry = 3;
  } else if (size >= 40 && headerBytes >= size) {
    width = static_cast<std::int32_t>(U32(header + 4)), height = static_cast<std::int32_t>(U32(header + 8));
    bitCount = U16(header + 14), compression = U32(header + 16), colours = U32(header + 32);
  } else {
    return false;
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width * height) > kMaxPixels) return false;

  std::size_t table = size;
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 16 bits: 5-5-5
  if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (compression == kBitFields) {
    if (bitCount != 16 && bitCount != 32) return false;
    // Version 4 and 5 headers hold the masks; the first version puts them after itself.
    const std::size_t at = size >= 52 ? 40 : size;
    if (at + 12 > headerBytes) return false;
    for (int i = 0; i < 3; ++i) masks[i] = U32(header + at + 4 * i);
    if (size < 52) table += 12;
  } else if (compression != kRgb) {
    return false;
  }
  if (bitCount <= 8) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8) return false;
    if (colours == 0) colours = 1u << bitCount;  // a stated count is the table's, even when larger
  } else if (bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return false;
  } else {
    colours = 0;  // a table of bigger pixels only helps palette devices
  }
  const std::uint64_t tableEnd = table + std::uint64_t{colours} * entry;
  if (tableEnd > headerBytes) return false;
  if (!bits) {
    bits = header + tableEnd;
    bitsBytes = headerBytes - tableEnd;
  }
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  if (stride * height > bitsBytes) return false;

  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(colours, 256); ++i) {
    const char* c = header + table + i * entry;  // blue, green, red
    palette[i] = {static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[1]), static_cast<std::uint8_t>(c[0])};
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);

  auto rgba = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width * height) * 4);
  for (std::int64_t y = 0; y < height; ++y) {
    // Rows run bottom-up unless the height is negative.
    const auto* row = reinterpret_cast<const std::uint8_t*>(bits) + (topDown ? y : height - 1 - y) * stride;
    std::uint8_t* d = rgba->data() + y * width * 4;
    for (std::int64_t x = 0; x < width; ++x, d += 4) {
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          const std::uint64_t bit = x * bitCount;
          const unsigned index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
          const auto& c = palette[index];
          d[0] = c[0], d[1] = c[1], d[2] = c[2];
          break;
        }
        case 16: {
          const std::uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
          d[0] = red(v), d[1] = green(v), d[2] = blue(v);
          break;
        }
        case 24: d[0] = row[x * 3 + 2], d[1] = row[x * 3 + 1], d[2] = row[x * 3]; break;
        case 32: {
          std::uint32_t v;
          std::memcpy(&v, row + x * 4, 4);
          d[0] = red(v), d[1] = green(v), d[2] = blue(v);
          break;
        }
      }
      d[3] = 255;  // the alpha byte of 32-bit rows is not transparency to GDI
    }
  }
  out = {static_cast<int>(width), static_cast<int>(height), std::move(rgba), true};
  return true;
}

}  // namespace virelo::pictures
