// Fonts, measuring and shaping. One engine serves a whole document: the
// layout measures and shapes with it, the backends draw with it, so every
// backend breaks lines identically (glyph positions are never rounded to
// device pixels, and user space is in points).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/display_list.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFont PangoFont;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct hb_font_t hb_font_t;

namespace virelo::render {

struct FontRequest {
  std::string family;  // as the definition names it; fontconfig finds the face
  double size = 10;    // points
  bool bold = false;
  bool italic = false;
  bool operator==(const FontRequest&) const = default;
};

struct FontMetrics {
  double ascent = 0, descent = 0;
  double LineHeight() const { return ascent + descent; }
};

class TextEngine {
 public:
  TextEngine();
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  FontId Font(const FontRequest& request);
  const FontMetrics& Metrics(FontId font) const;
  std::string FaceName(FontId font) const;  // what fontconfig chose

  // One line of UTF-8 text: its width, and its glyphs when the font covers
  // every character of a simple script (the fast path).
  TextRun ShapeLine(FontId font, std::string_view utf8);
  double Width(FontId font, std::string_view utf8);

  // Breaks text at word boundaries (characters when a word is wider than the
  // width) and at line breaks; returns the lines' texts.
  std::vector<std::string> Wrap(FontId font, std::string_view utf8, double width);

  // For the backends.
  PangoContext* Context() const { return context_; }
  PangoFontDescription* Description(FontId font) const;
  cairo_scaled_font_t* ScaledFont(FontId font) const;

 private:
  struct GlyphInfo {
    std::uint32_t glyph = 0;  // 0: not in the font
    double advance = 0;
    bool known = false;
  };
  struct Face;
  const GlyphInfo& Lookup(Face& face, std::uint32_t codepoint);
  double PangoWidth(FontId font, std::string_view utf8) const;

  PangoFontMap* fontMap_ = nullptr;
  PangoContext* context_ = nullptr;
  std::vector<std::unique_ptr<Face>> faces_;
};

// Decodes one UTF-8 sequence; invalid bytes give U+FFFD and advance by one.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i);

}  // namespace virelo::render
