// The PNG encoder both systems write pages with, read back by the tests' own
// reader: chunk order and checksums, size, resolution and every pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png_read.h"
#include "render/canvas_png.h"
#include "test_support.h"

namespace virelo::render {
namespace {

// 0x00RRGGBB words, stride bytes apart; the padding holds bytes no pixel has.
struct Pixels {
  int width, height;
  // Bytes from the start of one row to the start of the next, which Make sets to 4 * width +
  // padding: width 5 with 12 bytes of padding gives 32.
  std::ptrdiff_t stride;
  std::vector<std::uint8_t> bytes;
  // Pixel (2, 1) with a stride of 32 starts at byte 32 + 8 = 40. The copy avoids reading a word
  // through a byte pointer, and the result still carries the fourth byte that Make set, so callers
  // must mask it off before comparing.
  std::uint32_t At(int x, int y) const {
    std::uint32_t p;
    std::memcpy(&p, &bytes[static_cast<std::size_t>(y * stride + 4 * x)], 4);
    return p;
  }
};

// Fills the whole buffer first and then overwrites only the pixels, so an encoder that took rows
// as tightly packed would pick up 0xA5 bytes as colour and fail the comparison.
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
    // Pixels per metre is dpi / 0.0254 rounded to the nearest integer: 72 gives 2834.6 and so
    // 2835, 300 gives 11811.02 and so 11811.
    std::uint32_t perMetre;
    std::uint32_t (*colour)(int, int);
  } cases[] = {
      {"channels in their places", 5, 3, 12, 300, 11811,
       [](int x, int y) -> std::uint32_t { return (0x10u * x) << 16 | (0x40u * y) << 8 | (0xF0u - 0x11u * x); }},
      {"one pixel", 1, 1, 0, 72, 2835, [](int, int) -> std::uint32_t { return 0x00FF8001; }},
      {"noise over many data chunks", 640, 480, 4, 96, 3780,
       [](int x, int y) -> std::uint32_t {
         // Unsigned arithmetic wraps, so the noise is the same on every run, and it hardly
         // compresses, which keeps the image data large.
         std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
         h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
         return h & 0xFFFFFF;
       }},
      {"the finest resolution", 3, 2, 0, 2400, 94488, [](int x, int) -> std::uint32_t { return x ? 0 : 0xFFFFFF; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const Pixels in = Make(c.width, c.height, c.padding, c.colour);
    const test::Png d = test::DecodePng(EncodePng(in.bytes.data(), c.width, c.height, in.stride, c.dpi));
    ASSERT_EQ(d.error, "");
    EXPECT_TRUE(d.checksums);
    // Four is the least a file can have here: IHDR, pHYs, one IDAT and IEND. Stopping below that
    // also keeps the indexing that follows in range.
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
        // Each wrong pixel is counted, but only the first three are reported, so a broken encoder
        // does not print 307200 failures for the 640 by 480 case.
        if (got != (in.At(x, y) & 0xFFFFFF) && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PngFile, WritesTheFileOrSaysWhyNot) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(test::TempFile("png-file-test", "")).parent_path();
  // The largest factor is 3 + 1 = 4, giving 0x4080C0, so no channel carries into its neighbour.
  const Pixels in = Make(4, 2, 0, [](int x, int y) -> std::uint32_t { return 0x102030u * (x + y); });

  const std::string path = (dir / "page.png").string();
  ASSERT_EQ(WritePng(path, in.bytes.data(), 4, 2, in.stride, 150), "");
  std::ifstream file(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Comparing with the encoder's own output is enough here, because the other test decodes that
  // output pixel by pixel.
  EXPECT_EQ(written, EncodePng(in.bytes.data(), 4, 2, in.stride, 150));

  const std::string missing = (dir / "no-such-folder" / "page.png").string();
  const std::string error = WritePng(missing, in.bytes.data(), 4, 2, in.stride, 150);
  EXPECT_EQ(error.rfind(missing + ": ", 0), 0u) << error;
  // The system's text for the error is asked for at run time, since its wording differs between
  // platforms.
  EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace virelo::render
