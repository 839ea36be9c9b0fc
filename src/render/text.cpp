#include "render/text.h"

#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/errors.h"
#include "render/font_source.h"
#include "texts/texts.h"

namespace virelo::render {
namespace {

// Standard ligatures are left out: report text is set letter by letter, and
// the cached path, which knows no ligatures, must agree with full shaping.
constexpr hb_feature_t kFeatures[] = {
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};
constexpr unsigned kFeatureCount = sizeof kFeatures / sizeof kFeatures[0];

// Characters whose glyph and advance do not depend on their neighbours
// (other than by pair kerning) in the scripts reports are written in.
bool Simple(std::uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;  // controls
  if (cp == 0xAD) return false;                              // soft hyphen: invisible
  if (cp >= 0x0300 && cp <= 0x036F) return false;            // combining marks
  return cp < 0x0590;                                        // Hebrew and the scripts after it shape in full
}

bool Control(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

std::int32_t Be16(hb_blob_t* blob, unsigned at) {
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  if (at + 2 > length) return 0;
  return static_cast<std::int16_t>((static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]));
}

std::uint32_t Be32(hb_blob_t* blob, unsigned at) {
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  if (at + 4 > length) return 0;
  std::uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
  return v;
}

std::string NameOf(hb_face_t* face, hb_ot_name_id_t id) {
  unsigned length = 0;
  length = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &length, nullptr);
  if (length == 0) return {};
  std::string name(length + 1, '\0');
  unsigned size = length + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, name.data());
  name.resize(size);
  return name;
}

struct CachedGlyph {
  std::uint32_t glyph = 0;  // 0: not in the face
  std::int32_t advance = 0; // font units
  bool known = false;
  bool cached = false;      // simple, and in the face: the cached path may take it
};

// Pair kerning in font units; kUnknown until asked, kComplex when the pair
// does more than move the second glyph (the line is then shaped in full).
constexpr std::int32_t kUnknown = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kComplex = kUnknown + 1;

struct FaceEntry {
  FaceInfo info;
  hb_font_t* font = nullptr;  // unscaled: positions come in font units
  unsigned glyphCount = 0;    // a character map may name glyphs past it: those are .notdef
  std::array<CachedGlyph, 256> latin{};
  std::unordered_map<std::uint32_t, CachedGlyph> others;
  std::vector<std::int32_t> latinKerning;  // 256 × 256, filled on demand
  std::unordered_map<std::uint64_t, std::int32_t> otherKerning;

  ~FaceEntry() {
    if (font) hb_font_destroy(font);
    if (info.face) hb_face_destroy(info.face);
  }
};

struct SizedFont {
  FontRequest request;
  FaceId face = 0;
  double scale = 0;  // points per font unit of the face
  FontMetrics metrics;
  // Characters the face lacks, shared by every size of the same family and
  // style: the font source's answer does not depend on the size.
  std::unordered_map<std::uint32_t, FaceId>* fallback = nullptr;
  // Lines that needed full shaping, by text: amounts and codes repeat.
  std::unordered_map<std::string, TextRun> shaped;
};

constexpr std::size_t kShapedLines = 1024;  // then the memory starts over

constexpr FaceId kNoFace = std::numeric_limits<FaceId>::max();

}  // namespace

struct TextEngine::Impl {
  Shaping shaping;
  std::unique_ptr<FontSource> source;
  std::vector<std::unique_ptr<FaceEntry>> faces;
  std::map<std::tuple<std::string, unsigned, bool, bool, int, bool>, FaceId> faceByFile;
  std::vector<SizedFont> fonts;
  std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<std::unordered_map<std::uint32_t, FaceId>>>
      fallbackByStyle;
  hb_buffer_t* buffer = hb_buffer_create();
  hb_language_t language = hb_language_from_string("es", -1);  // fixed, never the process's locale

  ~Impl() { hb_buffer_destroy(buffer); }

