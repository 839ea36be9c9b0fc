// The two export functions as a host sees them: encodings, paper, title,
// repeated and reproducible exports, PNG pages, and their failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "render_support.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace virelo::test {
namespace {

namespace fs = std::filesystem;

// Files a failed export may have left in the test's directory.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void StoreRows(const char* band, int count) {
  const int32_t b = FindBand(band);
  ASSERT_GE(b, 0) << band;
  for (int i = 1; i <= count; ++i) AgrItem(b, 0, ("row" + std::to_string(i)).c_str());
}

TEST(Encoding, Windows1252AndUtf8ValuesPrintTheSameText) {
  // A host title in Windows-1252 too: it becomes the PDF's title.
  InitReport(Fixture("text.rep").c_str(), "Informe del a\xF1o");
  const int32_t fila = FindBand("FILA");
  const struct {
    const char* bytes;
    const char* printed;
  } rows[] = {
      {"A\xF1o", "Año"},
      {"Ni\xF1o", "Niño"},
      {"Descripci\xF3n", "Descripción"},
      {"Año", "Año"},
      {"Niño", "Niño"},
      {"Descripción", "Descripción"},
      {"Precio \x80 5", "Precio € 5"},          // 0x80..0x9F are the code page's own, not Latin-1
      {"\xC3\xB1 y \xF1", "Ã± y ñ"},            // not valid UTF-8 as a whole: every byte is Windows-1252
      {"\xE2\x82\xAC \xE2\x80\x9C", "€ “"},     // multi-byte UTF-8 stays UTF-8
  };
  for (const auto& row : rows) AgrItem(fila, 0, row.bytes);

  const fs::path path = TestDir() / "enc.pdf";
  ASSERT_EQ(VireloExportPdf(path.c_str()), 1);
  const Pdf pdf = ReadPdf(path);
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_EQ(pdf.title, "Informe del año");
  const std::vector<std::string> lines = pdf.pages[0].Lines();
  ASSERT_EQ(lines.size(), std::size(rows) + 1) << "one line per row and the summary";
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(lines[i], rows[i].printed) << "row " << i;
}

TEST(Encoding, DefinitionTextsInWindows1252PrintAsUtf8) {
  const std::string definition = WriteFile("cp1252.rep",
                                           "MEDIDA MILIMETROS\n"
                                           "TITULO 'Se\xF1or'\n"
                                           "BANDA CAB ENCPAGINA ALTO 10\n"
                                           "  CAMPO T SISTEMA VALOR TITREP ANCHO 80\n"
                                           "  CAMPO C CONSTANTE VALOR 'Cami\xF3n' MARGEN 100 0 ANCHO 80\n"
                                           "BANDA FILA DETALLE ALTO 6\n"
                                           "  CAMPO V VALOR 'Pi\xF1" "a' ANCHO 80\n");
  InitReport(definition.c_str(), nullptr);
  const fs::path path = TestDir() / "def.pdf";
  ASSERT_EQ(VireloExportPdf(path.c_str()), 1);
  const Pdf pdf = ReadPdf(path);
  EXPECT_EQ(pdf.title, "Señor");
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_NE(pdf.pages[0].Find("Señor"), nullptr);
  EXPECT_NE(pdf.pages[0].Find("Camión"), nullptr);
}

struct PaperCase {
  const char* clause;
  double width, height;  // points
};

class Paper : public ::testing::TestWithParam<PaperCase> {};

