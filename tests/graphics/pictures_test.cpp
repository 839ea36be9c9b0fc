// Pictures named by image values: where they land on the page, how they fail,
// and that metafiles stay vector drawings. Every fixture is one inch square,
// red with a blue top-left quarter, so position, size and orientation show in
// a few pixels (the icon holds a 16 and a 64 pixel image of it; the PNG icon
// those and a 96 pixel PNG image).
#include <gtest/gtest.h>
#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics_support.h"

namespace virelo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 150;
constexpr double kFieldX = 10, kFieldY = 10;  // where field P lands on the page, in millimetres

std::string Fixture(const std::string& name) { return (fs::path(VIRELO_PICTURES) / name).string(); }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Definition(double w, double h, const std::string& clauses, const std::string& bandType = "DETALLE") {
  return "PAPEL 100 70 MARGEN 5 5 5 5\n"
         "BANDA DET " + bandType + " ALTO 50\n"
         "  CAMPO P IMAGEN MARGEN 5 5 ANCHO " + std::to_string(w) + " ALTO " + std::to_string(h) + " " + clauses +
         "\n";
}

int Band() { return FindBand("DET"); }
int Item() { return FindItem(Band(), "P"); }

void Load(const std::string& definition) {
  const std::string path = WriteFile("report.rep", definition);
  InitReport(path.c_str(), nullptr);
  ASSERT_GE(Item(), 0);
}

std::string PngPath() { return (TestDir() / "page1.png").string(); }
int ExportPng() { return VireloExportPng((TestDir() / "page%d.png").c_str(), kDpi); }

struct Probe {
  double x, y;  // millimetres from the field's top-left corner
  Colour colour;
};

void ExpectColours(const Page& page, const std::vector<Probe>& probes, double bandOffset = 0) {
  ASSERT_TRUE(page.Loaded());
  for (const Probe& p : probes) {
    const Colour seen = page.At(kFieldX + p.x, kFieldY + bandOffset + p.y);
    EXPECT_EQ(seen, p.colour) << "at " << p.x << ", " << p.y << " mm: " << Name(seen) << ", not " << Name(p.colour);
  }
}

struct Placement {
  const char* name;
  const char* file;     // a fixture
  const char* copyAs;   // drawn from a copy of the fixture under this name, when set
  const char* clauses;
  double w, h;          // the field, in millimetres
  std::vector<Probe> probes;
};

class PicturePlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(PicturePlacement, LandsInItsField) {
  const Placement& c = GetParam();
  Messages messages;
  std::string file = Fixture(c.file);
  if (c.copyAs[0]) {
    file = (TestDir() / c.copyAs).string();
    fs::copy_file(Fixture(c.file), file, fs::copy_options::overwrite_existing);
  }
  Load(Definition(c.w, c.h, c.clauses));
  AgrItem(Band(), Item(), file.c_str());
  ASSERT_EQ(ExportPng(), 1);
  EXPECT_TRUE(messages.All().empty());
  ExpectColours(Page(PngPath(), kDpi), c.probes);
}