  FaceId LoadFace(const FontFile& file);
  // Shapes what the buffer holds with the face, in the engine's fixed
  // language; the direction is guessed from the script unless it was set.
  void Shape(FaceEntry& face) {
    hb_buffer_set_language(buffer, language);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.font, buffer, kFeatures, kFeatureCount);
  }
  const CachedGlyph& GlyphOf(FaceEntry& face, std::uint32_t cp);
  std::int32_t Kerning(FaceEntry& face, std::uint32_t a, std::uint32_t b);
  bool ShapeCached(const SizedFont& font, std::string_view utf8, TextRun* run, double* width);
  void ShapeFull(SizedFont& font, std::string_view utf8, TextRun& run);
  FaceId FaceFor(SizedFont& font, std::uint32_t cp);
};

FaceId TextEngine::Impl::LoadFace(const FontFile& file) {
  // A face drawn with a synthetic style is a face of its own: the plain
  // face of the same file stays plain.
  const std::string where = file.path.empty() ? file.systemName : file.path;
  const auto key = std::make_tuple(where, file.index, file.syntheticBold, file.syntheticItalic, file.systemWeight,
                                   file.systemItalic);
  if (auto it = faceByFile.find(key); it != faceByFile.end()) return it->second;
  hb_blob_t* blob = nullptr;
  if (file.path.empty() && file.data) {
    // The blob keeps the bytes alive through its own reference.
    auto* bytes = new std::shared_ptr<const std::string>(file.data);
    blob = hb_blob_create_or_fail(file.data->data(), static_cast<unsigned>(file.data->size()),
                                  HB_MEMORY_MODE_READONLY, bytes,
                                  [](void* p) { delete static_cast<std::shared_ptr<const std::string>*>(p); });
    if (!blob) delete bytes;
  } else {
    blob = hb_blob_create_from_file_or_fail(file.path.c_str());
  }
  if (!blob) throw platform::PlatformError(texts::CannotReadFontFile(where));
  hb_face_t* hbFace = hb_face_create(blob, file.index);
  hb_blob_destroy(blob);
  if (hb_face_get_glyph_count(hbFace) == 0) {
    hb_face_destroy(hbFace);
    throw platform::PlatformError(texts::NoUsableFace(where));
  }
  auto entry = std::make_unique<FaceEntry>();
  FaceInfo& info = entry->info;
  info.path = file.path;
  info.index = file.index;
  info.face = hbFace;
  entry->glyphCount = hb_face_get_glyph_count(hbFace);
  info.syntheticBold = file.syntheticBold;
  info.syntheticItalic = file.syntheticItalic;
  info.systemName = file.systemName;
  info.systemWeight = file.systemWeight;
  info.systemItalic = file.systemItalic;
  info.family = NameOf(hbFace, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
  if (info.family.empty()) info.family = NameOf(hbFace, HB_OT_NAME_ID_FONT_FAMILY);
  info.style = NameOf(hbFace, HB_OT_NAME_ID_FONT_SUBFAMILY);
  info.postscriptName = NameOf(hbFace, HB_OT_NAME_ID_POSTSCRIPT_NAME);
  info.unitsPerEm = hb_face_get_upem(hbFace);

  entry->font = hb_font_create(hbFace);
  hb_font_t* font = entry->font;
  for (std::uint32_t cp = 0; cp < 256; ++cp) GlyphOf(*entry, cp);  // the cached path reads them unchecked
  entry->latinKerning.assign(256 * 256, kUnknown);
  hb_position_t v = 0;
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v)) info.ascender = v;
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v)) info.descender = v;
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &v)) info.capHeight = v;
  if (info.capHeight == 0) info.capHeight = info.ascender;
  hb_blob_t* head = hb_face_reference_table(hbFace, HB_TAG('h', 'e', 'a', 'd'));
  info.xMin = Be16(head, 36), info.yMin = Be16(head, 38), info.xMax = Be16(head, 40), info.yMax = Be16(head, 42);
  hb_blob_destroy(head);
  hb_blob_t* post = hb_face_reference_table(hbFace, HB_TAG('p', 'o', 's', 't'));
  info.italicAngle = static_cast<std::int32_t>(Be32(post, 4)) / 65536.0;
  info.fixedPitch = Be32(post, 12) != 0;
  hb_blob_destroy(post);
  hb_blob_t* os2 = hb_face_reference_table(hbFace, HB_TAG('O', 'S', '/', '2'));
  const int familyClass = (Be16(os2, 30) >> 8) & 0xFF;
  info.serif = (familyClass >= 1 && familyClass <= 7) || familyClass == 10;
  hb_blob_destroy(os2);

  faces.push_back(std::move(entry));
  const auto id = static_cast<FaceId>(faces.size() - 1);
  faceByFile.emplace(key, id);
  return id;
}