TEST_P(Paper, EveryPageHasThePaperSize) {
  const PaperCase& c = GetParam();
  const std::string definition = WriteFile("paper.rep", std::string("MEDIDA MILIMETROS\nPAPEL ") + c.clause +
                                                            "\nMARGEN 10 10 10 10\n"
                                                            "BANDA FILA DETALLE ALTO 5\n"
                                                            "  CAMPO N ANCHO 40 ALTO 5\n");
  InitReport(definition.c_str(), nullptr);
  StoreRows("FILA", 60);  // two pages at least on every size
  const fs::path path = TestDir() / "paper.pdf";
  const int32_t pages = VireloExportPdf(path.c_str());
  const Pdf pdf = ReadPdf(path);
  ASSERT_GE(pdf.pages.size(), 2u);
  EXPECT_EQ(pages, static_cast<int32_t>(pdf.pages.size()));
  for (const PdfPage& page : pdf.pages) {
    EXPECT_NEAR(page.width, c.width, 0.01);
    EXPECT_NEAR(page.height, c.height, 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(Output, Paper,
                         ::testing::Values(PaperCase{"A4", 595.276, 841.890}, PaperCase{"CARTA", 612, 792},
                                           PaperCase{"100 150", 100 * kPtPerMm, 150 * kPtPerMm}),
                         [](const auto& info) { return info.index == 2 ? std::string("custom") : info.param.clause; });

// Sizes a host gives are checked as they come in: the paper stays as it was
// and the message names the paper; nothing non-finite reaches the PDF.
TEST(Output, HostSizesOutOfRangeKeepThePaperAndTheFont) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double width, length;
    const char* message;  // how it starts; empty: none
    double expectWidthMm, expectLengthMm;
  } cases[] = {
      {std::nan(""), std::nan(""), "ERROR: Tamano de papel fuera de rango: nan x nan", 100, 150},
      {inf, 200, "ERROR: Tamano de papel fuera de rango: inf x 200", 100, 150},
      {1e308, 1e308, "ERROR: Tamano de papel fuera de rango: 1e+308", 100, 150},
      {0, 0, "ERROR: Tamano de papel fuera de rango: 0 x 0", 100, 150},
      {-1, -1, "ERROR: Tamano de papel fuera de rango: -1 x -1", 100, 150},
      {120, 1e9, "ERROR: Tamano de papel", 100, 150},  // the width alone is not taken either
      {120, 180, "", 120, 180},
  };
  const std::string definition = WriteFile("paper.rep",
                                           "MEDIDA MILIMETROS\nPAPEL 100 150\nMARGEN 10 10 10 10\n"
                                           "BANDA FILA DETALLE ALTO 5\n  CAMPO N ANCHO 40 ALTO 5\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    InitReport(definition.c_str(), nullptr);
    Messages messages;
    SetPage(c.width, c.length);
    SetFont("ARIAL", 4444405, 0);  // refused: the size stays, the name and colour are taken
    StoreRows("FILA", 3);
    const fs::path path = TestDir() / "paper.pdf";
    ASSERT_EQ(VireloExportPdf(path.c_str()), 1);
    const Pdf pdf = ReadPdf(path);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_NEAR(pdf.pages[0].width, c.expectWidthMm * kPtPerMm, 0.01);
    EXPECT_NEAR(pdf.pages[0].height, c.expectLengthMm * kPtPerMm, 0.01);
    EXPECT_NE(pdf.pages[0].Find("row3"), nullptr);
    std::vector<std::string> expected;
    if (*c.message) expected.push_back(c.message);
    expected.push_back("ERROR: Tamano de fuente fuera de rango: 4444405 (hasta 1000 puntos)");
    ASSERT_EQ(messages.All().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(messages.All()[i].rfind(expected[i], 0), 0u) << messages.All()[i];
    }
  }
}

TEST(Output, PdfTitleIsTheReportTitle) {
  const struct {
    const char* host;
    const char* expected;
  } cases[] = {
      {nullptr, "Paginas"},                // the definition's TITULO
      {"", "Paginas"},                     // an empty title keeps it
      {"Ventas del día", "Ventas del día"},  // a host title replaces it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host ? c.host : "(null)");
    InitReport(Fixture("pages.rep").c_str(), c.host);
    const fs::path path = TestDir() / "title.pdf";
    ASSERT_EQ(VireloExportPdf(path.c_str()), 1);
    const Pdf pdf = ReadPdf(path);
    EXPECT_EQ(pdf.title, c.expected);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_EQ(pdf.pages[0].Lines().front().rfind(c.expected, 0), 0u) << "the header prints the same title";
  }
}

TEST(Output, SecondExportOfTheSameStoreGivesTheSameText) {
  InitReport(Fixture("pages.rep").c_str(), nullptr);
  StoreRows("FILA", 120);
  const fs::path first = TestDir() / "first.pdf", second = TestDir() / "second.pdf";
  ASSERT_EQ(VireloExportPdf(first.c_str()), 3);
  ASSERT_EQ(VireloExportPdf(second.c_str()), 3) << "the records stay in the store";
  const Pdf a = ReadPdf(first), b = ReadPdf(second);
  ASSERT_EQ(a.pages.size(), 3u);
  ASSERT_EQ(b.pages.size(), 3u);
  for (std::size_t p = 0; p < a.pages.size(); ++p) {
    EXPECT_EQ(a.pages[p].text, b.pages[p].text) << "page " << p + 1;
    EXPECT_NE(a.pages[p].text.find("row"), std::string::npos);
  }
}

TEST(Output, SourceDateEpochMakesExportsByteIdentical) {
  ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0);  // 2023-11-14 22:13:20 UTC
  InitReport(Fixture("text.rep").c_str(), "Fijo");
  StoreRows("FILA", 80);
  const fs::path first = TestDir() / "a.pdf", second = TestDir() / "b.pdf";
  ASSERT_EQ(VireloExportPdf(first.c_str()), 2);
  ASSERT_EQ(VireloExportPdf(second.c_str()), 2);
  const std::string a = ReadBytes(first), b = ReadBytes(second);
  ASSERT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b) << "the two files differ";
  const Pdf pdf = ReadPdf(first);
  EXPECT_EQ(pdf.created, 1700000000);
  EXPECT_EQ(pdf.modified, 1700000000);
  ASSERT_EQ(pdf.pages.size(), 2u);
  EXPECT_EQ(pdf.pages[1].Lines().back(), "Fecha 14/11/2023") << "printed dates follow the same clock";
}

