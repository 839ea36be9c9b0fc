// The font source GDI stands behind: which face the mapper gives for a
// request, when the style is synthesised, and the face found for a
// character the first one lacks. The wine prefix maps Arial to Liberation Sans.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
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
  // True only for a codepoint that was handed to Read as a probe and has a glyph. One that was
  // never probed gives false as well, so a test must probe what it asks about.
  bool has(std::uint32_t codepoint) const { return covers.count(codepoint) != 0; }
  std::set<std::uint32_t> covers;
};

// The result is cut to 127 bytes and a NUL; a face without the name gives an empty string.
// HarfBuzz takes the invalid language to mean English.
std::string Name(hb_face_t* face, hb_ot_name_id_t id) {
  char text[128] = {};
  unsigned size = sizeof text;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, text);
  return text;
}

// Parses the bytes the source returned, so a test compares the face itself and not what the source
// says about it. The blob borrows file.data without copying it, so the file must outlive the call;
// the names are copied out before the HarfBuzz objects are released.
Names Read(const FontFile& file, std::initializer_list<std::uint32_t> probe = {}) {
  hb_blob_t* blob = hb_blob_create(file.data->data(), static_cast<unsigned>(file.data->size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // The index picks the face inside a collection; with index 0 on a two-face file, the second face
  // would go unread.
  hb_face_t* face = hb_face_create(blob, file.index);
  Names names{Name(face, HB_OT_NAME_ID_FONT_FAMILY), Name(face, HB_OT_NAME_ID_FONT_SUBFAMILY), {}};
  hb_font_t* font = hb_font_create(face);
  for (std::uint32_t cp : probe) {
    hb_codepoint_t glyph = 0;
    // The lookup fails when the face's character map has no entry, so a missing-glyph box does not
    // count as coverage.
    if (hb_font_get_nominal_glyph(font, cp, &glyph)) names.covers.insert(cp);
  }
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return names;
}

// The first three fields are the request; the rest is what the answer must show.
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
  // Synthesis does not alter the font's bytes: DejaVu Sans Light asked for in bold still reads as
  // ExtraLight here, and only the flag tells the difference.
  const Names names = Read(*file);
  EXPECT_EQ(names.family, c.faceFamily);
  EXPECT_EQ(names.style, c.faceStyle);
  EXPECT_EQ(file->syntheticBold, c.syntheticBold);
  EXPECT_EQ(file->syntheticItalic, c.syntheticItalic);
  // The canvas selects the same face again with these.
  EXPECT_FALSE(file->systemName.empty());
  // The weight asked for, not the face's own: the light face requested in bold must carry 700, and
  // in regular 400.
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
      // GoogleTest wants unique names of letters, digits and underscores. The index keeps them
      // unique even for an empty family: the seventh case becomes 6__bold.
      std::string name = std::to_string(info.index) + "_";
      for (const char* c = info.param.family; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name + (info.param.bold ? "_bold" : "") + (info.param.italic ? "_italic" : "");
    });

TEST(GdiSource, ReadsAFilesBytesOnce) {
  auto source = SystemFontSource();
  const auto regular = source->Match({"Arial", 10, false, false});
  // Another letter case and another size must still lead to the same data.
  const auto again = source->Match({"ARIAL", 12, false, false});
  const auto light = source->Match({"DejaVu Sans Light", 10, false, false});
  // Emboldening is left to GDI, so this request shares the light face's data although its style
  // differs.
  const auto emboldened = source->Match({"DejaVu Sans Light", 10, true, false});
  ASSERT_TRUE(regular && again && light && emboldened);
  EXPECT_EQ(regular->data, again->data);
  EXPECT_EQ(light->data, emboldened->data);
  EXPECT_NE(regular->data, light->data);
}

TEST(GdiSource, CoveringFindsAFaceWithTheCharacter) {
  auto source = SystemFontSource();
  const FontRequest arial{"Arial", 10, false, false};
  // Checked first, because finding a covering face would prove nothing if Arial's own face had the
  // character.
  ASSERT_FALSE(Read(*source->Match(arial), {0x4E2D}).has(0x4E2D));  // 中: not in the first face
  // The second character is not shown to be absent from the Arial face, so for it the loop asks
  // only for some face that has it.
  for (const std::uint32_t cp : {0x4E2Du, 0x2211u /* ∑ */}) {
    const std::optional<FontFile> file = source->Covering(arial, cp);
    ASSERT_TRUE(file) << cp;
    EXPECT_TRUE(Read(*file, {cp}).has(cp)) << cp;
  }
  // A private-use character of the last plane no face maps.
  EXPECT_FALSE(source->Covering(arial, 0x10FFFD));
}

// A font collection written here: the faces of the files given, renamed
// into one family of their own so that only the collection holds it.
void Put16(std::string& b, std::size_t at, unsigned v) { b[at] = char(v >> 8), b[at + 1] = char(v); }
// Font files are big-endian, so the high half goes first: 0x00010000 becomes 00 01 00 00. The
// bytes are overwritten in place, so the string must already reach at + 4.
void Put32(std::string& b, std::size_t at, std::uint32_t v) { Put16(b, at, v >> 16), Put16(b, at + 2, v & 0xFFFF); }
unsigned Get16(const std::string& b, std::size_t at) {
  // Without the casts a byte of 0x80 or more could be sign-extended where char is signed, and
  // spoil the upper bits.
  return static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]);
}
std::uint32_t Get32(const std::string& b, std::size_t at) { return Get16(b, at) << 16 | Get16(b, at + 2); }