using C = Colour;
INSTANTIATE_TEST_SUITE_P(
    Pictures, PicturePlacement,
    ::testing::Values(
        // At its own size (96 pixels, one inch) in the top-left corner.
        Placement{"bmp_top_left", "square.bmp", "", "", 40, 40,
                  {{3, 3, C::Blue}, {20, 20, C::Red}, {24.5, 3, C::Red}, {30, 30, C::White}, {3, 30, C::White}}},
        // The icon's 64-pixel image, 16.9 mm.
        Placement{"ico_largest_image", "square.ico", "", "", 40, 40,
                  {{3, 3, C::Blue}, {12, 12, C::Red}, {16.5, 16.5, C::Red}, {18, 18, C::White}}},
        // Its 96-pixel PNG image, between two smaller bitmaps.
        Placement{"ico_png_image", "square_png.ico", "", "", 40, 40,
                  {{3, 3, C::Blue}, {20, 20, C::Red}, {24.5, 3, C::Red}, {30, 30, C::White}, {3, 30, C::White}}},
        Placement{"wmf_natural_size", "square.wmf", "", "", 40, 40,
                  {{3, 3, C::Blue}, {20, 20, C::Red}, {30, 30, C::White}}},
        Placement{"emf_natural_size", "square.emf", "", "", 40, 40,
                  {{3, 3, C::Blue}, {20, 20, C::Red}, {30, 30, C::White}}},
        // Tenths of a millimetre, y upwards, and a saved state restored before the square is drawn.
        Placement{"emf_metric_mapping_and_restored_state", "mapped.emf", "", "", 40, 40,
                  {{3, 3, C::Blue}, {9, 3, C::Blue}, {20, 20, C::Red}, {16, 3, C::Red}, {30, 30, C::White}}},
        // The alternate fill rule leaves the star's middle empty.
        Placement{"wmf_star_even_odd", "star.wmf", "", "", 40, 40,
                  {{12.7, 12.7, C::White}, {12.7, 5, C::Red}, {12.7, 22, C::White}, {30, 30, C::White}}},
        Placement{"upper_case_extension", "square.emf", "SQUARE.EMF", "", 40, 40,
                  {{3, 3, C::Blue}, {20, 20, C::Red}}},
        // Centred: 7.3 mm of white on each side.
        Placement{"wmf_centred", "square.wmf", "", "CENTRADO", 40, 40,
                  {{3, 3, C::White}, {9, 9, C::Blue}, {30, 30, C::Red}, {37, 37, C::White}, {20, 3, C::White}}},
        Placement{"bmp_centred_larger_than_field", "square.bmp", "", "CENTRADO", 10, 10,
                  {{2, 2, C::Blue}, {8, 8, C::Red}, {-2, 5, C::White}, {12, 5, C::White}, {5, 12, C::White}}},
        // Stretched on each axis on its own.
        Placement{"emf_stretched", "square.emf", "", "AUTOAJUSTE", 60, 20,
                  {{3, 3, C::Blue}, {28, 8, C::Blue}, {33, 3, C::Red}, {3, 13, C::Red}, {59, 19, C::Red},
                   {62, 10, C::White}, {30, 22, C::White}}},
        Placement{"bmp_stretched_smaller", "square.bmp", "", "AUTOAJUSTE", 10, 10,
                  {{2, 2, C::Blue}, {8, 8, C::Red}, {12, 5, C::White}, {5, 12, C::White}}},
        Placement{"ico_stretched", "square.ico", "", "AUTOAJUSTE", 40, 40,
                  {{15, 15, C::Blue}, {35, 35, C::Red}}},
        // Cut off at the field's edges.
        Placement{"bmp_clipped", "square.bmp", "", "", 10, 10,
                  {{3, 3, C::Blue}, {8, 8, C::Blue}, {12, 5, C::White}, {5, 12, C::White}}},
        Placement{"wmf_clipped", "square.wmf", "", "", 20, 8,
                  {{3, 3, C::Blue}, {16, 3, C::Red}, {16, 10, C::White}, {22, 3, C::White}}},
        // PNG and JPEG at 96 pixels an inch, whichever extension of theirs the file has.
        Placement{"png_natural_size", "square.png", "", "", 40, 40,
                  {{3, 3, C::Blue}, {20, 20, C::Red}, {24.5, 3, C::Red}, {30, 30, C::White}, {3, 30, C::White}}},
        Placement{"jpeg_natural_size", "square.jpg", "", "", 40, 40,
                  {{3, 3, C::Blue}, {20, 20, C::Red}, {24.5, 3, C::Red}, {30, 30, C::White}, {3, 30, C::White}}},
        Placement{"jpeg_progressive", "progressive.jpg", "", "", 40, 40,
                  {{3, 3, C::Blue}, {20, 20, C::Red}, {30, 30, C::White}}},
        Placement{"jpeg_cmyk", "cmyk.jpg", "", "", 40, 40, {{3, 3, C::Blue}, {20, 20, C::Red}, {30, 30, C::White}}},
        Placement{"png_named_jpeg", "square.png", "logo.JPEG", "", 40, 40, {{3, 3, C::Blue}, {20, 20, C::Red}}},
        Placement{"jpeg_named_png", "square.jpg", "photo.png", "", 40, 40, {{3, 3, C::Blue}, {20, 20, C::Red}}},
        Placement{"jpe_extension", "square.jpg", "photo.jpe", "", 40, 40, {{3, 3, C::Blue}, {20, 20, C::Red}}},
        // The page shows through the transparent half.
        Placement{"png_alpha", "half.png", "", "", 40, 40,
                  {{3, 3, C::Blue}, {8, 20, C::Red}, {18, 3, C::White}, {18, 20, C::White}}},
        Placement{"jpeg_stretched", "square.jpg", "", "AUTOAJUSTE", 60, 20,
                  {{3, 3, C::Blue}, {28, 8, C::Blue}, {33, 3, C::Red}, {3, 13, C::Red}, {62, 10, C::White}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureAutoSize, FieldTakesThePictureSize) {
  struct Case {
    const char* file;
    double mm;
  };
  for (const Case& c : {Case{"square.bmp", 25.4}, Case{"square.ico", 64 * 25.4 / 96}, Case{"square_png.ico", 25.4},
                        Case{"square.wmf", 25.4}, Case{"square.emf", 25.4}}) {
    SCOPED_TRACE(c.file);
    Load(Definition(10, 10, "AUTODIMENSION"));
    AgrItem(Band(), Item(), Fixture(c.file).c_str());
    ASSERT_EQ(ExportPng(), 1);
    const auto size = DescribeItem("DET", "P")["size"];
    EXPECT_NEAR(size["width"].get<double>(), c.mm, 0.01);
    EXPECT_NEAR(size["height"].get<double>(), c.mm, 0.01);
    ExpectColours(Page(PngPath(), kDpi), {{3, 3, C::Blue}, {c.mm - 1, c.mm - 1, C::Red}, {c.mm + 1, 5, C::White}});
  }
}

// An open polyline is a line, not a filled shape.
TEST(PictureWmf, PolylinesAreNotFilled) {
  Load(Definition(40, 40, ""));
  AgrItem(Band(), Item(), Fixture("lines.wmf").c_str());
  ASSERT_EQ(ExportPng(), 1);
  ExpectColours(Page(PngPath(), kDpi), {{12, 1, C::Blue}, {24.3, 12, C::Blue}, {18, 8, C::White}});
}

// A record without a value for the picture, or with an empty one, prints no picture.
TEST(PictureValues, EmptyOrMissingValueLeavesTheFieldBlank) {
  Load("PAPEL 100 200 MARGEN 5 5 5 5\n"
       "BANDA DET DETALLE ALTO 40\n"
       "  CAMPO P IMAGEN MARGEN 5 5 ANCHO 30 ALTO 30\n"
       "  CAMPO T MARGEN 60 5 ANCHO 30 ALTO 5\n");
  const int text = FindItem(Band(), "T");
  AgrItem(Band(), Item(), Fixture("square.bmp").c_str());
  AgrItem(Band(), text, "uno");
  AgrItem(Band(), text, "dos");
  AgrItem(Band(), Item(), "");
  AgrItem(Band(), Item(), Fixture("square.bmp").c_str());
  ASSERT_EQ(ExportPng(), 1);
  const Page page(PngPath(), kDpi);
  ExpectColours(page, {{3, 3, C::Blue}, {20, 20, C::Red}});
  ExpectColours(page, {{3, 3, C::White}, {20, 20, C::White}}, 40);
  ExpectColours(page, {{3, 3, C::White}, {20, 20, C::White}}, 80);
  ExpectColours(page, {{3, 3, C::Blue}, {20, 20, C::Red}}, 120);
}

// A file rewritten under the same name between passes is read again, not
// taken from memory, even when its size and modification time stay the same
// (a clock of whole seconds, or a rewrite within one tick).
TEST(PictureValues, ChangedFileIsReadAgain) {
  for (const bool sameTime : {false, true}) {
    SCOPED_TRACE(sameTime ? "same modification time" : "later modification time");
    const std::string file = (TestDir() / (sameTime ? "same.bmp" : "later.bmp")).string();
    fs::copy_file(Fixture("square.bmp"), file);
    Load(Definition(40, 40, ""));
    AgrItem(Band(), Item(), file.c_str());
    ASSERT_EQ(ExportPng(), 1);
    ExpectColours(Page(PngPath(), kDpi), {{3, 3, C::Blue}});

    // Same size, every pixel black.
    std::string bytes = Bytes(file);
    const std::size_t pixels = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(pixels), bytes.end(), '\0');
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    if (sameTime) {
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
      struct stat after {};
      ASSERT_EQ(stat(file.c_str(), &after), 0);
      ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      ASSERT_EQ(after.st_size, before.st_size);
    } else {
      fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
    }
    ASSERT_EQ(ExportPng(), 1);
    ExpectColours(Page(PngPath(), kDpi), {{3, 3, C::Dark}, {20, 20, C::Dark}});
  }
}

// What a failing file leaves: a message naming the file, no pages, and a
// report that prints again once the value is good.
struct BadFile {
  const char* name;
  const char* file;                    // written into the test's folder
  std::string (*contents)();           // nullptr: the file does not exist
  const char* reason;                  // part of the message
  std::uint64_t sparseSize = 0;        // then extended to this size with zeros
};

void PutLe32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// A small bitmap file whose headers say what is given, its pixels zeros.
struct BmpFields {
  std::int32_t width = 4, height = 4;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0, colours = 0, headerSize = 40;
  std::size_t bytes = 118;
};
std::string BmpWith(const BmpFields& f) {
  std::string b(f.bytes, '\0');
  b[0] = 'B', b[1] = 'M';
  PutLe32(b, 2, static_cast<std::uint32_t>(f.bytes));
  PutLe32(b, 10, 54);
  PutLe32(b, 14, f.headerSize);
  PutLe32(b, 18, static_cast<std::uint32_t>(f.width));
  PutLe32(b, 22, static_cast<std::uint32_t>(f.height));
  b[26] = 1;
  b[28] = static_cast<char>(f.bits);
  PutLe32(b, 30, f.compression);
  PutLe32(b, 46, f.colours);
  return b;
}

// An icon file of one image.
std::string IconWith(const std::string& image) {
  std::string b(22, '\0');
  b[2] = 1, b[4] = 1, b[6] = 32, b[7] = 32, b[10] = 1, b[12] = 32;
  PutLe32(b, 14, static_cast<std::uint32_t>(image.size()));
  PutLe32(b, 18, 22);
  return b + image;
}

// A PNG image's signature and header, stating its size.
std::string PngHead(std::uint32_t width, std::uint32_t height) {
  std::string b = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(17, '\0');
  for (int i = 0; i < 4; ++i) {
    b[16 + i] = static_cast<char>(width >> (24 - 8 * i) & 0xFF);
    b[20 + i] = static_cast<char>(height >> (24 - 8 * i) & 0xFF);
  }
  b[24] = 8, b[25] = 6;  // eight bits, RGBA
  return b;
}

std::string PngEnd() { return std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12); }

// A JPEG start, and a frame header of the given coding, precision and size
// for three components, then the end mark.
std::string JpegWith(char coding, int precision, std::uint16_t width, std::uint16_t height) {
  std::string b("\xFF\xD8\xFF", 3);
  b += coding;
  b += std::string("\0\x11", 2);
  b += static_cast<char>(precision);
  b += static_cast<char>(height >> 8), b += static_cast<char>(height & 0xFF);
  b += static_cast<char>(width >> 8), b += static_cast<char>(width & 0xFF);
  b += std::string("\3\1\x22\0\2\x11\1\3\x11\1", 10);
  return b + std::string("\xFF\xD9", 2);
}

// An icon bitmap's info header (height: colour rows and mask), then bytes zeros.
std::string IconDib(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t colours,
                    std::size_t bytes) {
  std::string b(bytes, '\0');
  PutLe32(b, 0, 40), PutLe32(b, 4, static_cast<std::uint32_t>(width)), PutLe32(b, 8, static_cast<std::uint32_t>(height));
  b[12] = 1, b[14] = static_cast<char>(bits);
  PutLe32(b, 32, colours);
  return b;
}

// A fixture with a 32-bit field set to a value beyond the file.
std::string Patched(const char* fixture, std::size_t at, std::uint32_t value) {
  std::string b = Bytes(Fixture(fixture));
  PutLe32(b, at, value);
  return b;
}

std::string Half(const char* fixture) {
  const std::string b = Bytes(Fixture(fixture));
  return b.substr(0, b.size() / 2);
}

// The EMF's second record claims more bytes than the file holds.
std::string OversizedEmfRecord() {
  std::string b = Bytes(Fixture("square.emf"));
  const std::size_t second = static_cast<unsigned char>(b[4]) | static_cast<unsigned char>(b[5]) << 8;
  b[second + 4] = '\xF0', b[second + 5] = '\xFF', b[second + 6] = '\xFF', b[second + 7] = '\x0F';
  return b;
}

class PictureFailure : public ::testing::TestWithParam<BadFile> {};

TEST_P(PictureFailure, ReportsTheFileAndTheNextPassWorks) {
  const BadFile& c = GetParam();
  Messages messages;
  const std::string bad = (TestDir() / c.file).string();
  if (c.contents) std::ofstream(bad, std::ios::binary) << c.contents();
  if (c.sparseSize) fs::resize_file(bad, c.sparseSize);
  Load(Definition(40, 40, ""));
  AgrItem(Band(), Item(), bad.c_str());
  EXPECT_EQ(ExportPng(), -1);
  ASSERT_EQ(messages.All().size(), 1u);
  EXPECT_NE(messages.All()[0].find("\"" + bad + "\""), std::string::npos) << messages.All()[0];
  EXPECT_NE(messages.All()[0].find(c.reason), std::string::npos) << messages.All()[0];
  EXPECT_FALSE(fs::exists(PngPath()));

  // The same records fail again; after NewRep a good value prints.
  EXPECT_EQ(ExportPng(), -1);
  NewRep();
  AgrItem(Band(), Item(), Fixture("square.bmp").c_str());
  ASSERT_EQ(ExportPng(), 1);
  EXPECT_EQ(messages.All().size(), 2u);
  ExpectColours(Page(PngPath(), kDpi), {{20, 20, C::Red}});
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureFailure,
    ::testing::Values(
        BadFile{"missing", "missing.bmp", nullptr, "No such file or directory"},
        BadFile{"empty", "empty.wmf", [] { return std::string(); }, "el archivo esta vacio"},
        BadFile{"truncated_bmp", "cut.bmp", [] { return Half("square.bmp"); }, "truncado"},
        BadFile{"truncated_ico", "cut.ico", [] { return Half("square.ico"); }, "truncado"},
        BadFile{"truncated_wmf", "cut.wmf", [] { return Half("square.wmf"); }, "truncado"},
        BadFile{"truncated_emf", "cut.emf", [] { return Half("square.emf"); }, "truncado"},
        BadFile{"emf_record_beyond_the_file", "record.emf", OversizedEmfRecord, "truncado"},
        BadFile{"text_as_wmf", "text.wmf", [] { return std::string(200, 'x'); }, "no es un metarchivo de Windows"},
        BadFile{"png_as_bmp", "png.bmp", [] { return Bytes(Fixture("square.png")); }, "no es un mapa de bits de Windows"},
        BadFile{"bmp_as_ico", "bmp.ico", [] { return Bytes(Fixture("square.bmp")); }, "no es un archivo de icono"},
        BadFile{"other_extension", "square.gif", [] { return Bytes(Fixture("square.png")); },
                "extension de imagen desconocida (.gif)"},
        BadFile{"bmp_as_png", "bmp.png", [] { return Bytes(Fixture("square.bmp")); }, "no es una imagen PNG ni JPEG"},
        BadFile{"truncated_png", "cut.png", [] { return Half("square.png"); }, "truncado"},
        BadFile{"truncated_jpeg", "cut.jpg", [] { return Half("square.jpg"); }, "truncado"},
        BadFile{"png_signature_only", "sig.png", [] { return PngHead(1, 1).substr(0, 8); }, "truncado"},
        BadFile{"png_too_many_pixels", "large.png", [] { return PngHead(100000, 100000) + PngEnd(); },
                "demasiado grande (100000 x 100000 pixeles"},
        BadFile{"png_depth_for_its_type", "depth.png",
                [] {
                  std::string b = PngHead(4, 4) + PngEnd();
                  b[24] = 4;  // four bits of RGBA
                  return b;
                },
                "la cabecera PNG esta danada"},
        BadFile{"png_beyond_limit", "large.png", [] { return Bytes(Fixture("square.png")); },
                "demasiado grande para una imagen PNG o JPEG", std::uint64_t{65} << 20},
        BadFile{"jpeg_too_many_pixels", "large.jpg", [] { return JpegWith('\xC0', 8, 60000, 60000); },
                "demasiado grande (60000 x 60000 pixeles"},
        BadFile{"jpeg_height_in_a_later_marker", "dnl.jpg", [] { return JpegWith('\xC0', 8, 16, 0); },
                "no indica el tamano"},
        BadFile{"jpeg_twelve_bits", "deep.jpg", [] { return JpegWith('\xC1', 12, 16, 16); },
                "precision JPEG no admitida (12"},
        BadFile{"jpeg_arithmetic", "arith.jpg", [] { return JpegWith('\xC9', 8, 16, 16); },
                "codificacion JPEG no admitida"},
        BadFile{"jpeg_segment_beyond_file", "seg.jpg",
                [] { return std::string("\xFF\xD8\xFF\xE1\x7F\xFF" "Exif", 10); }, "los datos JPEG estan danados"},
        BadFile{"jpeg_no_frame", "noframe.jpg", [] { return std::string("\xFF\xD8\xFF\xDA\0\x02\xFF\xD9", 8); },
                "los datos JPEG estan danados"},
        // Headers that would make a decoder allocate far more than the file holds.
        BadFile{"bmp_colours_beyond_depth", "colours.bmp",
                [] { return BmpWith({.bits = 4, .colours = 0xFFFFFFFF}); }, "mas colores de los que admite la profundidad de color"},
        BadFile{"bmp_colour_table_beyond_file", "table.bmp",
                [] { return BmpWith({.bits = 24, .colours = 0x40000000}); }, "la tabla de colores pasa del final"},
        BadFile{"bmp_too_many_pixels", "large.bmp", [] { return BmpWith({.width = 30000, .height = -20000}); },
                "demasiado grande (30000 x 20000 pixeles"},
        BadFile{"bmp_header_size", "header.bmp", [] { return BmpWith({.headerSize = 0xFFFFFFF0}); },
                "la cabecera del mapa de bits esta danada"},
        BadFile{"bmp_no_pixels", "empty.bmp", [] { return BmpWith({.width = 0}); }, "no tiene pixeles"},
        BadFile{"bmp_depth", "depth.bmp", [] { return BmpWith({.bits = 7}); }, "profundidad de color no admitida (7"},
        BadFile{"bmp_run_length_depth", "rle.bmp", [] { return BmpWith({.bits = 24, .compression = 1}); },
                "la cabecera del mapa de bits esta danada"},
        BadFile{"bmp_rows_beyond_file", "rows.bmp", [] { return BmpWith({.width = 100, .height = 100}); },
                "truncado"},
        BadFile{"ico_png_too_many_pixels", "png.ico", [] { return IconWith(PngHead(100000, 100000)); },
                "demasiado grande (100000 x 100000 pixeles"},
        BadFile{"ico_png_header_damaged", "pngcut.ico", [] { return IconWith(PngHead(32, 32).substr(0, 20)); },
                "la imagen PNG del icono esta danada"},
        BadFile{"ico_colours_beyond_depth", "colours.ico",
                [] { return IconWith(IconDib(32, 64, 8, 0xFFFFFFFF, 2000)); }, "mas colores de los que admite la profundidad de color"},
        BadFile{"ico_rows_beyond_image", "rows.ico", [] { return IconWith(IconDib(32, 64, 32, 0, 1000)); },
                "una imagen del icono esta danada"},
        BadFile{"ico_image_beyond_limit", "far.ico",
                [] {
                  std::string b = IconWith(IconDib(32, 64, 32, 0, 4400));
                  PutLe32(b, 18, 64 << 20);
                  return b;
                },
                "el archivo de icono es demasiado grande", (std::uint64_t{64} << 20) + 4400},
        BadFile{"wmf_size_beyond_file", "size.wmf", [] { return Patched("square.wmf", 22 + 6, 0x7FFFFFFF); },
                "truncado"},
        BadFile{"emf_size_beyond_file", "size.emf", [] { return Patched("square.emf", 48, 0x7FFFFFFF); },
                "truncado"},
        BadFile{"emf_header_record_beyond_file", "header.emf", [] { return Patched("square.emf", 4, 0x7FFFFFF0); },
                "truncado"},
        BadFile{"wmf_beyond_metafile_limit", "large.wmf", [] { return Bytes(Fixture("square.wmf")); },
                "demasiado grande para un metarchivo", std::uint64_t{65} << 20},
        BadFile{"zeros_as_bmp", "zeros.bmp", [] { return std::string(1, '\0'); }, "no es un mapa de bits de Windows",
                std::uint64_t{2} << 30}),
    [](const auto& info) { return std::string(info.param.name); });

// In a band that is neither detail nor sub-detail the value is taken at once:
// the failure ends that AgrItem call, and a later good value prints.
TEST(PictureFailureAtOnce, EndsTheAgrItemCall) {
  Messages messages;
  // The title prints before the first detail record.
  Load(Definition(40, 40, "", "TITULO") + "BANDA D DETALLE ALTO 5 CAMPO X\n");
  AgrItem(FindBand("D"), 0, "x");
  const std::string missing = (TestDir() / "missing.wmf").string();
  AgrItem(Band(), Item(), missing.c_str());
  ASSERT_EQ(messages.All().size(), 1u);
  EXPECT_NE(messages.All()[0].find(missing), std::string::npos);
  AgrItem(Band(), Item(), Fixture("square.wmf").c_str());
  ASSERT_EQ(ExportPng(), 1);
  EXPECT_EQ(messages.All().size(), 1u);
  ExpectColours(Page(PngPath(), kDpi), {{3, 3, C::Blue}, {20, 20, C::Red}});
}

// pdfimages lists the raster images of a PDF: none for the metafiles, one for the bitmap.
TEST(PicturePdf, MetafilesStayVector) {
  struct Case {
    const char* file;
    std::size_t images;
  };
  for (const Case& c : {Case{"square.wmf", 0}, Case{"square.emf", 0}, Case{"square.bmp", 1}}) {
    SCOPED_TRACE(c.file);
    Load(Definition(40, 40, "AUTOAJUSTE"));
    AgrItem(Band(), Item(), Fixture(c.file).c_str());
    const std::string pdf = (TestDir() / "page.pdf").string();
    ASSERT_EQ(VireloExportPdf(pdf.c_str()), 1);
    const std::string list = CommandOutput("pdfimages -list '" + pdf + "'");
    const std::size_t lines = std::count(list.begin(), list.end(), '\n');
    ASSERT_GE(lines, 2u) << list;  // two heading lines
    EXPECT_EQ(lines - 2, c.images) << list;
  }
}

// A 24-bit bitmap of width x height, its left half blue, its right half red.
std::string HalvesBmp(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t row = (width * 3 + 3) / 4 * 4;
  std::string b(54 + std::size_t{row} * height, '\0');
  b[0] = 'B', b[1] = 'M';
  PutLe32(b, 2, static_cast<std::uint32_t>(b.size())), PutLe32(b, 10, 54), PutLe32(b, 14, 40);
  PutLe32(b, 18, width), PutLe32(b, 22, height);
  b[26] = 1, b[28] = 24;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      char* p = &b[54 + std::size_t{y} * row + std::size_t{x} * 3];  // blue, green, red
      p[0] = x < width / 2 ? '\xFF' : 0, p[2] = x < width / 2 ? 0 : '\xFF';
    }
  }
  return b;
}

