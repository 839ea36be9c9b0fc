// The definition file's header section: report-wide settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "definition/RepParser.h"
#include "engine/units.h"
#include "platform/errors.h"
#include "runtime/RepDef.h"
#include "test_support.h"

namespace virelo::definition {
namespace {

using engine::kPointsPerMm;
using engine::TQRPaperSize;
using engine::TQRUnit;

// Feeds definition texts to CargueDefinicion and compares the report they leave behind with an
// expected one. Of copies a report's header settings into a plain Settings value, a case edits a
// copy of the defaults, and ExpectSettings compares the two field by field. Because a case states
// only its differences, a clause that disturbs some other setting fails as well. The later tests
// load from a path instead, to cover errors part way through, block boundaries, and a path that
// does not exist.
constexpr double kMm = kPointsPerMm;
// Points to the inch, so 8.5 by 11 inches is expected as 612 by 792 points.
constexpr double kInch = 72.0;

// The report-wide settings, sizes in points so rows need not know the unit.
struct Settings {
  std::string title;
  int columns = 0;
  int printerIndex = 0;
  TQRUnit unit{};
  TQRPaperSize paper{};
  double widthPt = 0, lengthPt = 0;
  // Entries 0 and 2 lie along the width and 1 and 3 along the length: the characters case expects
  // 7.2 points for the first pair and 12 for the second.
  std::array<double, 4> marginsPt{};
  platform::TFont font;
  // Shows whether bands or fields were created: one BANDA makes it 1, while CAMPO clauses ahead of
  // any band must leave it as in a new report.
  std::size_t components = 0;
};

// The result holds copies, so it keeps the old values while the report is changed later, and it
// may outlive the report. The list is positional and must follow the order of the fields in
// Settings: columns and printerIndex are both int, and width and length both double, so a swapped
// pair would still compile.
Settings Of(const runtime::TQRep& report) {
  const auto& page = report.Page();
  return {report.ReportTitle(), page.Columns(), report.PrinterSettings().PrinterIndex, report.Units(),
          page.PaperSize(),     page.WidthPt(), page.LengthPt(),
          page.MarginsPt(),     report.Font(),  report.ComponentCount()};
}

// The checks are EXPECT and not ASSERT, so one run shows each setting that differs. Unit and paper
// are compared by name to make a failure readable, and sizes with a tolerance because they come
// from multiplying by a conversion factor.
void ExpectSettings(const Settings& got, const Settings& want) {
  EXPECT_EQ(got.title, want.title);
  EXPECT_EQ(got.columns, want.columns);
  EXPECT_EQ(got.printerIndex, want.printerIndex);
  EXPECT_EQ(engine::UnitName(got.unit), engine::UnitName(want.unit));
  EXPECT_EQ(engine::PaperName(got.paper), engine::PaperName(want.paper));
  EXPECT_NEAR(got.widthPt, want.widthPt, 1e-6);
  EXPECT_NEAR(got.lengthPt, want.lengthPt, 1e-6);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got.marginsPt[i], want.marginsPt[i], 1e-6) << "margin " << i;
  EXPECT_EQ(got.font, want.font);
  EXPECT_EQ(got.components, want.components);
}

// A report as InitReport hands it over, with a printer chosen beforehand so
// that only IMPRESORA is seen to change it.
std::unique_ptr<runtime::TQRep> NewReport() {
  auto report = std::make_unique<runtime::TQRep>();
  // The value has to differ from the -1 that the IMPRESORA cases expect, or those cases could not
  // tell a selected default printer from a clause that did nothing.
  report->PrinterSettings().PrinterIndex = 3;
  return report;
}

// One row of the table: the text to read and the edit that turns a new report's settings into the
// expected ones. An empty edit means that the text must change nothing.
struct HeaderCase {
  const char* reason;
  std::string text;
  std::function<void(Settings&)> change;  // applied to the settings of a new report
};

TEST(Header, Settings) {
  // The one-byte token that the reader yields at the end of the text; a TITULO with nothing after
  // it takes this byte as its title. It must be declared before the table, because the lambda of
  // that case captures it by reference.
  const std::string kEnd(1, '\x1a');
  // Clause order matters in many rows. MEDIDA converts nothing already set, so MARGEN 1 MEDIDA
  // PULGADAS keeps 1 mm. A later MARGEN converts the whole list of numbers again, so MARGEN 1 2 3
  // 4 MEDIDA PULGADAS MARGEN 1 gives 72, 144, 216 and 288 points, although only the first number
  // was repeated.
  const std::vector<HeaderCase> cases = {
      {"comments and white space set nothing", "REM TITULO x\n/* TITULO y\nMARGEN 1 */ -- COLUMNAS 2\n# PAPEL A5\n\n",
       [](Settings&) {}},
      {"unrecognised words are skipped one by one", "FOO 12 'bar' , TITULO X", [](Settings& s) { s.title = "X"; }},

      // TITULO
      {"a quoted title keeps its case", "TITULO 'Ventas del mes'", [](Settings& s) { s.title = "Ventas del mes"; }},
      {"an unquoted title is upper-cased", "TITULO ventas", [](Settings& s) { s.title = "VENTAS"; }},
      {"a quoted keyword in capitals is the keyword", "'TITULO' X", [](Settings& s) { s.title = "X"; }},
      {"a quoted keyword in other case is a word", "'Titulo' X", [](Settings&) {}},
      {"a later title replaces an earlier one", "TITULO A TITULO B", [](Settings& s) { s.title = "B"; }},
      {"TITULO as the last token takes the end-mark token", "TITULO", [&](Settings& s) { s.title = kEnd; }},

      // COLUMNAS
      {"a column count", "COLUMNAS 3", [](Settings& s) { s.columns = 3; }},
      {"COLUMNAS before a keyword is 1 and the keyword acts", "COLUMNAS 3 COLUMNAS TITULO X",
       [](Settings& s) { s.columns = 1, s.title = "X"; }},
      {"COLUMNAS 0 leaves the count", "COLUMNAS 3 COLUMNAS 0", [](Settings& s) { s.columns = 3; }},
      {"COLUMNAS as the last token gives 1", "COLUMNAS 3 COLUMNAS", [](Settings& s) { s.columns = 1; }},

      // IMPRESORA
      {"a pattern that matches nothing selects the default printer", "IMPRESORA 'NO SUCH PRINTER*'",
       [](Settings& s) { s.printerIndex = -1; }},
      {"an unquoted * is a token of its own, skipped", "IMPRESORA NOSUCH* TITULO X",
       [](Settings& s) { s.printerIndex = -1, s.title = "X"; }},
      {"the pattern token is consumed whatever it is", "IMPRESORA TITULO X",
       [](Settings& s) { s.printerIndex = -1; }},
      {"IMPRESORA as the last token", "IMPRESORA", [](Settings& s) { s.printerIndex = -1; }},

      // MEDIDA
      {"PULGADAS", "MEDIDA PULGADAS", [](Settings& s) { s.unit = TQRUnit::Inches; }},
      {"PUNTOS", "MEDIDA PUNTOS", [](Settings& s) { s.unit = TQRUnit::Pixels; }},
      {"CARACTERES", "MEDIDA CARACTERES", [](Settings& s) { s.unit = TQRUnit::Characters; }},
      {"ESTANDAR", "MEDIDA ESTANDAR", [](Settings& s) { s.unit = TQRUnit::Native; }},
      {"milimetros, upper-cased", "MEDIDA PUNTOS MEDIDA milimetros", [](Settings& s) { s.unit = TQRUnit::MM; }},
      {"an unknown word is inches and is consumed", "MEDIDA TITULO X", [](Settings& s) { s.unit = TQRUnit::Inches; }},
      {"MEDIDA as the last token", "MEDIDA", [](Settings& s) { s.unit = TQRUnit::Inches; }},

      // MARGEN, in the unit current when it is given
      {"four margins in millimetres", "MARGEN 10 20 30 40",
       [](Settings& s) { s.marginsPt = {10 * kMm, 20 * kMm, 30 * kMm, 40 * kMm}; }},
      {"a first clause keeps the page's other margins", "MARGEN 5",
       [](Settings& s) { s.marginsPt[0] = 5 * kMm; }},
      {"a second clause passes on the first one's values", "MARGEN 10 20 30 40 MARGEN 5",
       [](Settings& s) { s.marginsPt = {5 * kMm, 20 * kMm, 30 * kMm, 40 * kMm}; }},
      {"a margin given before MEDIDA stays in millimetres", "MARGEN 1 MEDIDA PULGADAS",
       [](Settings& s) { s.unit = TQRUnit::Inches, s.marginsPt[0] = 1 * kMm; }},
      {"a margin given after MEDIDA is in its unit", "MEDIDA PULGADAS MARGEN 1",
       [](Settings& s) { s.unit = TQRUnit::Inches, s.marginsPt[0] = 1 * kInch; }},
      {"the margin list holds numbers: a later clause reassigns them in the new unit",
       "MARGEN 1 2 3 4 MEDIDA PULGADAS MARGEN 1",
       [](Settings& s) { s.unit = TQRUnit::Inches, s.marginsPt = {1 * kInch, 2 * kInch, 3 * kInch, 4 * kInch}; }},
      {"points", "MEDIDA PUNTOS MARGEN 36 18",
       [](Settings& s) { s.unit = TQRUnit::Pixels, s.marginsPt[0] = 36, s.marginsPt[1] = 18; }},
      {"characters differ by axis", "MEDIDA CARACTERES MARGEN 1 1 1 1",
       [](Settings& s) { s.unit = TQRUnit::Characters, s.marginsPt = {7.2, 12, 7.2, 12}; }},

      // PAPEL
      {"a width and a length make custom paper", "PAPEL 100 150",
       [](Settings& s) { s.paper = TQRPaperSize::Custom, s.widthPt = 100 * kMm, s.lengthPt = 150 * kMm; }},
      {"210 by 297 in numbers is custom, not A4", "PAPEL 210 297",
       [](Settings& s) { s.paper = TQRPaperSize::Custom, s.widthPt = 210 * kMm, s.lengthPt = 297 * kMm; }},
      {"a width alone keeps the length", "PAPEL 100",
       [](Settings& s) { s.paper = TQRPaperSize::Custom, s.widthPt = 100 * kMm; }},
      {"A5 loads its own size", "PAPEL A5",
       [](Settings& s) { s.paper = TQRPaperSize::A5, s.widthPt = 148 * kMm, s.lengthPt = 210 * kMm; }},
      {"a paper word after custom paper", "PAPEL 100 150 PAPEL CARTA",
       [](Settings& s) { s.paper = TQRPaperSize::Letter, s.widthPt = 8.5 * kInch, s.lengthPt = 11 * kInch; }},
      {"numbers after a paper word are skipped, not taken", "PAPEL A5 100 150 PAPEL XYZ",
       [](Settings& s) { s.paper = TQRPaperSize::Custom; }},
      {"an unknown word is custom paper with the record's size", "PAPEL 100 150 PAPEL A5 PAPEL XYZ",
       [](Settings& s) { s.paper = TQRPaperSize::Custom, s.widthPt = 100 * kMm, s.lengthPt = 150 * kMm; }},
      {"an unknown word is consumed", "PAPEL TITULO X", [](Settings& s) { s.paper = TQRPaperSize::Custom; }},
      {"DEFAULT is stored alone", "PAPEL DEFAULT", [](Settings& s) { s.paper = TQRPaperSize::Default; }},
      {"PAPEL as the last token is custom", "PAPEL A5 PAPEL", [](Settings& s) { s.paper = TQRPaperSize::Custom; }},
      {"paper in inches", "MEDIDA PULGADAS PAPEL 8.5 11",
       [](Settings& s) {
         // This is the same 612 by 792 points that PAPEL CARTA gives, but sizes given as numbers
         // stay Custom and are not matched to a named paper.
         s.unit = TQRUnit::Inches, s.paper = TQRPaperSize::Custom, s.widthPt = 8.5 * kInch, s.lengthPt = 11 * kInch;
       }},
      {"paper given before MEDIDA stays in millimetres", "PAPEL 100 150 MEDIDA PULGADAS",
       [](Settings& s) {
         // The sizes use kMm although the unit ends as inches: they were converted when PAPEL was
         // read, and MEDIDA affects only the clauses after it.
         s.unit = TQRUnit::Inches, s.paper = TQRPaperSize::Custom, s.widthPt = 100 * kMm, s.lengthPt = 150 * kMm;
       }},

      // FUENTE
      {"a font clause", "FUENTE ARIAL 12 NEGRITA", [](Settings& s) { s.font = {"ARIAL", 12, platform::clBlack, 1}; }},
      {"a font clause with colour", "FUENTE 'Courier New' 10 AZUL ITALICA",
       [](Settings& s) { s.font = {"Courier New", 10, platform::clBlue, platform::fsItalic}; }},

      // Where the header ends
      {"header keywords after the first BANDA are not applied",
       "TITULO A BANDA B1 DETALLE TITULO X COLUMNAS 4 MARGEN 1 MEDIDA PULGADAS PAPEL A5",
       [](Settings& s) { s.title = "A", s.components = 1; }},
      {"field clauses before the first BANDA create nothing", "CAMPO X ALTO 5 TITULO Y",
       [](Settings& s) { s.title = "Y"; }},
  };
  // Defaults are read from a real new report and not written out here, so the table still holds if
  // a default changes.
  const Settings fresh = Of(*NewReport());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // A new report for each case, since settings persist in a report and would leak into the next
    // row.
    auto report = NewReport();
    LectorDefinicion r(c.text, "test.rep");
    CargueDefinicion(*report, r);
    Settings want = fresh;
    // For COLUMNAS 3 this sets columns to 3 and leaves the rest of want at the defaults, which the
    // comparison then enforces.
    c.change(want);
    ExpectSettings(Of(*report), want);
  }
}