// A name table of Windows (UTF-16BE) names: family, style, full and PostScript name.
std::string NameTable(const std::string& family, const std::string& style) {
  // Paired by position with ids below. The identifiers ascend, which keeps the records in the
  // sorted order the name table requires.
  const std::string names[] = {family, style, family + " " + style, family + "-" + style};
  const unsigned ids[] = {1, 2, 4, 6};
  // A 6-byte header and four 12-byte records make 54 bytes; the strings start right after them.
  std::string table(6 + 12 * 4, '\0'), strings;
  Put16(table, 2, 4), Put16(table, 4, static_cast<unsigned>(table.size()));
  for (int i = 0; i < 4; ++i) {
    std::string utf16;
    // Each character gets a zero high byte, which is correct UTF-16BE for ASCII names only.
    for (char c : names[i]) utf16 += '\0', utf16 += (c == '-' && ids[i] != 6) ? ' ' : c;
    const std::size_t r = 6 + 12 * i;
    Put16(table, r, 3), Put16(table, r + 2, 1), Put16(table, r + 4, 0x409), Put16(table, r + 6, ids[i]);
    // Length and offset count bytes, and the offset runs from the start of the string area, so it
    // is taken before this name is appended. "Virelo Pair" takes 22 bytes, which puts the style at
    // offset 22.
    Put16(table, r + 8, static_cast<unsigned>(utf16.size())), Put16(table, r + 10, static_cast<unsigned>(strings.size()));
    strings += utf16;
  }
  return table + strings;
}

// Copies the tables of each file unchanged except for the name table, then lays out the collection
// header, the directories and the table data in that order. Each input must be a single font with
// its table directory at byte 0.
std::string Collection(const std::string& family, const std::vector<std::pair<std::string, std::string>>& faces) {
  struct Table { std::uint32_t tag; std::string data; };
  std::vector<std::vector<Table>> fonts;
  for (const auto& [path, style] : faces) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string b = read.str();
    std::vector<Table> tables;
    for (unsigned i = 0, n = Get16(b, 4); i < n; ++i) {
      const std::size_t r = 12 + 16 * i;
      const std::uint32_t tag = Get32(b, r);
      // In a record the offset is at byte 8 and the length at byte 12. The offset counts from the
      // start of the file, so it indexes b directly.
      tables.push_back({tag, tag == HB_TAG('n', 'a', 'm', 'e') ? NameTable(family, style)
                                                                : b.substr(Get32(b, r + 8), Get32(b, r + 12))});
    }
    fonts.push_back(std::move(tables));
  }
  // Twelve bytes of header and one 4-byte offset per face: with two faces the first directory
  // starts at byte 20.
  std::string out(12 + 4 * fonts.size(), '\0');
  Put32(out, 0, HB_TAG('t', 't', 'c', 'f')), Put32(out, 4, 0x00010000), Put32(out, 8, static_cast<std::uint32_t>(fonts.size()));
  std::vector<std::size_t> directories;
  // Space for the directories is reserved before any table data is appended; their records are
  // filled in by the second pass, when the data offsets are known.
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    Put32(out, 12 + 4 * f, static_cast<std::uint32_t>(out.size()));
    directories.push_back(out.size());
    std::string directory(12 + 16 * fonts[f].size(), '\0');
    Put32(directory, 0, 0x00010000), Put16(directory, 4, static_cast<unsigned>(fonts[f].size()));
    out += directory;
  }
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    for (std::size_t t = 0; t < fonts[f].size(); ++t) {
      // A position rather than a pointer, since appending to out may move its storage.
      const std::size_t r = directories[f] + 12 + 16 * t;
      Put32(out, r, fonts[f][t].tag);
      // Counted from the start of the whole collection, not from the face's directory, and taken
      // before the data is appended.
      Put32(out, r + 8, static_cast<std::uint32_t>(out.size()));
      Put32(out, r + 12, static_cast<std::uint32_t>(fonts[f][t].data.size()));
      out += fonts[f][t].data;
      // The next table starts on a 4-byte boundary: a size of 22 grows to 24. The length recorded
      // above stays without the padding.
      out.resize((out.size() + 3) / 4 * 4, '\0');
    }
  }
  return out;
}

TEST(GdiSource, FindsTheFaceInsideACollection) {
  const std::string regular = VIRELO_SANS_REGULAR, bold = VIRELO_SANS_BOLD;
  // Empty paths mean the build had no font files to offer, so the test is skipped rather than
  // failed.
  if (regular.empty() || bold.empty()) GTEST_SKIP() << "no Liberation Sans files to build the collection from";
  const std::string path = testing::TempDir() + "virelo-collection.ttc";
  {
    // The stream closes at the end of this block, so the file is complete before GDI is given its
    // path.
    std::ofstream out(path, std::ios::binary);
    out << Collection("Virelo Pair", {{regular, "Regular"}, {bold, "Bold"}});
  }
  // The private flag keeps the font to this process. It is registered before the source is created
  // and the family requested; a result of 0 would mean that no face was added.
  ASSERT_GT(AddFontResourceExA(path.c_str(), FR_PRIVATE, nullptr), 0);
  auto source = SystemFontSource();
  for (const bool wantBold : {false, true}) {
    const std::optional<FontFile> file = source->Match({"Virelo Pair", 10, wantBold, false});
    ASSERT_TRUE(file);
    // The index follows the order the faces were given to Collection: regular 0, bold 1.
    EXPECT_EQ(file->index, wantBold ? 1u : 0u);
    const Names names = Read(*file);
    EXPECT_EQ(names.family, "Virelo Pair");
    EXPECT_EQ(names.style, wantBold ? "Bold" : "Regular");
    // The collection has a bold face of its own, so nothing may be emboldened.
    EXPECT_FALSE(file->syntheticBold);
  }
  // Windows removes the font only when the flags match those it was added with.
  RemoveFontResourceExA(path.c_str(), FR_PRIVATE, nullptr);
}

}  // namespace
}  // namespace virelo::render