const CachedGlyph& TextEngine::Impl::GlyphOf(FaceEntry& face, std::uint32_t cp) {
  CachedGlyph& g = cp < 256 ? face.latin[cp] : face.others[cp];
  if (!g.known) {
    g.known = true;
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(face.font, cp, &glyph) && glyph != 0 && glyph < face.glyphCount) {
      g.glyph = glyph;
      g.advance = hb_font_get_glyph_h_advance(face.font, glyph);
      g.cached = Simple(cp);
    }
  }
  return g;
}

// What HarfBuzz does to the pair on its own, found once per pair and face.
std::int32_t TextEngine::Impl::Kerning(FaceEntry& face, std::uint32_t a, std::uint32_t b) {
  std::int32_t* slot;
  if (a < 256 && b < 256) {
    slot = &face.latinKerning[a * 256 + b];
  } else {
    auto [it, added] = face.otherKerning.try_emplace((std::uint64_t{a} << 32) | b, kUnknown);
    slot = &it->second;
  }
  if (*slot != kUnknown) return *slot;
  const CachedGlyph& ga = GlyphOf(face, a);
  const CachedGlyph& gb = GlyphOf(face, b);
  const std::uint32_t pair[] = {a, b};
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf32(buffer, pair, 2, 0, 2);
  Shape(face);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  std::int32_t kerning = kComplex;
  if (count == 2 && info[0].codepoint == ga.glyph && info[1].codepoint == gb.glyph && pos[0].x_offset == 0 &&
      pos[0].y_offset == 0 && pos[1].x_offset == 0 && pos[1].y_offset == 0 && pos[1].x_advance == gb.advance) {
    kerning = pos[0].x_advance - ga.advance;
  }
  return *slot = kerning;
}

// The cached path: false when the text needs full shaping. Positions are
// summed in font units, as full shaping sums them, and scaled once.
bool TextEngine::Impl::ShapeCached(const SizedFont& font, std::string_view utf8, TextRun* run, double* width) {
  FaceEntry& face = *faces[font.face];
  const double scale = font.scale;
  std::vector<Glyph>* out = run ? &run->glyphs : nullptr;
  if (out) out->reserve(utf8.size());  // at least one byte a glyph
  std::int64_t pen = 0;
  std::uint32_t previous = 0;
  std::int32_t previousAdvance = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const auto byte = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    if (byte < 0x80) {
      cp = byte, ++i;
    } else {
      cp = NextCodepoint(utf8, i);
    }
    const CachedGlyph& g = cp < 256 ? face.latin[cp] : GlyphOf(face, cp);
    if (!g.cached) return false;
    if (start > 0) {
      std::int32_t kerning = (previous | cp) < 256 ? face.latinKerning[previous * 256 + cp] : kUnknown;
      if (kerning == kUnknown) kerning = Kerning(face, previous, cp);
      if (kerning == kComplex) return false;
      if (kerning != 0) {
        pen += kerning;
        if (out) out->back().advance = static_cast<float>((previousAdvance + kerning) * scale);
      }
    }
    if (out) {
      out->push_back({g.glyph, static_cast<std::uint32_t>(start), static_cast<double>(pen) * scale, 0,
                      static_cast<float>(g.advance * scale)});
    }
    pen += g.advance;
    previous = cp;
    previousAdvance = g.advance;
  }
  *width = static_cast<double>(pen) * scale;
  return true;
}

// The face for a character: the font's own when it has the glyph, else the
// first the font source finds that has it, else the font's own (.notdef).
FaceId TextEngine::Impl::FaceFor(SizedFont& font, std::uint32_t cp) {
  if (GlyphOf(*faces[font.face], cp).glyph != 0) return font.face;
  auto [it, added] = font.fallback->try_emplace(cp, kNoFace);
  if (added) {
    if (std::optional<FontFile> file = source->Covering(font.request, cp)) {
      const FaceId id = LoadFace(*file);
      if (GlyphOf(*faces[id], cp).glyph != 0) it->second = id;
    }
  }
  return it->second == kNoFace ? font.face : it->second;
}

