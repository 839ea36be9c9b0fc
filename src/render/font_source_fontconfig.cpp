// Font files through fontconfig: the family names definitions use (ARIAL,
// COURIER NEW, TIMES NEW ROMAN) find their metric-compatible faces.
#include <fontconfig/fontconfig.h>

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
    if (needs) FcPatternAddCharSet(pattern, FC_CHARSET, needs);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<FontFile> file;
    FcChar8* path = nullptr;
    FcCharSet* has = nullptr;
    const bool covers = !needs || (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
                                   FcCharSetIsSubset(needs, has));
    if (covers && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file.emplace();
      file->path = reinterpret_cast<const char*>(path);
      int index = 0;
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      file->index = static_cast<unsigned>(index);
      // The match reports the style asked for; where the face lacks it, the
      // configuration asks for emboldening or a slanting matrix instead.
      FcBool embolden = FcFalse;
      FcMatrix* matrix = nullptr;
      file->syntheticBold = request.bold && FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch &&
                            embolden;
      file->syntheticItalic = request.italic && FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch &&
                              matrix->xy != 0;
    }
    FcPatternDestroy(match);
    return file;
  }

  FcConfig* config_ = nullptr;
};

}  // namespace

std::unique_ptr<FontSource> SystemFontSource() { return std::make_unique<FontconfigSource>(); }

}  // namespace virelo::render
