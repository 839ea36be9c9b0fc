// A font file through the text engine and the PDF writer: the input is the
// one face a font source offers, for every request and as every fallback.
// Lines of several scripts are shaped and broken with it, then drawn into a
// PDF, which subsets the face for embedding when it is finished. A face the
// engine refuses is refused with a reason; one it takes must give runs a
// backend can draw: spans that cover the glyphs in order, finite positions,
// clusters inside the text.
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "render/canvas_pdf.h"
#include "render/font_source.h"
#include "render/text.h"

namespace {

using namespace virelo::render;

class InputFont : public FontSource {
 public:
  explicit InputFont(std::shared_ptr<const std::string> data) : data_(std::move(data)) {}
  std::optional<FontFile> Match(const FontRequest& request) override {
    FontFile file;
    file.data = data_;
    file.systemName = "input";
    file.syntheticBold = request.bold;
    file.syntheticItalic = request.italic;
    return file;
  }
  std::optional<FontFile> Covering(const FontRequest& request, std::uint32_t) override { return Match(request); }

 private:
  std::shared_ptr<const std::string> data_;
};

// Latin with kerning pairs and ligatures, marks, right-to-left and CJK
// characters, a character outside the basic plane.
const char* const kLines[] = {
    "AVATAR Tj fi ffl Año, niño: € 12,50 — “x” ✓",
    "e\xCC\x81 a\xCC\x88\xCC\x81 \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7",  // combining marks, a Devanagari conjunct
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 150 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 \xEF\xBF\xBD",
};

void Check(const TextRun& run) {
  std::uint32_t next = 0;
  for (const GlyphSpan& span : run.spans) {
    if (span.begin != next || span.end < span.begin || span.end > run.glyphs.size()) __builtin_trap();
    next = span.end;
  }
  if (next != run.glyphs.size() || !std::isfinite(run.width)) __builtin_trap();
  for (const Glyph& g : run.glyphs) {
    if (!std::isfinite(g.x) || !std::isfinite(g.dy) || !std::isfinite(g.advance)) __builtin_trap();
    if (g.cluster > run.utf8.size()) __builtin_trap();
  }
}

bool Drop(const unsigned char*, unsigned) { return true; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  try {
    // A new engine each time: it keeps its faces by name.
    TextEngine text(std::make_unique<InputFont>(bytes), TextEngine::Shaping::Cached);
    PdfInfo info;
    info.epoch = 0;
    PdfCanvas pdf(Drop, 300, 400, info, text);
    DisplayPage page;
    page.width = 300, page.height = 400;
    pdf.BeginPage(page);
    double y = 20;
    for (const bool bold : {false, true}) {
      const FontId font = text.Font({"Input", bold ? 14.0 : 9.5, bold, bold});
      for (const char* line : kLines) {
        TextRun whole = text.ShapeLine(font, line);
        Check(whole);
        for (TextRun& run : text.Wrap(whole, 120)) {
          Check(run);
          run.x = 10;
          run.baseline = y += 12;
          run.underline = bold;
          pdf.DrawText(run);
        }
      }
    }
    pdf.EndPage(page);
    pdf.Finish();  // may refuse the face with a reason, never crash
  } catch (const std::runtime_error&) {
    return 0;  // refused with a reason
  }
  return 0;
}