namespace {

// Embedding levels of one line, from the Unicode bidirectional algorithm
// with the direction taken from the line's first strong character. Empty
// when nothing in the line runs right to left, which keeps the common case
// free of it.
std::vector<FriBidiLevel> BidiLevels(const std::vector<FriBidiChar>& chars) {
  std::vector<FriBidiCharType> types(chars.size());
  fribidi_get_bidi_types(chars.data(), static_cast<FriBidiStrIndex>(chars.size()), types.data());
  bool rtl = false;
  for (const FriBidiCharType t : types) rtl = rtl || FRIBIDI_IS_RTL(t) || t == FRIBIDI_TYPE_AN;
  if (!rtl) return {};
  std::vector<FriBidiBracketType> brackets(chars.size());
  fribidi_get_bracket_types(chars.data(), static_cast<FriBidiStrIndex>(chars.size()), types.data(),
                            brackets.data());
  std::vector<FriBidiLevel> levels(chars.size(), 0);
  FriBidiParType base = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(chars.size()),
                                          &base, levels.data()) == 0) {
    return {};
  }
  // Spaces and format characters that end the line take the line's own
  // level, so they stay at its end.
  const FriBidiLevel baseLevel = FRIBIDI_DIR_TO_LEVEL(base);
  for (std::size_t i = chars.size(); i-- > 0 && (FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[i]) || FRIBIDI_IS_ISOLATE(types[i]));) {
    levels[i] = baseLevel;
  }
  return levels;
}

}  // namespace

void TextEngine::Impl::ShapeFull(SizedFont& font, std::string_view utf8, TextRun& run) {
  // Spans of one face and one embedding level, in logical order; marks and
  // controls stay with the character before them.
  struct Segment {
    std::size_t begin, end;
    FaceId face;
    FriBidiLevel level;
  };
  std::vector<FriBidiChar> chars;
  std::vector<std::size_t> starts;  // byte offset of every character
  for (std::size_t i = 0; i < utf8.size();) {
    starts.push_back(i);
    chars.push_back(NextCodepoint(utf8, i));
  }
  const std::vector<FriBidiLevel> levels = BidiLevels(chars);
  std::vector<Segment> segments;
  for (std::size_t c = 0; c < chars.size(); ++c) {
    const std::size_t start = starts[c], i = c + 1 < chars.size() ? starts[c + 1] : utf8.size();
    const std::uint32_t cp = chars[c];
    const FriBidiLevel level = levels.empty() ? 0 : levels[c];
    const hb_unicode_general_category_t category = hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
    const bool attaches = category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                          category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
                          category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || cp == 0x200D || cp == 0xFE0F;
    if (!segments.empty() && (attaches || Control(cp))) {
      segments.back().end = i;
      continue;
    }
    const FaceId face = FaceFor(font, cp);
    if (!segments.empty() && segments.back().face == face && segments.back().level == level) {
      segments.back().end = i;
    } else {
      segments.push_back({start, i, face, level});
    }
  }
  if (!levels.empty()) {
    // Visual order: from the highest level down to the lowest odd one, every
    // stretch of segments at that level or above is reversed; HarfBuzz turns
    // each right-to-left segment round itself.
    FriBidiLevel highest = 0, lowestOdd = 127;
    for (const Segment& s : segments) {
      highest = std::max(highest, s.level);
      if (s.level & 1) lowestOdd = std::min(lowestOdd, s.level);
    }
    for (FriBidiLevel level = highest; level >= lowestOdd; --level) {
      for (std::size_t k = 0; k < segments.size();) {
        if (segments[k].level < level) {
          ++k;
          continue;
        }
        std::size_t end = k;
        while (end < segments.size() && segments[end].level >= level) ++end;
        std::reverse(segments.begin() + static_cast<std::ptrdiff_t>(k), segments.begin() + static_cast<std::ptrdiff_t>(end));
        k = end;
      }
    }
  }

  double penPt = 0;
  for (const Segment& segment : segments) {
    FaceEntry& face = *faces[segment.face];
    const double scale = font.request.size / face.info.unitsPerEm;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), static_cast<unsigned>(segment.begin),
                       static_cast<int>(segment.end - segment.begin));
    if (!levels.empty()) hb_buffer_set_direction(buffer, (segment.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    Shape(face);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    const auto first = static_cast<std::uint32_t>(run.glyphs.size());
    std::int64_t pen = 0;
    const CachedGlyph& space = GlyphOf(face, ' ');
    for (unsigned k = 0; k < count; ++k) {
      std::uint32_t glyph = info[k].codepoint;
      std::int32_t advance = pos[k].x_advance;
      std::size_t at = info[k].cluster;
      if (glyph >= face.glyphCount) glyph = 0, advance = hb_font_get_glyph_h_advance(face.font, 0);
      // A control character the face has no glyph for prints as a space.
      if (glyph == 0 && Control(NextCodepoint(utf8, at))) glyph = space.glyph, advance = space.advance;
      run.glyphs.push_back({glyph, info[k].cluster, penPt + static_cast<double>(pen + pos[k].x_offset) * scale,
                            static_cast<float>(-pos[k].y_offset * scale), static_cast<float>(advance * scale)});
      pen += advance;
    }
    penPt += static_cast<double>(pen) * scale;
    if (run.glyphs.size() > first) {
      run.spans.push_back({segment.face, first, static_cast<std::uint32_t>(run.glyphs.size())});
    }
  }
  run.width = penPt;
}

