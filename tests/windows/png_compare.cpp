// Compares a page drawn by the Windows build with the same page drawn by the
// Linux build. GDI draws shapes without anti-aliasing and hints glyphs its
// own way, so pixels differ at every edge; what must agree is where the ink
// is and its colour. An ink pixel (a channel below half) of either page is
// matched when the other has ink of a near colour within kRadius pixels
// (0.25 mm at 200 dpi). A shifted transform, glyphs at their own advances,
// a missing mark, or a clip not applied leave whole strokes unmatched.
//   png_compare WINDOWS.png LINUX.png [DIFF.png]   exit 0 alike, 1 not, 2 unreadable
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "png_read.h"
#include "render/canvas_png.h"

namespace {

constexpr int kRadius = 2;
constexpr int kInk = 128;      // a channel below this marks ink
constexpr int kColour = 128;   // the largest channel difference between matched ink
// Unmatched ink of either page, of all its ink. For scale, at 200 dpi:
// the two builds leave none unmatched; text 1 pt lower, glyphs at GDI's own
// advances, or a band's clip left out leave 0.8 % to 7 %.
constexpr double kShare = 0.002;

struct Page {
  int w, h;
  const std::uint8_t* rgb;
  const std::uint8_t* At(int x, int y) const { return rgb + 3 * (static_cast<std::size_t>(y) * w + x); }
  bool Ink(int x, int y) const {
    const std::uint8_t* p = At(x, y);
    return std::min({p[0], p[1], p[2]}) < kInk;
  }
};

bool Near(const std::uint8_t* a, const std::uint8_t* b) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > kColour) return false;
  }
  return true;
}

// Ink of a without a match in b; marks them in diff (3 bytes a pixel) with colour.
long Unmatched(const Page& a, const Page& b, long& ink, std::vector<std::uint8_t>& diff, const std::uint8_t colour[3]) {
  long unmatched = 0;
  ink = 0;
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) {
      if (!a.Ink(x, y)) continue;
      ++ink;
      bool found = false;
      for (int dy = -kRadius; dy <= kRadius && !found; ++dy) {
        for (int dx = -kRadius; dx <= kRadius && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < b.w && v < b.h && b.Ink(u, v) && Near(a.At(x, y), b.At(u, v));
        }
      }
      if (!found) {
        ++unmatched;
        std::memcpy(&diff[3 * (static_cast<std::size_t>(y) * a.w + x)], colour, 3);
      }
    }
  }
  return unmatched;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: png_compare WINDOWS.png LINUX.png [DIFF.png]\n");
    return 2;
  }
  const virelo::test::Png windows = virelo::test::ReadPng(argv[1]), linux = virelo::test::ReadPng(argv[2]);
  for (const auto* png : {&windows, &linux}) {
    if (!png->error.empty()) {
      std::fprintf(stderr, "%s: %s\n", png == &windows ? argv[1] : argv[2], png->error.c_str());
      return 2;
    }
  }
  if (windows.width != linux.width || windows.height != linux.height || windows.perMetreX != linux.perMetreX) {
    std::printf("size %ux%u at %u/m, expected %ux%u at %u/m\n", windows.width, windows.height, windows.perMetreX,
                linux.width, linux.height, linux.perMetreX);
    return 1;
  }
  const int w = static_cast<int>(windows.width), h = static_cast<int>(windows.height);
  const Page a{w, h, windows.rgb.data()}, b{w, h, linux.rgb.data()};
  // The Linux page faded, with Windows ink missing there in red and Linux ink missing on Windows in blue.
  std::vector<std::uint8_t> diff(linux.rgb);
  for (std::uint8_t& c : diff) c = static_cast<std::uint8_t>(191 + c / 4);
  const std::uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  long inkA = 0, inkB = 0;
  const long extra = Unmatched(a, b, inkA, diff, red), missing = Unmatched(b, a, inkB, diff, blue);
  const double shareA = inkA ? static_cast<double>(extra) / inkA : 0, shareB = inkB ? static_cast<double>(missing) / inkB : 0;
  std::printf("%s: %ld of %ld ink pixels unmatched on Windows (%.3f %%), %ld of %ld of Linux's missing (%.3f %%)\n",
              argv[1], extra, inkA, 100 * shareA, missing, inkB, 100 * shareB);
  const bool alike = inkB > 0 && shareA <= kShare && shareB <= kShare;
  if (argc > 3) {
    // Repacked as the encoder's 32-bit words.
    std::vector<std::uint8_t> words(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i) {
      const std::uint32_t p = static_cast<std::uint32_t>(diff[3 * i]) << 16 | diff[3 * i + 1] << 8 | diff[3 * i + 2];
      std::memcpy(&words[4 * i], &p, 4);
    }
    const std::string error = virelo::render::WritePng(argv[3], words.data(), w, h, 4 * w, 72);
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  }
  return alike ? 0 : 1;
}
