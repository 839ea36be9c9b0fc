/*
 * Turns the glyphs the pages drew into the objects of one PDF font. While pages are drawn, Use and
 * Measure record each new glyph with its width, and Map adds the characters it stands for. Write
 * comes last, because the subset, the widths and the character map are all built from that record.
 * It puts the parts out as five objects that refer to each other by number, and reports failure
 * through the ObjectWriter instead of throwing.
 */
#include "render/pdf/font.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "render/pdf/objects.h"
#include "texts/texts.h"

namespace virelo::render::pdf {
namespace {

// A name as PDF names may hold it: no blanks, delimiters or '#'.
std::string CleanName(const std::string& name) {
  // Keeps printable ASCII except the listed characters: "Noto Sans (Bold)" becomes "NotoSansBold".
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > 32 && c < 127 && std::string_view("()<>[]{}/%#").find(ch) == std::string_view::npos) out += ch;
  }
  // A name with nothing left, such as one wholly outside ASCII, still needs text after the subset
  // tag.
  return out.empty() ? "Font" : out;
}

}  // namespace

EmbeddedFont::EmbeddedFont(const FontFace& face, std::uint32_t object) : face_(face), object_(object) {
  // Widths and metrics are divided by this value, so it must not stay zero.
  if (face_.unitsPerEm == 0) face_.unitsPerEm = 1000;
  font_ = hb_font_create(face_.face);
  glyphCount_ = hb_face_get_glyph_count(face_.face);
  // With the scale equal to the units per em, HarfBuzz returns advances in font units, which is
  // what Measure divides by.
  hb_font_set_scale(font_, static_cast<int>(face_.unitsPerEm), static_cast<int>(face_.unitsPerEm));
}

EmbeddedFont::~EmbeddedFont() { hb_font_destroy(font_); }

// The slow path of Use, for a glyph with no slot under the id given. An id past the face's end
// becomes 0, so in a face of 500 glyphs id 700 is measured and recorded as .notdef.
double EmbeddedFont::Measure(std::uint32_t glyph) {
  glyph = Valid(glyph);  // also bounds the slots by the face's glyph count
  // Looked up again because Valid may have changed the id to 0, which can have a slot already.
  if (glyph < slot_.size() && slot_[glyph] != 0) return used_[slot_[glyph] - 1].width;
  if (glyph >= slot_.size()) slot_.resize(glyph + 1, 0);
  const double advance = hb_font_get_glyph_h_advance(font_, glyph);
  // Thousandths of an em, rounded to three decimals: an advance of 1139 at 2048 units per em gives
  // 556.152.
  used_.push_back({glyph, std::round(advance * 1000000.0 / face_.unitsPerEm) / 1000.0, false, {}});
  // Taken after the push, so the first glyph gets 1 and 0 keeps meaning unused.
  slot_[glyph] = static_cast<std::uint32_t>(used_.size());
  return used_.back().width;
}

// Needs an earlier Use of the same glyph; without a slot there is no entry to hold the text, and
// the call does nothing.
void EmbeddedFont::Map(std::uint32_t glyph, std::string_view utf8) {
  // .notdef stands for any character no face has: it maps to none.
  if (glyph == 0 || utf8.empty() || glyph >= slot_.size() || slot_[glyph] == 0) return;
  Glyph& g = used_[slot_[glyph] - 1];
  if (g.mapped) return;
  g.text.assign(utf8);
  g.mapped = true;
}

// The pointers lead into used_, so they hold only until another glyph is added. The order by id is
// what the tag and the runs of the widths array depend on.
std::vector<const EmbeddedFont::Glyph*> EmbeddedFont::Sorted() const {
  std::vector<const Glyph*> sorted;
  sorted.reserve(used_.size());
  for (const Glyph& g : used_) sorted.push_back(&g);
  std::sort(sorted.begin(), sorted.end(), [](const Glyph* a, const Glyph* b) { return a->id < b->id; });
  return sorted;
}

// Six capital letters, the form PDF asks for before the '+' of a subset's font name. The hash
// mixes the name and then the ids in turn, so the glyphs must come sorted for the order of first
// use not to matter.
std::string EmbeddedFont::SubsetTag(const std::vector<const Glyph*>& glyphs) const {
  // The same glyphs of the same face give the same tag on every run.
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const char c : face_.postscriptName) mix(static_cast<unsigned char>(c));
  for (const Glyph* g : glyphs) mix(g->id);
  std::string tag(6, 'A');
  for (char& c : tag) {
    c = static_cast<char>('A' + h % 26);
    h /= 26;
  }
  return tag;
}