TextEngine::TextEngine(Shaping shaping) : TextEngine(SystemFontSource(), shaping) {}

TextEngine::TextEngine(std::unique_ptr<FontSource> source, Shaping shaping) : impl_(std::make_unique<Impl>()) {
  impl_->shaping = shaping;
  impl_->source = std::move(source);
}

TextEngine::~TextEngine() = default;

FontId TextEngine::Font(const FontRequest& request) {
  for (std::size_t i = 0; i < impl_->fonts.size(); ++i) {
    if (impl_->fonts[i].request == request) return static_cast<FontId>(i);
  }
  const std::optional<FontFile> file = impl_->source->Match(request);
  if (!file) throw platform::PlatformError(texts::NoFontFor(request.family));
  SizedFont font;
  font.request = request;
  font.face = impl_->LoadFace(*file);
  FaceEntry& face = *impl_->faces[font.face];
  font.scale = request.size / face.info.unitsPerEm;
  auto& fallback = impl_->fallbackByStyle[std::make_tuple(request.family, request.bold, request.italic)];
  if (!fallback) fallback = std::make_unique<std::unordered_map<std::uint32_t, FaceId>>();
  font.fallback = fallback.get();
  hb_font_extents_t extents{};
  hb_font_get_h_extents(face.font, &extents);
  font.metrics.ascent = extents.ascender * font.scale;
  font.metrics.descent = -extents.descender * font.scale;
  impl_->fonts.push_back(std::move(font));
  return static_cast<FontId>(impl_->fonts.size() - 1);
}

const FontMetrics& TextEngine::Metrics(FontId font) const { return impl_->fonts.at(font).metrics; }

double TextEngine::Size(FontId font) const { return impl_->fonts.at(font).request.size; }

std::string TextEngine::FaceName(FontId font) const { return Face(impl_->fonts.at(font).face).family; }

const FaceInfo& TextEngine::Face(FaceId face) const { return impl_->faces.at(face)->info; }

std::size_t TextEngine::FaceCount() const { return impl_->faces.size(); }

TextRun TextEngine::ShapeLine(FontId font, std::string_view utf8) {
  SizedFont& sized = impl_->fonts.at(font);
  TextRun run;
  run.font = font;
  run.size = sized.request.size;
  run.utf8.assign(utf8);
  run.glyphs.reserve(utf8.size());
  if (impl_->shaping == Shaping::Cached && impl_->ShapeCached(sized, utf8, &run, &run.width)) {
    if (!run.glyphs.empty()) run.spans.push_back({sized.face, 0, static_cast<std::uint32_t>(run.glyphs.size())});
    return run;
  }
  run.glyphs.clear();
  if (impl_->shaping == Shaping::Cached) {
    std::string key(utf8);
    if (auto it = sized.shaped.find(key); it != sized.shaped.end()) return it->second;
    impl_->ShapeFull(sized, utf8, run);
    if (sized.shaped.size() >= kShapedLines) sized.shaped.clear();
    sized.shaped.emplace(std::move(key), run);
    return run;
  }
  impl_->ShapeFull(sized, utf8, run);
  return run;
}

