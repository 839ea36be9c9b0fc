// The font source GDI stands behind: which face the mapper gives for a
// request, when the style is synthesised, and the face found for a
// character the first one lacks. The wine prefix maps Arial to Liberation Sans.
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <cctype>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "render/font_source.h"

namespace virelo::render {
namespace {

// The face's own names, from the bytes the text engine reads.
struct Names {
  std::string family, style;
  bool has(std::uint32_t codepoint) const { return covers.count(codepoint) != 0; }
  std::set<std::uint32_t> covers;
};

std::string Name(hb_face_t* face, hb_ot_name_id_t id) {
  char text[128] = {};
  unsigned size = sizeof text;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, text);
  return text;
}

Names Read(const FontFile& file, std::initializer_list<std::uint32_t> probe = {}) {
  hb_blob_t* blob = hb_blob_create(file.data->data(), static_cast<unsigned>(file.data->size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, file.index);
  Names names{Name(face, HB_OT_NAME_ID_FONT_FAMILY), Name(face, HB_OT_NAME_ID_FONT_SUBFAMILY), {}};
  hb_font_t* font = hb_font_create(face);
  for (std::uint32_t cp : probe) {
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(font, cp, &glyph)) names.covers.insert(cp);
  }
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return names;
}

struct MatchCase {
  const char* family;
  bool bold, italic;
  const char* faceFamily;
  const char* faceStyle;
  bool syntheticBold, syntheticItalic;
};

class GdiMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(GdiMatch, GivesTheFaceAndSaysWhatGdiSynthesises) {
  const MatchCase& c = GetParam();
  auto source = SystemFontSource();
  const std::optional<FontFile> file = source->Match({c.family, 10, c.bold, c.italic});
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->data && !file->data->empty());
  EXPECT_TRUE(file->path.empty());
  const Names names = Read(*file);
  EXPECT_EQ(names.family, c.faceFamily);
  EXPECT_EQ(names.style, c.faceStyle);
  EXPECT_EQ(file->syntheticBold, c.syntheticBold);
  EXPECT_EQ(file->syntheticItalic, c.syntheticItalic);
  // The canvas selects the same face again with these.
  EXPECT_FALSE(file->systemName.empty());
  EXPECT_EQ(file->systemWeight, c.bold ? 700 : 400);
  EXPECT_EQ(file->systemItalic, c.italic);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, GdiMatch,
    testing::Values(
        MatchCase{"ARIAL", false, false, "Liberation Sans", "Regular", false, false},  // any letter case
        MatchCase{"Arial", true, false, "Liberation Sans", "Bold", false, false},      // the family's own bold
        MatchCase{"Arial", true, true, "Liberation Sans", "Bold Italic", false, false},
        MatchCase{"Times New Roman", false, true, "Liberation Serif", "Italic", false, false},
        MatchCase{"COURIER NEW", false, false, "Liberation Mono", "Regular", false, false},
        MatchCase{"No Such Family", false, false, "Liberation Sans", "Regular", false, false},  // the sans face
        MatchCase{"", true, false, "Liberation Sans", "Bold", false, false},
        // One light upright face: GDI emboldens and slants it.
        MatchCase{"DejaVu Sans Light", true, false, "DejaVu Sans Light", "ExtraLight", true, false},
        MatchCase{"DejaVu Sans Light", false, true, "DejaVu Sans Light", "ExtraLight", false, true}),
    [](const testing::TestParamInfo<MatchCase>& info) {
      std::string name = std::to_string(info.index) + "_";
      for (const char* c = info.param.family; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name + (info.param.bold ? "_bold" : "") + (info.param.italic ? "_italic" : "");
    });

TEST(GdiSource, ReadsAFilesBytesOnce) {
  auto source = SystemFontSource();
  const auto regular = source->Match({"Arial", 10, false, false});
  const auto again = source->Match({"ARIAL", 12, false, false});
  const auto light = source->Match({"DejaVu Sans Light", 10, false, false});
  const auto emboldened = source->Match({"DejaVu Sans Light", 10, true, false});
  ASSERT_TRUE(regular && again && light && emboldened);
  EXPECT_EQ(regular->data, again->data);
  EXPECT_EQ(light->data, emboldened->data);
  EXPECT_NE(regular->data, light->data);
}

TEST(GdiSource, CoveringFindsAFaceWithTheCharacter) {
  auto source = SystemFontSource();
  const FontRequest arial{"Arial", 10, false, false};
  ASSERT_FALSE(Read(*source->Match(arial), {0x4E2D}).has(0x4E2D));  // 中: not in the first face
  for (const std::uint32_t cp : {0x4E2Du, 0x2211u /* ∑ */}) {
    const std::optional<FontFile> file = source->Covering(arial, cp);
    ASSERT_TRUE(file) << cp;
    EXPECT_TRUE(Read(*file, {cp}).has(cp)) << cp;
  }
  // A private-use character of the last plane no face maps.
  EXPECT_FALSE(source->Covering(arial, 0x10FFFD));
}

}  // namespace
}  // namespace virelo::render