TEST(Output, NoActiveReportGivesMinusOneAndNoMessage) {
  Messages messages;
  const fs::path dir = TestDir();
  EXPECT_EQ(VireloExportPdf((dir / "none.pdf").c_str()), -1);
  EXPECT_EQ(VireloExportPng((dir / "none-%d.png").c_str(), 50), -1);
  EXPECT_TRUE(messages.All().empty());
  EXPECT_TRUE(FilesIn(dir).empty());
}

TEST(Output, UnwritablePathGivesMinusOneAndOneMessageNamingIt) {
  const fs::path dir = TestDir();
  fs::create_directory(dir / "taken.pdf");
  const fs::path cases[] = {
      dir / "missing" / "out.pdf",  // no such directory
      dir / "taken.pdf",            // a directory stands there
  };
  InitReport(Fixture("text.rep").c_str(), nullptr);
  StoreRows("FILA", 3);
  for (const fs::path& path : cases) {
    SCOPED_TRACE(path.string());
    Messages messages;
    EXPECT_EQ(VireloExportPdf(path.c_str()), -1);
    ASSERT_EQ(messages.All().size(), 1u);
    EXPECT_NE(messages.All()[0].find(path.string()), std::string::npos) << messages.All()[0];
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"taken.pdf"}) << "no partial file left behind";
  }
}

class Png : public ::testing::TestWithParam<int> {};

TEST_P(Png, OnePngPerPageAtTheResolution) {
  const int dpi = GetParam();
  InitReport(Fixture("pages.rep").c_str(), nullptr);
  StoreRows("FILA", 60);  // two pages
  const fs::path dir = TestDir();
  ASSERT_EQ(VireloExportPng((dir / "page-%d.png").c_str(), dpi), 2);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"page-1.png", "page-2.png"}));
  const int width = static_cast<int>(std::ceil(595.276 * dpi / 72)), height = static_cast<int>(std::ceil(841.89 * dpi / 72));
  for (const char* name : {"page-1.png", "page-2.png"}) {
    const PngSize size = ReadPngSize(dir / name);
    EXPECT_EQ(size.width, width) << name;
    EXPECT_EQ(size.height, height) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Output, Png, ::testing::Values(50, 72, 150));

TEST(Output, PngPatternPercentSignsAndFailures) {
  InitReport(Fixture("text.rep").c_str(), nullptr);
  StoreRows("FILA", 2);
  const fs::path dir = TestDir();
  {
    Messages messages;
    EXPECT_EQ(VireloExportPng((dir / "100%%-%d.png").c_str(), 30), 1);
    EXPECT_TRUE(messages.All().empty());
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"100%-1.png"});
    fs::remove(dir / "100%-1.png");
  }
  const struct {
    const char* pattern;
    int dpi;
    const char* named;  // what the message must name
  } invalid[] = {
      {"page.png", 50, "page.png"},              // no page number
      {"p-%d-%d.png", 50, "p-%d-%d.png"},        // two
      {"p-%s-%d.png", 50, "p-%s-%d.png"},        // another conversion
      {"p-%d%", 50, "p-%d%"},                    // a lone % at the end
      {"p-%d.png", 0, "dpi"},                    // no resolution
      {"p-%d.png", 100000, "dpi"},               // beyond any printer
      {"missing/p-%d.png", 50, "missing/p-1.png"},  // no such directory
  };
  for (const auto& c : invalid) {
    SCOPED_TRACE(std::string(c.pattern) + " at " + std::to_string(c.dpi));
    Messages messages;
    EXPECT_EQ(VireloExportPng((dir / c.pattern).c_str(), c.dpi), -1);
    ASSERT_EQ(messages.All().size(), 1u);
    EXPECT_NE(messages.All()[0].find(c.named), std::string::npos) << messages.All()[0];
    EXPECT_TRUE(FilesIn(dir).empty());
  }
}

}  // namespace
}  // namespace virelo::test
