// Text in a face that lacks it: 20,000 distinct CJK characters set in
// Liberation Sans, so every one of them falls back to another face, at one
// or more field sizes. Timed as a whole process, sizes against sizes:
//
//   build/bench/virelo_fallback_bench 1
//   build/bench/virelo_fallback_bench 5
//
// Finding the face for a character does not depend on the size, so five
// sizes should cost little more than one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/text.h"

namespace {

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

int main(int argc, char** argv) {
  const int sizes = argc > 1 ? std::atoi(argv[1]) : 1;
  constexpr std::uint32_t kFirst = 0x4E00, kCount = 20000, kPerLine = 20;
  virelo::render::TextEngine engine;
  std::size_t glyphs = 0, fallbackSpans = 0;
  for (int s = 0; s < sizes; ++s) {
    const virelo::render::FontId font = engine.Font({"Liberation Sans", 8.0 + 2 * s, false, false});
    for (std::uint32_t first = 0; first < kCount; first += kPerLine) {
      std::string line;
      for (std::uint32_t k = 0; k < kPerLine; ++k) AppendUtf8(line, kFirst + first + k);
      const virelo::render::TextRun run = engine.ShapeLine(font, line);
      glyphs += run.glyphs.size();
      for (const auto& span : run.spans) fallbackSpans += engine.Face(span.face).family != "Liberation Sans";
    }
  }
  std::printf("%d sizes: %zu glyphs, %zu fallback spans, %zu faces\n", sizes, glyphs, fallbackSpans,
              engine.FaceCount());
  return glyphs == static_cast<std::size_t>(sizes) * kCount ? 0 : 1;
}
