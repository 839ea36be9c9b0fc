// Helpers for the end-to-end tests: they drive the library through its public
// C headers only, and read what it wrote back (PDF text with positions, PNG
// sizes and pixels).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/host_messages.h"

namespace virelo::test {

constexpr double kPtPerMm = 72.0 / 25.4;

// One word as the PDF reader extracts it, in points from the page's top-left
// corner; y is the top of the text, which is where its field's top was placed.
struct Word {
  std::string text;
  double x = 0, y = 0, w = 0, h = 0;
};

struct PdfPage {
  double width = 0, height = 0;
  std::string text;         // the page's text as extracted, UTF-8
  std::vector<Word> words;  // sorted top to bottom, then left to right
  // The first word with this text, or nullptr.
  const Word* Find(const std::string& text) const;
  // Every word whose text starts with the prefix, in reading order.
  std::vector<Word> WithPrefix(const std::string& prefix) const;
  // The words of each line joined by single spaces, top to bottom.
  std::vector<std::string> Lines() const;
};

struct Pdf {
  bool loaded = false;
  std::string title;
  long long created = -1, modified = -1;  // seconds since 1970 from the document's dates
  std::vector<PdfPage> pages;
};

Pdf ReadPdf(const std::filesystem::path& path);

// Width and height from a PNG file's header; {0, 0} when it is not a PNG.
struct PngSize {
  int width = 0, height = 0;
};
PngSize ReadPngSize(const std::filesystem::path& path);


// A fresh, empty output directory for the running test.
std::filesystem::path TestDir();

// A definition file of the fixtures folder.
std::string Fixture(const std::string& name);

// Writes a file into the test's directory and returns its path.
std::string WriteFile(const std::string& name, const std::string& contents);

std::string ReadBytes(const std::filesystem::path& path);

}  // namespace virelo::test
