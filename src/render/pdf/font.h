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

  // The id to write for a glyph: ids the face does not hold are .notdef.
  std::uint32_t Valid(std::uint32_t glyph) const { return glyph < glyphCount_ ? glyph : 0; }

  // Marks the glyph used; its advance in thousandths of an em, as the
  // widths array gives it to readers (three decimals).
  double Use(std::uint32_t glyph) {
    if (glyph < slot_.size() && slot_[glyph] != 0) return used_[slot_[glyph] - 1].width;
    return Measure(glyph);
  }
  // After Use: whether the glyph has its characters already.
  bool Mapped(std::uint32_t glyph) const { return used_[slot_[glyph] - 1].mapped; }
  // The characters (UTF-8) the glyph stands for; the first mapping stays.
  void Map(std::uint32_t glyph, std::string_view utf8);

  // The font's objects; the subset is made here, from the glyphs used.
  void Write(ObjectWriter& out);

 private:
  struct Glyph {
    std::uint32_t id;
    double width;
    bool mapped = false;
    std::string text;
  };
  double Measure(std::uint32_t glyph);
  // The glyphs used, by id: what the subset, widths and map are made of.
  std::vector<const Glyph*> Sorted() const;
  std::string SubsetTag(const std::vector<const Glyph*>& glyphs) const;

  FontFace face_;
  std::uint32_t object_;
  hb_font_t* font_ = nullptr;  // at units per em, for advances
  unsigned glyphCount_ = 0;
  // Sized by what is used, not by the face: a face may hold 65,535 glyphs
  // and a ticket use forty.
  std::vector<Glyph> used_;           // in the order first used
  std::vector<std::uint32_t> slot_;  // by glyph id: 1 + index in used_, 0 = not used; up to the highest id used
};

}  // namespace virelo::render::pdf
