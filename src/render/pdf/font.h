// One embedded font: a face of a font file, written at the end of the
// document as a TrueType subset (glyph ids kept, so pages written before the
// subset stay valid) behind a Type0 font with Identity-H encoding, widths of
// the glyphs used, a font descriptor, and a ToUnicode map from each glyph to
// the characters of its cluster, so the text extracts as it was given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

namespace virelo::render::pdf {

class ObjectWriter;

// What the writer needs to know of a face. Metrics in font units.
struct FontFace {
  hb_face_t* face = nullptr;  // not owned; lives until the document is finished
  std::string postscriptName;
  unsigned unitsPerEm = 1000;
  int ascender = 0, descender = 0, capHeight = 0;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double italicAngle = 0;
  bool fixedPitch = false, serif = false;
};

class EmbeddedFont {
 public:
  EmbeddedFont(const FontFace& face, std::uint32_t object);
  ~EmbeddedFont();
  EmbeddedFont(const EmbeddedFont&) = delete;
  EmbeddedFont& operator=(const EmbeddedFont&) = delete;

  std::uint32_t Object() const { return object_; }

  // Marks the glyph used; its advance in thousandths of an em, as the
  // widths array gives it to readers (three decimals).
  double Use(std::uint32_t glyph) {
    if (glyph < widths_.size() && widths_[glyph] != kUnknown) return widths_[glyph];
    return Measure(glyph);
  }
  // After Use: whether the glyph has its characters already.
  bool Mapped(std::uint32_t glyph) const { return mapped_[glyph] != 0; }
  // The characters (UTF-8) the glyph stands for; the first mapping stays.
  void Map(std::uint32_t glyph, std::string_view utf8);

  // The font's objects; the subset is made here, from the glyphs used.
  void Write(ObjectWriter& out);

 private:
  static constexpr double kUnknown = -1e300;
  double Measure(std::uint32_t glyph);
  std::string SubsetTag() const;

  FontFace face_;
  std::uint32_t object_;
  hb_font_t* font_ = nullptr;  // at units per em, for advances
  std::vector<double> widths_;  // by glyph id; kUnknown = not used
  std::vector<std::string> text_;
  std::vector<std::uint8_t> mapped_;  // bytes, not bits: read for every glyph drawn
};

}  // namespace virelo::render::pdf
