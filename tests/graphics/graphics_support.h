// Helpers for the barcode and picture tests: reports driven through the
// public exports, pages read back as pixels, PDF text and tool output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/host_messages.h"

namespace virelo::test {

// A fresh, empty folder for the running test.
std::filesystem::path TestDir();

// Writes a file into the test's folder and returns its path.
std::string WriteFile(const std::string& name, const std::string& contents);

// The standard output of a shell command (standard error is dropped).
std::string CommandOutput(const std::string& command);


// One item of the active report as VireloDescribeReport gives it.
nlohmann::json DescribeItem(const std::string& band, const std::string& item);

enum class Colour { White, Red, Blue, Dark, Other };
const char* Name(Colour c);

// A PNG page, addressed in millimetres from its top-left corner.
class Page {
 public:
  Page(const std::filesystem::path& png, int dpi);
  bool Loaded() const { return width_ > 0; }
  Colour At(double xMm, double yMm) const;
  // The longest run of dark pixels down one column, in millimetres, over the columns of a region.
  double LongestDarkColumn(double xMm, double yMm, double wMm, double hMm) const;
  // The middles of the dark stretches crossed along a horizontal line from x to x + w.
  std::vector<double> DarkRuns(double xMm, double yMm, double wMm) const;
  // Left and right ends of the dark pixels in a region; {0, 0} when there are none.
  std::pair<double, double> DarkExtent(double xMm, double yMm, double wMm, double hMm) const;

 private:
  Colour PixelColour(int x, int y) const;
  bool Dark(int x, int y) const { return PixelColour(x, y) == Colour::Dark; }
  int Px(double mm) const;
  int width_ = 0, height_ = 0;
  double pxPerMm_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace virelo::test