// Wider or taller than a cairo surface can be: drawn at the page's pixels,
// stretched or cut at the field; the PDF keeps every pixel.
TEST(PictureBeyondSurfaceSize, PrintsAndThePdfKeepsItWhole) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    const char* clauses;
    double w, h;  // the field, in millimetres
    std::vector<Probe> probes;
  };
  for (const Case& c : {
           Case{"wide_stretched", 40000, 10, "AUTOAJUSTE", 80, 10,
                {{2, 5, C::Blue}, {38, 5, C::Blue}, {42, 5, C::Red}, {78, 5, C::Red}, {82, 5, C::White}}},
           // 10583 mm at its own size: the field shows the start of its blue half.
           Case{"wide_cut_at_the_field", 40000, 10, "", 80, 10,
                {{2, 1, C::Blue}, {78, 1, C::Blue}, {40, 5, C::White}, {82, 1, C::White}}},
           Case{"wide_centred", 40000, 10, "CENTRADO", 80, 10, {{2, 5, C::Blue}, {78, 5, C::Red}}},
           Case{"tall_stretched", 10, 40000, "AUTOAJUSTE", 20, 50, {{5, 5, C::Blue}, {15, 45, C::Red}}},
       }) {
    SCOPED_TRACE(c.name);
    Messages messages;
    const std::string file = WriteFile("long.bmp", HalvesBmp(c.width, c.height));
    Load(Definition(c.w, c.h, c.clauses));
    AgrItem(Band(), Item(), file.c_str());
    ASSERT_EQ(ExportPng(), 1);
    EXPECT_TRUE(messages.All().empty()) << messages.All()[0];
    ExpectColours(Page(PngPath(), kDpi), c.probes);
    const std::string pdf = (TestDir() / "page.pdf").string();
    ASSERT_EQ(VireloExportPdf(pdf.c_str()), 1);
    EXPECT_EQ(CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3 | awk '{print $4, $5}'"),
              std::to_string(c.width) + " " + std::to_string(c.height) + "\n");
  }
}