// Both early returns leave object_ unwritten, which is harmless to the result because the writer
// has already failed by then. The other four numbers are reserved only once the subset exists.
void EmbeddedFont::Write(ObjectWriter& out) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) {
    out.Fail(texts::FontEmbeddingOutOfMemory(face_.postscriptName));
    return;
  }
  const std::vector<const Glyph*> used = Sorted();
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  // Glyph 0 is what Valid gives for unknown ids, so it is asked for even when no page drew it.
  hb_set_add(glyphs, 0);
  for (const Glyph* g : used) hb_set_add(glyphs, g->id);
  // Without this flag the subset would number its glyphs anew, and the widths and character map
  // below, which use the face's own ids, would no longer match it.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  hb_face_t* subset = hb_subset_or_fail(face_.face, input);
  hb_subset_input_destroy(input);
  if (!subset) {
    out.Fail(texts::FontNotSubset(face_.postscriptName));
    return;
  }
  // The blob owns the bytes data points to, so it is released only after the font file's stream
  // has been written.
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // Fonts with PostScript outlines embed as OpenType, the rest as TrueType.
  hb_blob_t* cff = hb_face_reference_table(face_.face, HB_TAG('C', 'F', 'F', ' '));
  const bool postscript = hb_blob_get_length(cff) > 0;
  hb_blob_destroy(cff);

  // Reserved together because the first objects written already name the later ones.
  const std::uint32_t cidFont = out.Reserve(), descriptor = out.Reserve(), file = out.Reserve(),
                      toUnicode = out.Reserve();
  // The same name goes into both font dictionaries and the descriptor, where PDF expects them to
  // agree.
  const std::string name = SubsetTag(used) + "+" + CleanName(face_.postscriptName);
  // From font units to thousandths of an em: 1854 at 2048 units per em becomes 905.27.
  const double scale = 1000.0 / face_.unitsPerEm;

  // Begin returns the writer's one shared buffer, so f, c and d below are the same object, and
  // each End must come before the next Begin.
  Bytes& f = out.Begin(object_);
  f << "<</Type/Font/Subtype/Type0/BaseFont/" << name << "/Encoding/Identity-H/DescendantFonts[";
  f.Int(cidFont) << " 0 R]/ToUnicode ";
  f.Int(toUnicode) << " 0 R>>";
  out.End();

  Bytes& c = out.Begin(cidFont);
  c << "<</Type/Font/Subtype/" << (postscript ? "CIDFontType0" : "CIDFontType2") << "/BaseFont/" << name
    << "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
  c.Int(descriptor) << " 0 R" << (postscript ? "" : "/CIDToGIDMap/Identity") << "/W[";
  // Runs of consecutive glyph ids share one array: 3[556 556 278] 9[...].
  for (std::size_t i = 0; i < used.size();) {
    c.Int(used[i]->id) << '[';
    // The first pass skips the comparison, so used[i - 1] is read only after i has moved on. Ids
    // 3, 4, 5 and 9 give one array starting at 3 and another starting at 9.
    for (bool first = true; first || (i < used.size() && used[i]->id == used[i - 1]->id + 1); ++i, first = false) {
      if (!first) c << ' ';
      c.Real(used[i]->width);
    }
    c << ']';
  }
  c << "]>>";
  out.End();

  int flags = 4;  // symbolic: the glyphs are addressed by id, not by a standard encoding
  // The flags are single bits added together: an italic serif face of variable pitch has 4 + 2 +
  // 64 = 70.
  if (face_.fixedPitch) flags |= 1;
  if (face_.serif) flags |= 2;
  if (face_.italicAngle != 0) flags |= 64;
  Bytes& d = out.Begin(descriptor);
  d << "<</Type/FontDescriptor/FontName/" << name << "/Flags ";
  d.Int(flags) << "/FontBBox[";
  d.Reals(face_.xMin * scale, face_.yMin * scale, face_.xMax * scale).Real(face_.yMax * scale) << "]/ItalicAngle ";
  d.Real(face_.italicAngle) << "/Ascent ";
  d.Real(face_.ascender * scale) << "/Descent ";
  d.Real(face_.descender * scale) << "/CapHeight ";
  // A cap height of 0 means none is known, and the ascender takes its place.
  d.Real((face_.capHeight ? face_.capHeight : face_.ascender) * scale) << "/StemV 80/"
                                                                        << (postscript ? "FontFile3 " : "FontFile2 ");
  d.Int(file) << " 0 R>>";
  out.End();

  if (postscript) {
    out.Stream(file, "/Subtype/OpenType", reinterpret_cast<const std::uint8_t*>(data), length);
  } else {
    // Length1 is the size of the font before compression; the stream's own Length gives the
    // compressed size.
    Bytes dict;
    dict << "/Length1 ";
    dict.Int(length);
    out.Stream(file, dict.view(),
               reinterpret_cast<const std::uint8_t*>(data), length);
  }
  hb_blob_destroy(blob);
  hb_face_destroy(subset);

  Bytes cmap;
  cmap << "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
          "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
          "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
          "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
  std::vector<const Glyph*> mapped;
  for (const Glyph* g : used) {
    // Codes are two bytes wide, so an id above FFFF cannot be listed. Glyphs that were never
    // mapped are left out too.
    if (!g->text.empty() && g->id <= 0xFFFF) mapped.push_back(g);
  }
  // At most 100 entries per block, as CMap readers require.
  for (std::size_t i = 0; i < mapped.size(); i += 100) {
    // The last block takes the remainder: 250 glyphs make blocks of 100, 100 and 50.
    const std::size_t n = std::min<std::size_t>(100, mapped.size() - i);
    cmap.Int(static_cast<long long>(n)) << " beginbfchar\n";
    for (std::size_t k = i; k < i + n; ++k) {
      cmap << '<';
      cmap.Hex4(mapped[k]->id) << "><";
      const std::string& s = mapped[k]->text;
      // A cluster of several characters becomes one hex string; NextCodepoint moves p forward.
      for (std::size_t p = 0; p < s.size();) Utf16Hex(cmap, NextCodepoint(s, p));
      cmap << ">\n";
    }
    cmap << "endbfchar\n";
  }
  cmap << "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
  out.Stream(toUnicode, "", cmap);
}

}  // namespace virelo::render::pdf
