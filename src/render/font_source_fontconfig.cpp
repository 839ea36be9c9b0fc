// Font files through fontconfig: the family names definitions use (ARIAL,
// COURIER NEW, TIMES NEW ROMAN) find their metric-compatible faces.
#include <fontconfig/fontconfig.h>

#include <string_view>

#include "render/font_source.h"

namespace virelo::render {
namespace {

class FontconfigSource : public FontSource {
 public:
  FontconfigSource() = default;
  ~FontconfigSource() override {
    if (config_) FcConfigDestroy(config_);
  }
  FontconfigSource(const FontconfigSource&) = delete;
  FontconfigSource& operator=(const FontconfigSource&) = delete;

  std::optional<FontFile> Match(const FontRequest& request) override { return Find(request, nullptr); }

  std::optional<FontFile> Covering(const FontRequest& request, std::uint32_t codepoint) override {
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, codepoint);
    std::optional<FontFile> found = Find(request, set);
    FcCharSetDestroy(set);
    return found;
  }

 private:
  std::optional<FontFile> Find(const FontRequest& request, FcCharSet* needs) {
    // The process's configuration, loaded on the first request (a report
    // without text never pays for it) and shared with every engine.
    if (!config_) config_ = FcConfigReference(nullptr);
    if (!config_) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    const std::string family = request.family.empty() ? "sans-serif" : request.family;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Colour weighs above coverage: among faces in black, the best match is
    // one that has the character if any has.
    FcPatternAddBool(pattern, FC_COLOR, FcFalse);
    if (needs) FcPatternAddCharSet(pattern, FC_CHARSET, needs);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    std::optional<FontFile> file;
    if (FcPattern* match = FcFontMatch(config_, pattern, &result)) {
      // A best match without the character means no face has it.
      if (Covers(match, needs)) {
        file = Take(request, match);
        if (!file) file = NextUsable(request, pattern, needs);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
  }

  static bool Covers(FcPattern* font, FcCharSet* needs) {
    FcCharSet* has = nullptr;
    return !needs || (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetIsSubset(needs, has));
  }

  // The best match was a face the text engine and the PDF writer cannot
  // read (Type 1, bitmaps only): the first of the rest in match order that
  // they can.
  std::optional<FontFile> NextUsable(const FontRequest& request, FcPattern* pattern, FcCharSet* needs) {
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
    if (!sorted) return std::nullopt;
    std::optional<FontFile> file;
    for (int i = 0; i < sorted->nfont && !file; ++i) {
      if (!Covers(sorted->fonts[i], needs)) continue;
      FcPattern* font = FcFontRenderPrepare(config_, pattern, sorted->fonts[i]);
      if (!font) continue;
      file = Take(request, font);
      FcPatternDestroy(font);
    }
    FcFontSetDestroy(sorted);
    return file;
  }

  // The face of a match, when it has outlines HarfBuzz reads: TrueType or
  // CFF in an OpenType file.
  static std::optional<FontFile> Take(const FontRequest& request, FcPattern* match) {
    FcChar8* format = nullptr;
    FcBool outline = FcFalse;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        (std::string_view(reinterpret_cast<const char*>(format)) != "TrueType" &&
         std::string_view(reinterpret_cast<const char*>(format)) != "CFF") ||
        FcPatternGetBool(match, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
        FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch) {
      return std::nullopt;
    }
    FontFile file;
    file.path = reinterpret_cast<const char*>(path);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    file.index = static_cast<unsigned>(index);
    // The match reports the style asked for; where the face lacks it, the
    // configuration asks for emboldening or a slanting matrix instead.
    FcBool embolden = FcFalse;
    FcMatrix* matrix = nullptr;
    file.syntheticBold =
        request.bold && FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden;
    file.syntheticItalic =
        request.italic && FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix->xy != 0;
    return file;
  }

  FcConfig* config_ = nullptr;
};

}  // namespace

std::unique_ptr<FontSource> SystemFontSource() { return std::make_unique<FontconfigSource>(); }

}  // namespace virelo::render