TEST(Header, FileReadingStopsAtConversionError) {
  const std::string path = test::TempFile("header-error.rep",
                                          "TITULO 'Ventas\n"
                                          "del mes'\n"
                                          "/* comentario\n"
                                          "   de bloque */ MARGEN 5\n"
                                          "COLUMNAS 2.5\n"
                                          "TITULO Otro\n");
  auto report = NewReport();
  Settings want = Of(*report);
  try {
    CargueDefinicion(*report, path.c_str());
    // Without this, a load that returned normally would bypass the handler and the message would
    // go unchecked.
    ADD_FAILURE() << "no conversion error";
  } catch (const platform::ConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "'2.5' is not a valid integer value (" + path + ", linea 5)");
  }
  want.title = "Ventas\ndel mes";
  want.marginsPt[0] = 5 * kMm;
  ExpectSettings(Of(*report), want);
}

TEST(Header, FileRealErrorNamesItsLine) {
  const std::string path = test::TempFile("header-real.rep", "MEDIDA PULGADAS\r\nPAPEL 8.5 1.2.3\r\n");
  auto report = NewReport();
  try {
    CargueDefinicion(*report, path.c_str());
    ADD_FAILURE() << "no conversion error";
  } catch (const platform::ConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "'1.2.3' is not a valid floating point value (" + path + ", linea 2)");
  }
  EXPECT_EQ(report->Units(), TQRUnit::Inches);
}