double TextEngine::Width(FontId font, std::string_view utf8) {
  const SizedFont& sized = impl_->fonts.at(font);
  double width = 0;
  if (impl_->shaping == Shaping::Cached && impl_->ShapeCached(sized, utf8, nullptr, &width)) return width;
  return ShapeLine(font, utf8).width;
}

std::vector<TextRun> TextEngine::Wrap(FontId font, std::string_view utf8, double width) {
  return Wrap(ShapeLine(font, utf8), width);
}

std::vector<TextRun> TextEngine::Wrap(const TextRun& whole, double width) {
  std::vector<TextRun> lines;
  // Widths of every prefix, by byte, from one shaping of the whole text; a
  // candidate line is then shaped alone, and that run is what is drawn.
  const FontId font = whole.font;
  const std::string_view utf8 = whole.utf8;
  if (width <= 0 || whole.width <= width) {
    std::size_t end = utf8.size();
    while (end > 0 && utf8[end - 1] == ' ') --end;
    lines.push_back(end == utf8.size() ? whole : ShapeLine(font, utf8.substr(0, end)));
    return lines;
  }
  std::vector<double> before(utf8.size() + 1, 0);  // pen position where byte i starts
  {
    std::vector<double> advance(utf8.size() + 1, 0);
    for (const Glyph& g : whole.glyphs) advance[g.cluster] += g.advance;
    double pen = 0;
    for (std::size_t i = 0; i <= utf8.size(); ++i) {
      before[i] = pen;
      pen += advance[i];
    }
  }
  // Where the word at each byte ends, so a long word is scanned once, not once per line.
  std::vector<std::size_t> wordEnd(utf8.size() + 1, utf8.size());
  for (std::size_t i = utf8.size(); i-- > 0;) wordEnd[i] = utf8[i] == ' ' ? i : wordEnd[i + 1];
  const auto approx = [&](std::size_t a, std::size_t b) { return before[b] - before[a]; };
  const auto fits = [&](double w) { return w <= width + 1e-9; };
  const auto skipSpaces = [&](std::size_t i) {
    while (i < utf8.size() && utf8[i] == ' ') ++i;
    return i;
  };
  const auto line = [&](std::size_t a, std::size_t b) { return ShapeLine(font, utf8.substr(a, b - a)); };

  std::size_t start = 0;
  while (start < utf8.size()) {
    // The ends of the words that fit after start, by the whole text's widths.
    std::vector<std::size_t> ends;
    for (std::size_t i = start;;) {
      const std::size_t word = skipSpaces(i);
      if (word == utf8.size()) break;
      const std::size_t end = wordEnd[word];
      if (!fits(approx(start, end))) break;
      ends.push_back(end);
      i = end;
    }
    // Kerning across the break is gone once the line stands alone, so the
    // line itself is measured; the run that fits is the one drawn.
    TextRun run;
    std::size_t end = start;
    while (!ends.empty()) {
      run = line(start, ends.back());
      if (fits(run.width)) {
        end = ends.back();
        break;
      }
      ends.pop_back();
    }
    if (end == start) {
      // A word wider than the line on its own: cut where it stops fitting,
      // keeping at least one character so the text always advances.
      std::size_t cut = start;
      NextCodepoint(utf8, cut);
      for (std::size_t j = cut; j < utf8.size() && utf8[j] != ' ';) {
        NextCodepoint(utf8, j);
        if (!fits(approx(start, j))) break;
        cut = j;
      }
      run = line(start, cut);
      while (!fits(run.width)) {
        std::size_t back = cut - 1;
        while (back > start && (static_cast<unsigned char>(utf8[back]) & 0xC0) == 0x80) --back;
        if (back == start) break;
        cut = back;
        run = line(start, cut);
      }
      end = cut;
    }
    lines.push_back(std::move(run));
    start = skipSpaces(end);
  }
  if (lines.empty()) lines.push_back(ShapeLine(font, {}));
  return lines;
}

}  // namespace virelo::render