// A JPEG goes into the PDF as the file holds it; PNG alpha becomes a soft
// mask; four-component JPEG data, which readers take in differing ways,
// goes as pixels.
TEST(PicturePdf, JpegEmbeddedAsItIsAndAlphaAsSoftMask) {
  struct Case {
    const char* file;
    std::vector<std::string> kinds;  // type and encoding per listed image
  };
  for (const Case& c : {Case{"square.jpg", {"image jpeg"}}, Case{"progressive.jpg", {"image jpeg"}},
                        Case{"grey.jpg", {"image jpeg"}}, Case{"cmyk.jpg", {"image image"}},
                        Case{"square.png", {"image image"}}, Case{"half.png", {"image image", "smask image"}}}) {
    SCOPED_TRACE(c.file);
    Load(Definition(40, 40, "AUTOAJUSTE"));
    AgrItem(Band(), Item(), Fixture(c.file).c_str());
    const fs::path dir = TestDir();
    const std::string pdf = (dir / "page.pdf").string();
    ASSERT_EQ(VireloExportPdf(pdf.c_str()), 1);
    EXPECT_NE(CommandOutput("qpdf --check '" + pdf + "' && echo good").find("good"), std::string::npos);
    // Columns: page num type width height color comp bpc enc ...
    const std::string list = CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3 | awk '{print $3, $9, $4, $5}'");
    std::string expected;
    for (const std::string& kind : c.kinds) expected += kind + " 96 96\n";
    EXPECT_EQ(list, expected);
    if (c.kinds[0] == "image jpeg") {
      // Extracted as it is embedded: the very bytes of the file.
      CommandOutput("pdfimages -j '" + pdf + "' '" + (dir / "x").string() + "'");
      EXPECT_EQ(Bytes((dir / "x-000.jpg").string()), Bytes(Fixture(c.file)));
    }
  }
}

}  // namespace
}  // namespace virelo::test