// Files are read in blocks; a token across a block boundary, bytes from 128
// up, CR LF line ends and a byte 26 near the end must read as they do from memory.
TEST(Header, FileReadsLikeText) {
  // COLUMNAS starts at byte 65532, across the first block's end.
  const std::string text = "TITULO 'A\xF1o \xFF'\r\n/*" + std::string(65511, 'x') + "*/ COLUMNAS 3\r\nMARGEN 7\r\n" +
                           std::string("\x1a") + "TITULO Otro\r\n";
  // The title line takes 16 bytes, the comment opening 2, the filler 65511, and the closing with
  // its space 3, which makes 65532. The eight letters of the keyword therefore straddle offset
  // 65536. An edit to the text that moves them stops the test here, before it could pass without
  // covering the boundary.
  ASSERT_EQ(text.find("COLUMNAS"), 65532u);
  const std::string path = test::TempFile("header-long.rep", text);
  auto fromFile = NewReport();
  CargueDefinicion(*fromFile, path.c_str());
  const auto fromText = NewReport();
  LectorDefinicion r(text, "test.rep");
  CargueDefinicion(*fromText, r);

  Settings want = Of(*NewReport());
  // The second TITULO follows byte 26 and must not be applied. Byte FF is worth checking because
  // it equals -1 as a signed char, the usual value of EOF.
  want.title = "A\xF1o \xFF";
  want.columns = 3;
  want.marginsPt[0] = 7 * kMm;
  {
    SCOPED_TRACE("file");
    ExpectSettings(Of(*fromFile), want);
  }
  {
    SCOPED_TRACE("text");
    ExpectSettings(Of(*fromText), want);
  }
}

// A path that cannot be opened is not an error to the caller: the load returns normally and the
// report keeps its settings.
TEST(Header, MissingFileChangesNothing) {
  auto report = NewReport();
  const Settings before = Of(*report);
  EXPECT_NO_THROW(CargueDefinicion(*report, "/nonexistent/virelo-test/none.rep"));
  ExpectSettings(Of(*report), before);
}

}  // namespace
}  // namespace virelo::definition
