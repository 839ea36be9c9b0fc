// Barcodes as the host sees them: values given through AgrItem, pages
// exported, the symbols read back by a scanner program (zbarimg) or measured.
#include <gtest/gtest.h>
#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "graphics_support.h"

namespace virelo::test {
namespace {

constexpr int kDpi = 300;
// Where the field B of the definitions below lands on the page, in millimetres.
constexpr double kFieldX = 10, kFieldY = 7, kFieldW = 80, kFieldH = 20;
constexpr double kMmPerCharWidthUnit = 0.75 * 25.4 / 72;  // CharWidth counts 1/96 inch

std::string Definition(const std::string& type, const std::string& clauses = "") {
  return "PAPEL 100 70 MARGEN 5 5 5 5\n"
         "BANDA DET DETALLE ALTO 30\n"
         "  CAMPO B BARRAS TIPO " + type + " MARGEN 5 2 ANCHO 80 ALTO 20 " + clauses + "\n";
}

// A report with one detail record per code.
void Load(const std::string& definition, const std::vector<std::string>& codes) {
  const std::string path = WriteFile("report.rep", definition);
  InitReport(path.c_str(), nullptr);
  const int band = FindBand("DET");
  ASSERT_GE(band, 0);
  for (const std::string& code : codes) AgrItem(band, FindItem(band, "B"), code.c_str());
}

std::string ExportPng() {
  const std::string pattern = (TestDir() / "page%d.png").string();
  EXPECT_EQ(VireloExportPng(pattern.c_str(), kDpi), 1);
  return (TestDir() / "page1.png").string();
}

std::string ExportPdf() {
  const std::string path = (TestDir() / "page.pdf").string();
  EXPECT_EQ(VireloExportPdf(path.c_str()), 1);
  return path;
}

std::string PdfText(const std::string& pdf) { return CommandOutput("pdftotext -q '" + pdf + "' -"); }

std::string WithoutSpace(std::string s) {
  std::erase_if(s, [](unsigned char c) { return std::isspace(c); });
  return s;
}

struct Scanned {
  const char* name;
  const char* type;
  const char* code;
  const char* scanned;  // as zbarimg reports it
  const char* digits;   // printed under the bars, spaces left out
};

class BarcodeScans : public ::testing::TestWithParam<Scanned> {};

TEST_P(BarcodeScans, ReadBackAsGiven) {
  const Scanned& c = GetParam();
  Messages messages;
  Load(Definition(c.type), {c.code});
  const std::string png = ExportPng();
  EXPECT_EQ(CommandOutput("zbarimg -q -Supca.enable '" + png + "'"), std::string(c.scanned) + "\n");
  EXPECT_EQ(WithoutSpace(PdfText(ExportPdf())), c.digits);
  EXPECT_TRUE(messages.All().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Symbologies, BarcodeScans,
    ::testing::Values(
        Scanned{"code39", "CODIGO39", "ABC-123", "CODE-39:ABC-123", ""},
        Scanned{"code39_check", "CODIGO39C", "ABC-123", "CODE-39:ABC-123W", ""},  // mod 43 of the characters: W
        Scanned{"ean13", "EAN13", "4006381333931", "EAN-13:4006381333931", "4006381333931"},
        Scanned{"ean8", "EAN8", "96385074", "EAN-8:96385074", "96385074"},
        Scanned{"ean8_check_digit_added", "EAN8", "9638507", "EAN-8:96385074", "96385074"},
        Scanned{"upca", "UPCA", "03600029145", "UPC-A:036000291452", "036000291452"},
        Scanned{"upca_with_check_digit", "UPCA", "036000291452", "UPC-A:036000291452", "036000291452"},
        Scanned{"code128", "CODIGO128", "Virelo-128 ok", "CODE-128:Virelo-128 ok", ""},
        // LEGIBLE prints the code under linear bars, in the host's text.
        Scanned{"code128_legible", "CODIGO128 LEGIBLE", "Virelo-128 ok", "CODE-128:Virelo-128 ok", "Virelo-128ok"},
        Scanned{"code39_legible", "CODIGO39 LEGIBLE", "ABC-123", "CODE-39:ABC-123", "*ABC-123*"},
        // Application identifiers in parentheses; the scanner gives the element string without them.
        Scanned{"gs1_128", "GS1128", "(01)09501101530003(17)270101(10)AB-12",
                "CODE-128:01095011015300031727010110AB-12", ""},
        Scanned{"gs1_128_legible", "GS1128 LEGIBLE", "(01)09501101530003(17)270101(10)AB-12",
                "CODE-128:01095011015300031727010110AB-12", "(01)09501101530003(17)270101(10)AB-12"},
        Scanned{"itf", "ITF", "12345678", "I2/5:12345678", ""},
        Scanned{"itf_check", "ITFC", "1234567", "I2/5:12345670", ""},
        // The length switch of the value reaches the drawing.
        Scanned{"ean13_field_given_8_digits", "EAN13", "96385074", "EAN-8:96385074", "96385074"},
        Scanned{"ean13_field_given_12_digits", "EAN13", "036000291452", "UPC-A:036000291452", "036000291452"},
        Scanned{"upca_field_given_13_digits", "UPCA", "4006381333931", "EAN-13:4006381333931", "4006381333931"}),
    [](const auto& info) { return std::string(info.param.name); });

// zbar has no Postnet decoder: the bars are read from the page. 12345 has
// the check digit 5; each digit is five bars, two of them tall, between two tall frame bars.
TEST(Postnet, TallAndShortBarsSpellTheDigits) {
  Load(Definition("POSTNET"), {"12345"});
  const Page page(ExportPng(), kDpi);
  ASSERT_TRUE(page.Loaded());
  const std::vector<double> bars = page.DarkRuns(kFieldX, kFieldY + kFieldH - 1, kFieldW);
  const std::vector<double> tall = page.DarkRuns(kFieldX, kFieldY + 1, kFieldW);
  std::string pattern;
  for (double x : bars) {
    const bool isTall = std::any_of(tall.begin(), tall.end(), [x](double t) { return std::abs(t - x) < 0.1; });
    pattern += isTall ? 'T' : 's';
  }
  EXPECT_EQ(pattern, "T" "sssTT" "ssTsT" "ssTTs" "sTssT" "sTsTs" "sTsTs" "T");
  EXPECT_EQ(tall.size(), 14u);  // the short bars do not reach the top
  // Short bars stop well below the top of the field, tall ones reach it.
  EXPECT_LT(page.LongestDarkColumn(bars[1] - 0.05, kFieldY, 0.1, kFieldH), kFieldH * 0.6);
  EXPECT_GT(page.LongestDarkColumn(bars[0] - 0.05, kFieldY, 0.1, kFieldH), kFieldH * 0.9);
}

struct AutoWidth {
  const char* name;
  const char* type;
  const char* code;
  const char* clause;
  int characters;  // symbol characters the width counts
  int charWidth;
};

class BarcodeAutoWidth : public ::testing::TestWithParam<AutoWidth> {};

TEST_P(BarcodeAutoWidth, FieldBecomesCharactersTimesCharWidth) {
  const AutoWidth& c = GetParam();
  Load(Definition(c.type, c.clause), {c.code});
  const Page page(ExportPng(), kDpi);
  const double width = c.characters * c.charWidth * kMmPerCharWidthUnit;
  EXPECT_NEAR(DescribeItem("DET", "B")["size"]["width"].get<double>(), width, 1e-9);
  // The symbol is drawn into the new width: its bars lie inside it and fill most of it.
  const auto [left, right] = page.DarkExtent(kFieldX - 5, kFieldY, kFieldW + 5, kFieldH);
  EXPECT_GE(left, kFieldX);
  EXPECT_LE(right, kFieldX + width + 0.01);
  EXPECT_GT(right - left, width * 0.75);
}

INSTANTIATE_TEST_SUITE_P(
    Symbologies, BarcodeAutoWidth,
    ::testing::Values(AutoWidth{"code39", "CODIGO39", "ABC123", "AUTOANCHO 10", 8, 10},  // start and stop count
                      AutoWidth{"code39_check", "CODIGO39C", "ABC123", "AUTOANCHO 10", 9, 10},
                      AutoWidth{"code39_default_char_width", "CODIGO39", "ABC123", "AUTOANCHO", 8, 7},
                      AutoWidth{"code128", "CODIGO128", "Hello-128", "AUTOANCHO 10", 12, 10},  // start, check, stop
                      AutoWidth{"code128_set_switches", "CODIGO128", "AB123456", "AUTOANCHO 10", 9, 10},
                      AutoWidth{"itf", "ITF", "123456", "AUTOANCHO 10", 6, 10},
                      AutoWidth{"itf_check", "ITFC", "12345", "AUTOANCHO 10", 6, 10},
                      AutoWidth{"postnet", "POSTNET", "12345", "AUTOANCHO 10", 6, 10},
                      AutoWidth{"ean13", "EAN13", "4006381333931", "AUTOANCHO 10", 12, 10},
                      AutoWidth{"ean8", "EAN8", "96385074", "AUTOANCHO 10", 8, 10},
                      AutoWidth{"upca", "UPCA", "036000291452", "AUTOANCHO 10", 12, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// zint reads a Code 128's bytes as Latin-1; the text under the bars is the host's.
TEST(BarcodeLegible, PrintsTheHostsText) {
  Load(Definition("CODIGO128 LEGIBLE"), {"Año-128"});
  EXPECT_EQ(WithoutSpace(PdfText(ExportPdf())), "Año-128");
}

// The width is set each time the field draws: one record after another.
TEST(BarcodeAutoWidthEachDraw, FollowsEveryCode) {
  Load(Definition("CODIGO39", "AUTOANCHO 10"), {"A", "ABCDEFGH"});
  const Page page(ExportPng(), kDpi);
  const auto first = page.DarkExtent(kFieldX, kFieldY, kFieldW, kFieldH);
  const auto second = page.DarkExtent(kFieldX, kFieldY + 30, kFieldW, kFieldH);
  // Three and ten characters; the bars are the symbol less its quiet zones of ten modules a side.
  EXPECT_NEAR(first.second - first.first, 38.0 / 58 * 3 * 10 * kMmPerCharWidthUnit, 0.1);
  EXPECT_NEAR(second.second - second.first, 129.0 / 149 * 10 * 10 * kMmPerCharWidthUnit, 0.1);
  EXPECT_NEAR(DescribeItem("DET", "B")["size"]["width"].get<double>(), 10 * 10 * kMmPerCharWidthUnit, 1e-9);
}

struct Refused {
  const char* name;
  const char* type;
  const char* code;
};

class BarcodeRefused : public ::testing::TestWithParam<Refused> {};

// A code its symbology cannot carry prints as text in place of the bars, without a message.
TEST_P(BarcodeRefused, PrintsTheCodeAsText) {
  const Refused& c = GetParam();
  Messages messages;
  Load(Definition(c.type), {c.code});
  const Page page(ExportPng(), kDpi);
  ASSERT_TRUE(page.Loaded());
  EXPECT_LT(page.LongestDarkColumn(kFieldX, kFieldY, kFieldW, kFieldH), 5.0) << "bars were drawn";
  EXPECT_GT(page.LongestDarkColumn(kFieldX, kFieldY, kFieldW, kFieldH), 1.0) << "no text was drawn";
  EXPECT_EQ(WithoutSpace(PdfText(ExportPdf())), c.code);
  EXPECT_TRUE(messages.All().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, BarcodeRefused,
    ::testing::Values(Refused{"ean13_letters", "EAN13", "40063813339AB"},
                      Refused{"ean13_wrong_check_digit", "EAN13", "4006381333932"},
                      Refused{"ean13_five_digits_would_be_an_add_on", "EAN13", "12345"},
                      Refused{"ean13_ten_digits_would_be_padded", "EAN13", "4006381333"},
                      Refused{"ean8_wrong_check_digit", "EAN8", "96385075"},
                      Refused{"upca_ten_digits_would_be_padded", "UPCA", "0360002914"},
                      Refused{"itf_odd_count_would_be_padded", "ITF", "12345"},
                      Refused{"itf_check_even_count_would_be_padded", "ITFC", "123456"},
                      Refused{"postnet_four_digits", "POSTNET", "1234"},
                      Refused{"code39_lower_case", "CODIGO39", "abc-123"},
                      Refused{"gs1_128_without_parentheses", "GS1128", "0109501101530003"},
                      Refused{"gs1_128_wrong_gtin_check_digit", "GS1128", "(01)09501101530004"},
                      Refused{"gs1_128_unknown_identifier", "GS1128", "(99999)12"}),
    [](const auto& info) { return std::string(info.param.name); });



// 2-D symbols and GS1-128 read back from PNG pages at a modest scanner's and
// a printer's resolution, each by a reader that knows its symbology: zbar
// (QR Code, GS1-128), libdmtx (Data Matrix), ZXing (PDF417, which zbar 0.23
// does not read).
enum class Reader { Zbar, Dmtx, Zxing };

std::string ReadBack(Reader reader, const std::string& png) {
  switch (reader) {
    case Reader::Zbar: return CommandOutput("zbarimg -q --raw '" + png + "'");
    case Reader::Dmtx: return CommandOutput("dmtxread -N1 '" + png + "'") + "\n";
    case Reader::Zxing: {
      const std::string out = CommandOutput(std::string(VIRELO_ZXING) + " 'file://" + png + "'");
      const std::string mark = "Raw result:\n";
      const auto at = out.find(mark);
      if (at == std::string::npos) return out;
      const auto end = out.find('\n', at + mark.size());
      return out.substr(at + mark.size(), end - at - mark.size()) + "\n";
    }
  }
  return {};
}

struct Read2D {
  const char* name;
  const char* type;  // with its clauses
  const char* code;
  Reader reader;
  const char* expected = nullptr;  // what the reader gives, when it is not the code
};

constexpr const char* kUrl = "https://example.com/r?id=42";
constexpr const char* kSpanish = "Año 2027: ñandú, 10 €";

const Read2D kReads[] = {
    {"qr", "QR", kUrl, Reader::Zbar},
    {"qr_level_l", "QR CORRECCION L", kUrl, Reader::Zbar},
    {"qr_level_h", "QR CORRECCION H", kUrl, Reader::Zbar},
    {"qr_utf8", "QR", kSpanish, Reader::Zbar},
    {"datamatrix", "DATAMATRIX", kUrl, Reader::Dmtx},
    // libdmtx hands on the ECI designator (26, UTF-8) in front of the text.
    {"datamatrix_utf8", "DATAMATRIX", kSpanish, Reader::Dmtx, "\x1A" "Año 2027: ñandú, 10 €"},
    {"pdf417", "PDF417", kUrl, Reader::Zxing},
    {"pdf417_utf8", "PDF417", kSpanish, Reader::Zxing},
    {"gs1_128", "GS1128", "(01)09501101530003(3103)000750", Reader::Zbar, "01095011015300033103000750"},
};

class MatrixScans : public ::testing::TestWithParam<std::tuple<Read2D, int>> {};

TEST_P(MatrixScans, ReadBackAsGiven) {
  const auto& [c, dpi] = GetParam();
  Messages messages;
  Load(Definition(c.type), {c.code});
  const std::string pattern = (TestDir() / "page%d.png").string();
  ASSERT_EQ(VireloExportPng(pattern.c_str(), dpi), 1);
  std::string expected = c.expected ? c.expected : c.code;
  EXPECT_EQ(ReadBack(c.reader, (TestDir() / "page1.png").string()), expected + "\n");
  EXPECT_TRUE(messages.All().empty());
}

INSTANTIATE_TEST_SUITE_P(Symbologies, MatrixScans,
                         ::testing::Combine(::testing::ValuesIn(kReads), ::testing::Values(200, 300)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "dpi";
                         });

// Top and bottom of the dark pixels in a region, in millimetres.
std::pair<double, double> DarkRows(const Page& page, double x, double y, double w, double h) {
  double top = -1, bottom = -1;
  for (double at = y; at < y + h; at += 0.02) {
    if (page.DarkExtent(x, at, w, 0.02).second > 0) {
      if (top < 0) top = at;
      bottom = at + 0.02;
    }
  }
  return {top, bottom};
}

struct Square {
  const char* name;
  const char* type;
  const char* width;  // the field's ANCHO, mm; its height is 20
  double fieldW;
  int modules;  // across the symbol, quiet zones left out, for kUrl
  int quiet;    // the quiet zone of the symbology, in modules
};

// A 2-D symbol in a field of another shape keeps square modules: the symbol
// is as wide as it is tall, centred, with its quiet zone inside the field on
// the side that limits it.
class MatrixShape : public ::testing::TestWithParam<Square> {};

TEST_P(MatrixShape, SquareModulesAndQuietZone) {
  const Square& c = GetParam();
  const std::string definition = "PAPEL 100 70 MARGEN 5 5 5 5\nBANDA DET DETALLE ALTO 30\n  CAMPO B BARRAS TIPO " +
                                 std::string(c.type) + " MARGEN 5 2 ANCHO " + c.width + " ALTO 20\n";
  Load(definition, {kUrl});
  const Page page(ExportPng(), kDpi);
  ASSERT_TRUE(page.Loaded());
  const double pixel = 25.4 / kDpi;
  const auto [left, right] = page.DarkExtent(kFieldX, kFieldY, c.fieldW, kFieldH);
  const auto [top, bottom] = DarkRows(page, kFieldX, kFieldY, c.fieldW, kFieldH);
  ASSERT_GT(right, left);
  ASSERT_GT(bottom, top);
  EXPECT_NEAR(right - left, bottom - top, 2 * pixel) << "modules are not square";
  const double module = (right - left) / c.modules;
  const double limit = std::min(c.fieldW, kFieldH);
  EXPECT_NEAR(module * (c.modules + 2 * c.quiet), limit, 2 * pixel) << "the symbol does not fill its field";
  EXPECT_NEAR((left + right) / 2, kFieldX + c.fieldW / 2, pixel);
  EXPECT_NEAR((top + bottom) / 2, kFieldY + kFieldH / 2, pixel);
  const double quiet = c.fieldW < kFieldH ? left - kFieldX : top - kFieldY;
  EXPECT_NEAR(quiet, c.quiet * module, 2 * pixel);
}

INSTANTIATE_TEST_SUITE_P(Symbologies, MatrixShape,
                         ::testing::Values(Square{"qr_wide_field", "QR", "80", 80, 29, 4},
                                           Square{"qr_narrow_field", "QR", "12", 12, 29, 4},
                                           Square{"datamatrix_wide_field", "DATAMATRIX", "80", 80, 22, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace virelo::test
