// The PNG encoder both systems write pages with, read back by a reader of
// its own: chunk order and checksums, size, resolution and every pixel.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/canvas_png.h"
#include "test_support.h"

namespace virelo::render {
namespace {

struct Decoded {
  std::vector<std::string> chunks;  // types in file order
  bool checksums = true;
  std::uint32_t width = 0, height = 0;
  int depth = 0, colour = 0, interlace = -1;
  std::uint32_t perMetreX = 0, perMetreY = 0;
  int unit = -1;
  std::vector<std::uint8_t> rgb;  // unfiltered, 3 bytes a pixel
  std::string error;
};

std::uint32_t Be32(const std::string& s, std::size_t at) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// An 8-bit RGB reader: all five row filters, no interlace.
Decoded Decode(const std::string& png) {
  Decoded d;
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return d.error = "no signature", d;
  std::string idat;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Be32(png, at);
    if (at + 12 + length > png.size()) return d.error = "chunk past the end", d;
    const std::string type = png.substr(at + 4, 4), data = png.substr(at + 8, length);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    d.checksums = d.checksums && crc == Be32(png, at + 8 + length);
    d.chunks.push_back(type);
    if (type == "IHDR" && length == 13) {
      d.width = Be32(data, 0), d.height = Be32(data, 4);
      d.depth = data[8], d.colour = data[9], d.interlace = data[12];
    } else if (type == "pHYs" && length == 9) {
      d.perMetreX = Be32(data, 0), d.perMetreY = Be32(data, 4), d.unit = data[8];
    } else if (type == "IDAT") {
      idat += data;
    }
    at += 12 + length;
  }
  if (d.depth != 8 || d.colour != 2 || d.interlace != 0) return d.error = "not 8-bit RGB", d;
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(d.width);
  std::vector<std::uint8_t> raw((rowBytes + 1) * d.height);
  uLongf rawLength = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())) !=
          Z_OK ||
      rawLength != raw.size())
    return d.error = "image data does not inflate to the size", d;
  d.rgb.assign(rowBytes * d.height, 0);
  for (std::size_t y = 0; y < d.height; ++y) {
    const std::uint8_t filter = raw[y * (rowBytes + 1)];
    const std::uint8_t* in = &raw[y * (rowBytes + 1) + 1];
    std::uint8_t* out = &d.rgb[y * rowBytes];
    const std::uint8_t* up = y ? out - rowBytes : nullptr;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= 3 ? out[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: return d.error = "unknown row filter", d;
      }
      out[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  return d;
}

// 0x00RRGGBB words, stride bytes apart; the padding holds bytes no pixel has.
struct Pixels {
  int width, height;
  std::ptrdiff_t stride;
  std::vector<std::uint8_t> bytes;
  std::uint32_t At(int x, int y) const {
    std::uint32_t p;
    std::memcpy(&p, &bytes[static_cast<std::size_t>(y * stride + 4 * x)], 4);
    return p;
  }
};

Pixels Make(int width, int height, std::ptrdiff_t padding, std::uint32_t (*colour)(int, int)) {
  Pixels p{width, height, 4 * width + padding, {}};
  p.bytes.assign(static_cast<std::size_t>(p.stride * height), 0xA5);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y) | 0x5A000000u;  // the fourth byte is not a channel
      std::memcpy(&p.bytes[static_cast<std::size_t>(y * p.stride + 4 * x)], &c, 4);
    }
  }
  return p;
}

TEST(PngFile, ReadsBackSizeResolutionAndEveryPixel) {
  const struct {
    const char* why;
    int width, height;
    std::ptrdiff_t padding;
    double dpi;
    std::uint32_t perMetre;
    std::uint32_t (*colour)(int, int);
  } cases[] = {
      {"channels in their places", 5, 3, 12, 300, 11811,
       [](int x, int y) -> std::uint32_t { return (0x10u * x) << 16 | (0x40u * y) << 8 | (0xF0u - 0x11u * x); }},
      {"one pixel", 1, 1, 0, 72, 2835, [](int, int) -> std::uint32_t { return 0x00FF8001; }},
      {"noise over many data chunks", 640, 480, 4, 96, 3780,
       [](int x, int y) -> std::uint32_t {
         std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
         h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
         return h & 0xFFFFFF;
       }},
      {"the finest resolution", 3, 2, 0, 2400, 94488, [](int x, int) -> std::uint32_t { return x ? 0 : 0xFFFFFF; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const Pixels in = Make(c.width, c.height, c.padding, c.colour);
    const Decoded d = Decode(EncodePng(in.bytes.data(), c.width, c.height, in.stride, c.dpi));
    ASSERT_EQ(d.error, "");
    EXPECT_TRUE(d.checksums);
    ASSERT_GE(d.chunks.size(), 4u);
    EXPECT_EQ(d.chunks.front(), "IHDR");
    EXPECT_EQ(d.chunks[1], "pHYs");
    EXPECT_EQ(d.chunks.back(), "IEND");
    for (std::size_t i = 2; i + 1 < d.chunks.size(); ++i) EXPECT_EQ(d.chunks[i], "IDAT");
    EXPECT_EQ(d.width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(d.height, static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(d.perMetreX, c.perMetre);
    EXPECT_EQ(d.perMetreY, c.perMetre);
    EXPECT_EQ(d.unit, 1);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t* rgb = &d.rgb[3 * (static_cast<std::size_t>(y) * c.width + x)];
        const std::uint32_t got = static_cast<std::uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
        if (got != (in.At(x, y) & 0xFFFFFF) && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PngFile, WritesTheFileOrSaysWhyNot) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(test::TempFile("png-file-test", "")).parent_path();
  const Pixels in = Make(4, 2, 0, [](int x, int y) -> std::uint32_t { return 0x102030u * (x + y); });

  const std::string path = (dir / "page.png").string();
  ASSERT_EQ(WritePng(path, in.bytes.data(), 4, 2, in.stride, 150), "");
  std::ifstream file(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, EncodePng(in.bytes.data(), 4, 2, in.stride, 150));

  const std::string missing = (dir / "no-such-folder" / "page.png").string();
  const std::string error = WritePng(missing, in.bytes.data(), 4, 2, in.stride, 150);
  EXPECT_EQ(error.rfind(missing + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace virelo::render
