/*
 * Gives the graphics tests a folder of their own, runs shell tools for them, looks up items in the
 * report's JSON and turns an exported PNG into measurements in millimetres. Page copies the pixels
 * when built, so the cairo surface is gone before anything is measured. Its queries then convert
 * millimetres with Px and sort pixels into colours with PixelColour. TestDir, and WriteFile
 * through it, need a running test, as the folder is named after it.
 */
#include "graphics_support.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

#include <cstdio>
#include <fstream>

namespace virelo::test {

std::filesystem::path TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Names of parameterised tests contain slashes, which would otherwise split the name into nested
  // folders.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::filesystem::path dir = std::filesystem::path(VIRELO_GRAPHICS_OUT) / name;
  // The folder is emptied only when the test changes. Without this, writing a second file in the
  // same test would delete the first.
  static std::filesystem::path made;
  if (made != dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    made = dir;
  }
  return dir;
}

std::string WriteFile(const std::string& name, const std::string& contents) {
  const std::filesystem::path path = TestDir() / name;
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}


nlohmann::json DescribeItem(const std::string& band, const std::string& item) {
  // The null call asks for the length; a negative result counts as 0, and one byte is added for
  // the terminator. Text that does not parse leads to null JSON below, not to an exception.
  std::string text(static_cast<std::size_t>(std::max(0, VireloDescribeReport(nullptr, 0))) + 1, '\0');
  VireloDescribeReport(text.data(), static_cast<int32_t>(text.size()));
  const nlohmann::json report = nlohmann::json::parse(text.c_str(), nullptr, false);
  if (report.is_discarded() || !report.contains("bands")) return {};
  for (const auto& b : report["bands"]) {
    if (b.value("name", "") != band) continue;
    for (const auto& i : b["items"]) {
      if (i.value("name", "") == item) return i;
    }
  }
  return {};
}

const char* Name(Colour c) {
  switch (c) {
    case Colour::White: return "white";
    case Colour::Red: return "red";
    case Colour::Blue: return "blue";
    case Colour::Dark: return "dark";
    case Colour::Other: return "other";
  }
  return "?";
}

Page::Page(const std::filesystem::path& png, int dpi) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    width_ = cairo_image_surface_get_width(s);
    height_ = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
      // Cairo's rows may be padded to the stride, while pixels_ is packed so that y * width_ + x
      // finds a pixel.
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      std::copy(row, row + width_, pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_);
    }
    pxPerMm_ = dpi / 25.4;
  }
  cairo_surface_destroy(s);
}

int Page::Px(double mm) const { return static_cast<int>(mm * pxPerMm_); }

// The ranges leave gaps: a mid grey of 128, 128, 128 is Other, neither Dark nor White. Pixels off
// the page are Other too, so a region may reach past the edge.
Colour Page::PixelColour(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Colour::Other;
  const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  if (r > 225 && g > 225 && b > 225) return Colour::White;
  if (r < 100 && g < 100 && b < 100) return Colour::Dark;
  if (r > 200 && g < 60 && b < 60) return Colour::Red;
  if (b > 200 && r < 60 && g < 60) return Colour::Blue;
  return Colour::Other;
}

Colour Page::At(double xMm, double yMm) const { return PixelColour(Px(xMm), Px(yMm)); }

double Page::LongestDarkColumn(double xMm, double yMm, double wMm, double hMm) const {
  int longest = 0;
  for (int x = Px(xMm); x < Px(xMm + wMm); ++x) {
    int run = 0;
    for (int y = Px(yMm); y < Px(yMm + hMm); ++y) {
      run = Dark(x, y) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest / pxPerMm_;
}

std::vector<double> Page::DarkRuns(double xMm, double yMm, double wMm) const {
  std::vector<double> middles;
  const int y = Px(yMm);
  int start = -1;
  // Goes one column past the region, where dark is false, to close a stretch that touches the
  // right edge. Pixels 118 to 121 at 300 dpi give (118 + 122) / 2 = 120, or 10.16 mm from the
  // page's left edge.
  for (int x = Px(xMm); x <= Px(xMm + wMm); ++x) {
    const bool dark = x < Px(xMm + wMm) && Dark(x, y);
    if (dark && start < 0) start = x;
    if (!dark && start >= 0) {
      middles.push_back((start + x) / 2.0 / pxPerMm_);
      start = -1;
    }
  }
  return middles;
}

std::pair<double, double> Page::DarkExtent(double xMm, double yMm, double wMm, double hMm) const {
  int left = -1, right = -1;
  for (int y = Px(yMm); y < Px(yMm + hMm); ++y) {
    for (int x = Px(xMm); x < Px(xMm + wMm); ++x) {
      if (!Dark(x, y)) continue;
      if (left < 0 || x < left) left = x;
      // One past the pixel, so a single dark column measures one pixel wide and not 0.
      right = std::max(right, x + 1);
    }
  }
  if (left < 0) return {0, 0};
  return {left / pxPerMm_, right / pxPerMm_};
}

}  // namespace virelo::test
