// Page layout seen from a host: records go in through AgrItem, the PDF comes
// out through VireloExportPdf and is read back with its text positions.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "render_support.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace virelo::test {
namespace {

// Positions come out of the PDF with two decimals; layout errors are larger.
constexpr double kTol = 0.1;

double Mm(double mm) { return mm * kPtPerMm; }

int32_t Band(const char* name) {
  const int32_t band = FindBand(name);
  EXPECT_GE(band, 0) << "no band " << name;
  return band;
}

int32_t Item(int32_t band, const char* name) {
  const int32_t item = FindItem(band, name);
  EXPECT_GE(item, 0) << "no item " << name;
  return item;
}

std::string Code(const char* prefix, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%04d", prefix, n);
  return text;
}

// Exports the active report and reads the PDF back; the page count returned
// must match the pages in the file.
Pdf Export(const std::string& name) {
  const std::string path = (TestDir() / name).string();
  const int32_t pages = VireloExportPdf(path.c_str());
  Pdf pdf = ReadPdf(path);
  EXPECT_TRUE(pdf.loaded) << path;
  EXPECT_EQ(pages, static_cast<int32_t>(pdf.pages.size()));
  return pdf;
}

std::vector<std::string> Texts(const std::vector<Word>& words) {
  std::vector<std::string> out;
  for (const Word& w : words) out.push_back(w.text);
  return out;
}

TEST(FeedOrder, SubDetailRecordsPrintAfterTheirDetailRecord) {
  InitReport(Fixture("feed.rep").c_str(), nullptr);
  const int32_t det = Band("DET"), sd = Band("SD");
  const std::pair<int32_t, const char*> records[] = {
      {det, "DET-1"}, {sd, "SD-a"}, {sd, "SD-b"}, {det, "DET-2"}, {det, "DET-3"}, {sd, "SD-c"},
  };
  for (const auto& [band, value] : records) AgrItem(band, 0, value);

  const Pdf pdf = Export("feed.pdf");
  ASSERT_EQ(pdf.pages.size(), 1u);
  const PdfPage& page = pdf.pages[0];
  ASSERT_EQ(Texts(page.words), (std::vector<std::string>{"Titulo", "DET-1", "SD-a", "SD-b", "DET-2", "DET-3",
                                                         "SD-c", "Resumen"}));
  // One band instance per record, 6 mm each, below the 8 mm title band;
  // sub-detail rows carry their 20 mm indent.
  for (std::size_t i = 1; i + 1 < page.words.size(); ++i) {
    const Word& w = page.words[i];
    SCOPED_TRACE(w.text);
    EXPECT_NEAR(w.y, Mm(18 + 6 * (i - 1)), kTol);
    EXPECT_NEAR(w.x, Mm(w.text.rfind("SD", 0) == 0 ? 30 : 10), kTol);
  }
  EXPECT_NEAR(page.Find("Resumen")->y, Mm(18 + 6 * 6), kTol);
}

// Stores rows of pages.rep: code, name and amount per record.
void StoreRows(int count) {
  const int32_t fila = Band("FILA");
  const int32_t codigo = Item(fila, "CODIGO"), nombre = Item(fila, "NOMBRE"), importe = Item(fila, "IMPORTE");
  for (int i = 1; i <= count; ++i) {
    AgrItem(fila, codigo, Code("row", i).c_str());
    AgrItem(fila, nombre, ("Nombre" + std::to_string(i)).c_str());
    AgrItem(fila, importe, (std::to_string(i) + ".50").c_str());
  }
}

// The word after "Pagina" on its line: the page number.
std::string PageNumberOn(const PdfPage& page) {
  const Word* label = page.Find("Pagina");
  if (!label || label + 1 == page.words.data() + page.words.size()) return "(none)";
  return (label + 1)->text;
}

// The page header's "Pagina N" and the footer's "Pie" at their places.
void ExpectHeaderAndFooter(const PdfPage& page, int number) {
  const Word* title = page.Find("Paginas");
  ASSERT_NE(title, nullptr);
  EXPECT_NEAR(title->y, Mm(10), kTol);
  const Word* label = page.Find("Pagina");
  ASSERT_NE(label, nullptr);
  EXPECT_NEAR(label->y, Mm(10), kTol);
  ASSERT_EQ(PageNumberOn(page), std::to_string(number));
  const Word* digits = label + 1;
  EXPECT_NEAR(digits->y, label->y, kTol);
  EXPECT_NEAR(digits->x + digits->w, Mm(200), kTol) << "right-justified at the printable width";
  const Word* footer = page.Find("Pie");
  ASSERT_NE(footer, nullptr);
  EXPECT_NEAR(footer->y, Mm(287 - 10 + 5), kTol) << "footer band at the bottom margin";
  EXPECT_NEAR(footer->x + footer->w / 2, Mm(105), kTol) << "centred across the printable width";
}

TEST(Pagination, RowsFlowOverPagesWithHeaderAndFooterOnEveryPage) {
  InitReport(Fixture("pages.rep").c_str(), nullptr);
  StoreRows(300);

  const Pdf pdf = Export("pages.pdf");
  // 47 rows under the title band on page 1, 51 on the others, the summary
  // after the last row of page 6.
  const std::vector<int> rowsPerPage = {47, 51, 51, 51, 51, 49};
  ASSERT_EQ(pdf.pages.size(), rowsPerPage.size());
  int next = 1;
  for (std::size_t p = 0; p < pdf.pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const PdfPage& page = pdf.pages[p];
    ExpectHeaderAndFooter(page, static_cast<int>(p) + 1);
    EXPECT_EQ(page.Find("Portada") != nullptr, p == 0) << "the title band prints once, on the first page";
    EXPECT_EQ(page.Find("Resumen") != nullptr, p + 1 == pdf.pages.size());

    const std::vector<Word> rows = page.WithPrefix("row");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(rowsPerPage[p]));
    const double top = p == 0 ? Mm(10 + 10 + 20) : Mm(10 + 10);
    for (std::size_t k = 0; k < rows.size(); ++k, ++next) {
      ASSERT_EQ(rows[k].text, Code("row", next));
      EXPECT_NEAR(rows[k].y, top + Mm(5) * static_cast<double>(k), kTol) << rows[k].text;
    }
    if (const Word* summary = page.Find("Resumen"); summary && p + 1 == pdf.pages.size()) {
      EXPECT_NEAR(summary->y, rows.back().y + Mm(5 + 2), kTol);
    }
  }
  EXPECT_EQ(next, 301) << "every record printed once, in order";
}

TEST(Pagination, EmptyStorePrintsOnePageWithHeadersAndFootersOnly) {
  InitReport(Fixture("pages.rep").c_str(), nullptr);
  const Pdf pdf = Export("empty.pdf");
  ASSERT_EQ(pdf.pages.size(), 1u);
  ExpectHeaderAndFooter(pdf.pages[0], 1);
  EXPECT_EQ(pdf.pages[0].Find("Portada"), nullptr) << "no title band without records";
  EXPECT_EQ(pdf.pages[0].Find("Resumen"), nullptr) << "no summary band without records";
}

// The header's "Pagina n de m" of every page, in page order.
std::vector<std::string> PageHeaders(const Pdf& pdf) {
  std::vector<std::string> headers;
  for (const PdfPage& page : pdf.pages) {
    const std::vector<std::string> lines = page.Lines();
    headers.push_back(lines.empty() ? "(empty page)" : lines.front());
  }
  return headers;
}

TEST(PageCount, EveryPageKnowsTheCountFromTheFirstOn) {
  const struct {
    int rows;
    std::vector<std::string> headers;
  } cases[] = {
      {0, {"Pagina 1 de 1"}},                                     // no records: the header page alone
      {7, {"Pagina 1 de 1"}},                                     // exactly full under the title band
      {8, {"Pagina 1 de 2", "Pagina 2 de 2"}},                    // one row over
      {23, {"Pagina 1 de 3", "Pagina 2 de 3", "Pagina 3 de 3"}},  // 7 + 8 + 8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    InitReport(Fixture("page_count.rep").c_str(), nullptr);
    const int32_t fila = Band("FILA");
    for (int i = 1; i <= c.rows; ++i) AgrItem(fila, 0, Code("row", i).c_str());
    const Pdf pdf = Export("count" + std::to_string(c.rows) + ".pdf");
    EXPECT_EQ(PageHeaders(pdf), c.headers);
    if (c.rows > 0) {
      ASSERT_FALSE(pdf.pages.empty());
      const std::string count = std::to_string(c.headers.size());
      EXPECT_NE(pdf.pages[0].Find("Paginas:"), nullptr);
      EXPECT_EQ(pdf.pages[0].Lines().at(1), "Paginas: " + count) << "the title band, before any later page";
    }
  }
}

// A stretching field that prints the count wraps once the count has two
// digits, and so doubles the pages: the count printed must be the one laid out.
TEST(PageCount, CountThatMovesPageBreaksIsLaidOutUntilItHolds) {
  const std::string definition = WriteFile("stretch_count.rep", R"(MEDIDA MILIMETROS
PAPEL 100 60
MARGEN 5 5 5 5
FUENTE ARIAL 10
BANDA CAB ENCPAGINA ALTO 8
  CAMPO NUM SISTEMA VALOR 'Pagina ' VALOR NUMPAG MARGEN 0 0 ANCHO 25 ALTO 5
  CAMPO TOT SISTEMA VALOR 'de ' VALOR TOTPAG MARGEN 25 0 ANCHO 20 ALTO 5
BANDA FILA DETALLE ALTO 5
  CAMPO NOMBRE MARGEN 0 0 ANCHO 30 ALTO 5
  CAMPO CUENTA SISTEMA VALOR 'de ' VALOR TOTPAG MARGEN 30 0 ANCHO 7.5 ALTO 5 EXPANDE VERTICAL
)");
  InitReport(definition.c_str(), nullptr);
  const int32_t fila = Band("FILA");
  // 80 one-line rows fill 10 pages; with "de 10" on two lines they fill more.
  for (int i = 1; i <= 80; ++i) AgrItem(fila, 0, Code("row", i).c_str());
  const Pdf pdf = Export("stretch_count.pdf");
  ASSERT_GT(pdf.pages.size(), 10u) << "the two-digit count wraps and makes rows taller";
  const std::string pages = std::to_string(pdf.pages.size());
  const std::vector<std::string> headers = PageHeaders(pdf);
  EXPECT_EQ(headers.front(), "Pagina 1 de " + pages);
  EXPECT_EQ(headers.back(), "Pagina " + pages + " de " + pages);
}

TEST(Columns, SecondColumnStartsAtTheTopHalfAPageToTheRight) {
  InitReport(Fixture("columns.rep").c_str(), nullptr);
  const int32_t fila = Band("FILA");
  for (int i = 1; i <= 60; ++i) AgrItem(fila, 0, Code("n", i).c_str());

  const Pdf pdf = Export("columns.pdf");
  ASSERT_EQ(pdf.pages.size(), 1u);
  std::vector<Word> rows = pdf.pages[0].WithPrefix("n");
  ASSERT_EQ(rows.size(), 60u);
  // 55 rows fill the first column; a column is (210 - 20) / 2 = 95 mm wide.
  for (int i = 1; i <= 60; ++i) {
    const Word* w = pdf.pages[0].Find(Code("n", i));
    ASSERT_NE(w, nullptr) << i;
    const int column = i <= 55 ? 0 : 1;
    const int row = i <= 55 ? i - 1 : i - 56;
    EXPECT_NEAR(w->x, Mm(10 + 95 * column + 2), kTol) << w->text;
    EXPECT_NEAR(w->y, Mm(10 + 5 * row), kTol) << w->text;
  }
}

struct BreakCase {
  const char* fixture;
  int rows;
  // Page and column of each row; every row starts at the top of its column.
  std::vector<std::pair<int, int>> places;
};

class Breaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Breaks, NewPageOrColumnBeforeEveryBandButTheFirstOfAPageOrColumn) {
  const BreakCase& c = GetParam();
  InitReport(Fixture(c.fixture).c_str(), nullptr);
  const int32_t fila = Band("FILA");
  for (int i = 1; i <= c.rows; ++i) AgrItem(fila, 0, Code("n", i).c_str());

  const Pdf pdf = Export("breaks.pdf");
  ASSERT_EQ(static_cast<int>(pdf.pages.size()), c.places.back().first) << "no empty page before the first row";
  for (int i = 1; i <= c.rows; ++i) {
    const auto [pageNumber, column] = c.places[i - 1];
    const PdfPage& page = pdf.pages[pageNumber - 1];
    const Word* w = page.Find(Code("n", i));
    ASSERT_NE(w, nullptr) << "row " << i << " on page " << pageNumber;
    EXPECT_NEAR(w->x, Mm(10 + 95 * column), kTol) << w->text;
    EXPECT_NEAR(w->y, Mm(10 + 10), kTol) << w->text << ": first band below the page header";
  }
  for (std::size_t p = 0; p < pdf.pages.size(); ++p) EXPECT_EQ(PageNumberOn(pdf.pages[p]), std::to_string(p + 1));
}

INSTANTIATE_TEST_SUITE_P(Layout, Breaks,
                         ::testing::Values(BreakCase{"new_page.rep", 3, {{1, 0}, {2, 0}, {3, 0}}},
                                           BreakCase{"new_column.rep", 5, {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}}}),
                         [](const auto& info) {
                           std::string name = info.param.fixture;
                           return name.substr(0, name.find('.'));
                         });

class AtBottom : public ::testing::TestWithParam<int> {};

TEST_P(AtBottom, SummaryStandsOnThePageFooter) {
  InitReport(Fixture("bottom.rep").c_str(), nullptr);
  const int32_t fila = Band("FILA");
  for (int i = 1; i <= GetParam(); ++i) AgrItem(fila, 0, Code("n", i).c_str());

  const Pdf pdf = Export("bottom.pdf");
  // 52 rows end at 270 mm: the 12 mm summary no longer fits above the footer
  // at 277 mm and goes to a page of its own.
  ASSERT_EQ(pdf.pages.size(), GetParam() <= 50 ? 1u : 2u);
  const PdfPage& last = pdf.pages.back();
  const Word* summary = last.Find("Resumen");
  ASSERT_NE(summary, nullptr);
  EXPECT_NEAR(summary->y, Mm(287 - 10 - 12 + 3), kTol);
  for (const PdfPage& page : pdf.pages) {
    const Word* footer = page.Find("Pie");
    ASSERT_NE(footer, nullptr);
    EXPECT_NEAR(footer->y, Mm(287 - 10 + 2), kTol);
  }
  EXPECT_NE(pdf.pages.front().Find(Code("n", 1)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layout, AtBottom, ::testing::Values(3, 52));

// ORDEN HORIZONTAL on a 3 x 2 sheet: 30 mm of body under a 5 mm header, rows
// of 12 mm, 8 labels; the page count in the header comes from the counting
// run, which must break where the PDF does.
TEST(LabelsAcross, EachRowFillsAcrossThenTheNextPage) {
  const struct {
    const char* order;
    bool across;
  } cases[] = {{"ORDEN HORIZONTAL", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.order ? c.order : "no ORDEN");
    const std::string definition = WriteFile(
        "across.rep", std::string("MEDIDA MILIMETROS PAPEL 90 40 MARGEN 0 5 0 5 COLUMNAS 3 ") + c.order +
                          "\nBANDA CAB ENCPAGINA ALTO 5\n"
                          "  CAMPO P SISTEMA VALOR 'Hoja ' VALOR TOTPAG ANCHO 30\n"
                          "BANDA ETIQUETA DETALLE ALTO 12\n  CAMPO TEXTO ANCHO 25 MARGEN 2 1\n");
    InitReport(definition.c_str(), nullptr);
    const int32_t band = Band("ETIQUETA");
    for (int i = 1; i <= 8; ++i) AgrItem(band, 0, Code("e", i).c_str());
    const Pdf pdf = Export("across.pdf");
    ASSERT_EQ(pdf.pages.size(), 2u);
    for (int i = 1; i <= 8; ++i) {
      const int cell = (i - 1) % 6;
      const int column = c.across ? cell % 3 : cell / 2;
      const int row = c.across ? cell / 3 : cell % 2;
      const Word* w = pdf.pages[(i - 1) / 6].Find(Code("e", i));
      ASSERT_NE(w, nullptr) << i;
      EXPECT_NEAR(w->x, Mm(30 * column + 2), kTol) << w->text;
      EXPECT_NEAR(w->y, Mm(10 + 12 * row + 1), kTol) << w->text;
    }
    if (c.across) {
      EXPECT_EQ(pdf.pages[0].Lines()[1], "e0001 e0002 e0003");
      EXPECT_EQ(pdf.pages[1].Lines()[1], "e0007 e0008");
    }
    for (const PdfPage& page : pdf.pages) EXPECT_EQ(page.Lines()[0], "Hoja 2");
  }
}

// "Comanda 0347" in 16 pt beside "Mesa 12" in 9 pt, fields 10 mm tall at 5 mm:
// at the top their tops meet, at the bottom the bottoms of their line boxes
// on the fields' bottom, centred their middles on the fields' middle.
TEST(VerticalAlignment, ALargerNumberBesideASmallCaption) {
  for (const std::string w : {"ARRIBA", "CENTRO", "ABAJO"}) {
    SCOPED_TRACE(w);
    const std::string definition = WriteFile(
        "valign.rep", "MEDIDA MILIMETROS PAPEL 100 30 MARGEN 5 5 5 5\nBANDA COMANDA DETALLE ALTO 12\n"
                      "  CAMPO NUMERO ANCHO 50 ALTO 10 FUENTE ARIAL 16 NEGRITA ALINEACION " + w + "\n"
                      "  CAMPO MESA MARGEN 55 0 ANCHO 30 ALTO 10 FUENTE ARIAL 9 ALINEACION " + w + "\n");
    InitReport(definition.c_str(), nullptr);
    const int32_t band = Band("COMANDA");
    AgrItem(band, Item(band, "NUMERO"), "Comanda 0347");
    AgrItem(band, Item(band, "MESA"), "Mesa 12");
    const Pdf pdf = Export("valign.pdf");
    ASSERT_EQ(pdf.pages.size(), 1u);
    const Word* big = pdf.pages[0].Find("Comanda");
    const Word* small = pdf.pages[0].Find("Mesa");
    ASSERT_TRUE(big && small);
    ASSERT_GT(big->h, small->h + 3);
    if (w == "ARRIBA") {
      EXPECT_NEAR(big->y, Mm(5), kTol);
      EXPECT_NEAR(small->y, Mm(5), kTol);
    } else if (w == "CENTRO") {
      EXPECT_NEAR(big->y + big->h / 2, Mm(10), kTol);
      EXPECT_NEAR(small->y + small->h / 2, Mm(10), kTol);
    } else {
      EXPECT_NEAR(big->y + big->h, Mm(15), kTol);
      EXPECT_NEAR(small->y + small->h, Mm(15), kTol);
    }
  }
}

// The long text wraps in its 30 mm field; "after" is the next row's key.
struct Stretch {
  std::vector<Word> lines;  // first word of each line of the long text
  std::optional<Word> first, after;
};

constexpr const char* kLongText = "uno dos tres cuatro cinco seis siete ocho nueve diez once doce";

Stretch StretchRows(const std::string& definition, const std::string& name) {
  InitReport(definition.c_str(), nullptr);
  const int32_t fila = Band("FILA");
  const int32_t clave = Item(fila, "CLAVE"), texto = Item(fila, "TEXTO");
  AgrItem(fila, clave, "first");
  AgrItem(fila, texto, kLongText);
  AgrItem(fila, clave, "after");
  AgrItem(fila, texto, "corto");
  const Pdf pdf = Export(name);
  Stretch s;
  if (pdf.pages.size() != 1) return s;
  const PdfPage& page = pdf.pages[0];
  if (const Word* w = page.Find("first")) s.first = *w;
  if (const Word* w = page.Find("after")) s.after = *w;
  const std::string longText = kLongText;
  for (const Word& w : page.words) {
    const bool inField = w.x > Mm(10 + 24) && w.x < Mm(10 + 56);
    if (inField && longText.find(w.text) != std::string::npos && (s.lines.empty() || w.y > s.lines.back().y + kTol)) {
      s.lines.push_back(w);
    }
  }
  return s;
}

TEST(Stretch, GrowingFieldPushesTheNextBandDown) {
  const Stretch s = StretchRows(Fixture("stretch.rep"), "stretch.pdf");
  ASSERT_TRUE(s.first && s.after);
  ASSERT_GE(s.lines.size(), 3u) << "the long text wraps";
  const double lineHeight = s.lines[1].y - s.lines[0].y;
  EXPECT_GT(lineHeight, 10.0);  // more than the font size: ascent plus descent
  for (std::size_t i = 1; i < s.lines.size(); ++i) EXPECT_NEAR(s.lines[i].y - s.lines[i - 1].y, lineHeight, kTol);
  EXPECT_NEAR(s.first->y, Mm(10), kTol);
  EXPECT_NEAR(s.after->y, s.first->y + lineHeight * static_cast<double>(s.lines.size()), kTol)
      << "the band grew to the wrapped lines";
}

TEST(Stretch, WithoutExpandTheNextBandKeepsItsPlace) {
  std::string text = ReadBytes(Fixture("stretch.rep"));
  const std::string clause = " EXPANDE VERTICAL";
  ASSERT_NE(text.find(clause), std::string::npos);
  text.erase(text.find(clause), clause.size());
  const Stretch s = StretchRows(WriteFile("fixed.rep", text), "fixed.pdf");
  ASSERT_TRUE(s.first && s.after);
  EXPECT_NEAR(s.after->y, s.first->y + Mm(6), kTol) << "the band keeps its 6 mm height";
}

// A roll's one page: header at the top, the rows, the summary right after
// them (its page break and bottom alignment have nothing to act on) and the
// footer, then the bottom margin.
struct RollCase {
  int rows;
  double length;  // SetPage's length after loading; < 0: the definition's 0
  std::size_t pages;
  double pageHeightMm;
  const char* why;
};

class Roll : public ::testing::TestWithParam<RollCase> {};

TEST_P(Roll, PageIsAsLongAsItsContent) {
  const RollCase& c = GetParam();
  InitReport(Fixture("ticket.rep").c_str(), nullptr);
  if (c.length >= 0) {
    SetPage(80, 120);  // a fixed length first: the roll must come back from one
    SetPage(80, c.length);
  }
  const int32_t fila = Band("FILA");
  for (int i = 1; i <= c.rows; ++i) AgrItem(fila, 0, Code("row", i).c_str());

  const Pdf pdf = Export("ticket.pdf");
  ASSERT_EQ(pdf.pages.size(), c.pages);
  const PdfPage& page = pdf.pages[0];
  EXPECT_NEAR(page.width, Mm(80), kTol);
  EXPECT_NEAR(page.height, Mm(c.pageHeightMm), kTol);
  if (c.pages != 1) return;

  EXPECT_NEAR(page.Find("Tienda")->y, Mm(5), kTol);
  const std::vector<Word> rows = page.WithPrefix("row");
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows));
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_NEAR(rows[k].y, Mm(5 + 10 + 12) + Mm(5) * static_cast<double>(k), kTol) << rows[k].text;
  }
  const Word* thanks = page.Find("Gracias");
  ASSERT_NE(thanks, nullptr);
  if (c.rows == 0) {
    EXPECT_EQ(page.Find("Total"), nullptr);
    EXPECT_NEAR(thanks->y, Mm(5 + 10), kTol) << "the footer follows the header";
    return;
  }
  const Word* total = page.Find("Total");
  ASSERT_NE(total, nullptr);
  EXPECT_NEAR(total->y, Mm(27 + 5.0 * c.rows + 1), kTol) << "the summary follows the last row";
  EXPECT_NEAR(thanks->y, Mm(27 + 5.0 * c.rows + 8), kTol) << "the footer follows the summary";
}

INSTANTIATE_TEST_SUITE_P(
    Layout, Roll,
    ::testing::Values(RollCase{3, -1, 1, 47 + 15, "PAPEL 80 0, a short ticket"},
                      RollCase{40, -1, 1, 47 + 200, "a long ticket is not split"},
                      RollCase{0, -1, 1, 47 - 12 - 8, "no records: header and footer only"},
                      RollCase{3, 0, 1, 47 + 15, "SetPage(80, 0) on the custom paper"},
                      // 120 mm pages leave 93 mm of body: 16, 18 and 6 rows, then the summary's own page.
                      RollCase{40, 120, 4, 120, "a fixed length still paginates and breaks"}));

// keep.rep with clauses changed: its text with each `from` replaced by `to`.
std::string KeepDefinition(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string text = ReadBytes(Fixture("keep.rep"));
  for (const auto& [from, to] : changes) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return WriteFile("keep.rep", text);
}

// Departments by name with their count of sales, named a1, a2, ... after the department.
using Departments = std::vector<std::pair<std::string, int>>;

void StoreDepartments(const Departments& departments) {
  const int32_t depto = Band("DEPTO"), venta = Band("VENTA");
  for (const auto& [name, sales] : departments) {
    AgrItem(depto, Item(depto, "NOMBRE"), name.c_str());
    for (int i = 1; i <= sales; ++i) {
      AgrItem(venta, Item(venta, "ARTICULO"), (static_cast<char>(name[0] - 'A' + 'a') + std::to_string(i)).c_str());
    }
  }
}

// The lines of each page but its header, which must be "Pagina n de <pages>".
std::vector<std::vector<std::string>> BodyLines(const Pdf& pdf) {
  std::vector<std::vector<std::string>> pages;
  for (std::size_t p = 0; p < pdf.pages.size(); ++p) {
    std::vector<std::string> lines = pdf.pages[p].Lines();
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) continue;
    EXPECT_EQ(lines.front(), "Pagina " + std::to_string(p + 1) + " de " + std::to_string(pdf.pages.size()))
        << "the page count is the pages printed";
    lines.erase(lines.begin());
    pages.push_back(lines);
  }
  return pages;
}

// A 50 mm page holds the 5 mm page header and seven 5 mm bands.
struct KeepCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> changes;
  Departments departments;
  std::vector<std::vector<std::string>> pages;  // each page's lines below its header
};

const std::vector<std::pair<std::string, std::string>> kWithoutWords = {
    {"ALTO 5 JUNTO\n  CAMPO NOMBRE", "ALTO 5\n  CAMPO NOMBRE"}, {"ALTO 5 JUNTO REPITE", "ALTO 5"}};

class Keep : public ::testing::TestWithParam<KeepCase> {};

TEST_P(Keep, BandsGoWithTheBandsAfterThem) {
  const KeepCase& c = GetParam();
  InitReport(KeepDefinition(c.changes).c_str(), nullptr);
  StoreDepartments(c.departments);
  const Pdf pdf = Export("keep.pdf");
  EXPECT_EQ(BodyLines(pdf), c.pages);
  // Every page's first band stands right below the page header, a kept or repeated one too.
  for (const PdfPage& page : pdf.pages) {
    ASSERT_GE(page.words.size(), 5u);
    const Word& first = page.words[4];
    EXPECT_NEAR(first.y, Mm(10), kTol) << first.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layout, Keep,
    ::testing::Values(
        // B would stand alone in the last place of page 1; kept, it makes a
        // third page, which the count on every page knows.
        KeepCase{"department_goes_with_its_header_and_first_sale", {}, {{"A", 3}, {"B", 5}},
                 {{"A", "Articulo", "a1", "a2", "a3", "Fin"}, {"B", "Articulo", "b1", "b2", "b3", "b4", "b5"}, {"Fin"}}},
        KeepCase{"without_the_words_the_department_stays_alone", kWithoutWords, {{"A", 3}, {"B", 5}},
                 {{"A", "Articulo", "a1", "a2", "a3", "Fin", "B"}, {"Articulo", "b1", "b2", "b3", "b4", "b5", "Fin"}}},
        // The header at the foot: the whole run DEPTO, TITULOS, first sale moves.
        KeepCase{"a_chain_moves_whole", {}, {{"A", 2}, {"B", 1}},
                 {{"A", "Articulo", "a1", "a2", "Fin"}, {"B", "Articulo", "b1", "Fin"}}},
        KeepCase{"the_header_alone_kept", {{"ALTO 5 JUNTO\n  CAMPO NOMBRE", "ALTO 5\n  CAMPO NOMBRE"}},
                 {{"A", 2}, {"B", 1}},
                 {{"A", "Articulo", "a1", "a2", "Fin", "B"}, {"Articulo", "b1", "Fin"}}},
        // No group header: the detail record goes with the first sale.
        KeepCase{"a_detail_record_with_its_first_sale", {{" ENCABEZADO TITULOS", ""}}, {{"A", 4}, {"B", 1}},
                 {{"A", "a1", "a2", "a3", "a4", "Fin"}, {"B", "b1", "Fin"}}},
        KeepCase{"the_header_repeats_while_its_group_goes_on", {}, {{"A", 10}},
                 {{"A", "Articulo", "a1", "a2", "a3", "a4", "a5"}, {"Articulo", "a6", "a7", "a8", "a9", "a10", "Fin"}}},
        KeepCase{"no_repeat_above_the_footer_alone", {}, {{"A", 5}},
                 {{"A", "Articulo", "a1", "a2", "a3", "a4", "a5"}, {"Fin"}}},
        KeepCase{"no_repeat_after_the_group", {}, {{"A", 4}, {"B", 3}},
                 {{"A", "Articulo", "a1", "a2", "a3", "a4", "Fin"}, {"B", "Articulo", "b1", "b2", "b3", "Fin"}}},
        // Every sale kept with the next: runs no page holds are placed as
        // ever; the first that fits moves, and the footer with it.
        KeepCase{"a_run_taller_than_a_page_is_kept_from_where_it_fits",
                 {{"ALTO 5 JUNTO REPITE", "ALTO 5 JUNTO"}, {"PIE RAYA ALTO 5", "PIE RAYA ALTO 5 JUNTO"}},
                 {{"A", 10}},
                 {{"A", "Articulo", "a1", "a2", "a3", "a4"}, {"a5", "a6", "a7", "a8", "a9", "a10", "Fin"}}},
        // Nothing after the last band: it is placed as any other.
        KeepCase{"a_kept_band_with_nothing_after_it", {{"PIEGRUPO ALTO 5", "PIEGRUPO ALTO 5 JUNTO"}}, {{"A", 5}},
                 {{"A", "Articulo", "a1", "a2", "a3", "a4", "a5"}, {"Fin"}}},
        // A band that starts its own page ends what is kept before it.
        KeepCase{"nothing_kept_across_a_new_page", {{"CAMPO NOMBRE ANCHO 40", "AVANCE PAGINA CAMPO NOMBRE ANCHO 40"}},
                 {{"A", 5}, {"B", 1}},
                 {{"A", "Articulo", "a1", "a2", "a3", "a4", "a5"}, {"Fin"}, {"B", "Articulo", "b1", "Fin"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A roll has no foot to keep a band from: the report prints as without the words.
TEST(KeepOnRoll, NothingMoves) {
  InitReport(KeepDefinition({{"PAPEL 100 50", "PAPEL 100 0"}}).c_str(), nullptr);
  StoreDepartments({{"A", 3}, {"B", 2}});
  const Pdf pdf = Export("roll.pdf");
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_EQ(pdf.pages[0].Lines(), (std::vector<std::string>{"Pagina 1 de 1", "A", "Articulo", "a1", "a2", "a3", "Fin",
                                                            "B", "Articulo", "b1", "b2", "Fin"}));
  const Word* b = pdf.pages[0].Find("B");
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->y, Mm(10 + 5 * 6), kTol);
}

// In columns the run goes to the top of the next column, on the same page.
TEST(KeepInColumns, TheRunMovesToTheNextColumn) {
  InitReport(KeepDefinition({{"MARGEN 5 5 5 5", "MARGEN 5 5 5 5 COLUMNAS 2"}}).c_str(), nullptr);
  StoreDepartments({{"A", 3}, {"B", 6}});
  const Pdf pdf = Export("columns.pdf");
  ASSERT_EQ(pdf.pages.size(), 2u);
  const PdfPage& page = pdf.pages[0];
  const Word* b = page.Find("B");
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->x, Mm(5 + 45), kTol);
  EXPECT_NEAR(b->y, Mm(10), kTol);
  // b5 is the seventh band of the second column; the header repeats atop the next page.
  const Word* b5 = page.Find("b5");
  ASSERT_NE(b5, nullptr);
  EXPECT_NEAR(b5->y, Mm(10 + 5 * 6), kTol);
  const PdfPage& next = pdf.pages[1];
  ASSERT_GE(next.Lines().size(), 3u);
  EXPECT_EQ(next.Lines()[1], "Articulo");
  EXPECT_EQ(next.Lines()[2], "b6");
  const Word* repeated = next.Find("Articulo");
  ASSERT_NE(repeated, nullptr);
  EXPECT_NEAR(repeated->x, Mm(5), kTol);
  EXPECT_NEAR(repeated->y, Mm(10), kTol);
}

// Nested groups that both repeat: the outer header first; once the inner
// group ends, only the outer one goes on.
TEST(RepeatNested, OuterHeaderFirst) {
  const std::string definition = WriteFile("nested.rep", R"(MEDIDA MILIMETROS PAPEL 100 40 MARGEN 5 5 5 5
BANDA DEPTO DETALLE ALTO 5
  CAMPO NOMBRE ANCHO 40
BANDA H1 ENCGRUPO ALTO 5 REPITE
  CAMPO T1 VALOR 'Familia' ANCHO 40
BANDA FAM SUBDETALLE ENCABEZADO H1 ALTO 5
  CAMPO F ANCHO 40
BANDA H2 ENCGRUPO ALTO 5 REPITE
  CAMPO T2 VALOR 'Articulo' ANCHO 40
BANDA ART SUBDETALLE MASTER FAM ENCABEZADO H2 ALTO 5
  CAMPO A MARGEN 5 0 ANCHO 35
)");
  InitReport(definition.c_str(), nullptr);
  const int32_t depto = Band("DEPTO"), fam = Band("FAM"), art = Band("ART");
  AgrItem(depto, 0, "X");
  AgrItem(fam, 0, "f1");
  for (int i = 1; i <= 6; ++i) AgrItem(art, 0, ("a" + std::to_string(i)).c_str());
  AgrItem(fam, 0, "f2");
  AgrItem(art, 0, "b1");
  const Pdf pdf = Export("nested.pdf");
  // Six 5 mm bands a page.
  const std::vector<std::vector<std::string>> expected = {
      {"X", "Familia", "f1", "Articulo", "a1", "a2"},
      {"Familia", "Articulo", "a3", "a4", "a5", "a6"},
      {"Familia", "f2", "Articulo", "b1"},
  };
  ASSERT_EQ(pdf.pages.size(), expected.size());
  for (std::size_t p = 0; p < expected.size(); ++p) {
    EXPECT_EQ(pdf.pages[p].Lines(), expected[p]) << "page " << p + 1;
    ASSERT_FALSE(pdf.pages[p].words.empty());
    EXPECT_NEAR(pdf.pages[p].words[0].y, Mm(5), kTol) << "at the top of page " << p + 1;
  }
}

// keep.tsv, the data the Windows build renders through the command line too.
TEST(KeepFromDataFile, MovesAndRepeatsAsRecorded) {
  InitReport(Fixture("keep.rep").c_str(), nullptr);
  const std::string data = ReadBytes(Fixture("keep.tsv"));
  std::size_t start = 0;
  while (start < data.size()) {
    const std::size_t end = data.find('\n', start);
    const std::string line = data.substr(start, end - start);
    start = end == std::string::npos ? data.size() : end + 1;
    const std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    const int32_t band = Band(line.substr(0, tab1).c_str());
    AgrItem(band, Item(band, line.substr(tab1 + 1, tab2 - tab1 - 1).c_str()), line.substr(tab2 + 1).c_str());
  }
  const Pdf pdf = Export("keep_tsv.pdf");
  // B moves to page 2 and its header repeats on page 3; C's footer ends its
  // group alone on page 5, where D starts without a repeat.
  EXPECT_EQ(BodyLines(pdf), (std::vector<std::vector<std::string>>{{"A", "Articulo", "a1", "a2", "a3", "Fin"},
                                                                     {"B", "Articulo", "b1", "b2", "b3", "b4", "b5"},
                                                                     {"Articulo", "b6", "b7", "b8", "b9", "b10", "Fin"},
                                                                     {"C", "Articulo", "c1", "c2", "c3", "c4", "c5"},
                                                                     {"Fin", "D", "Articulo", "d1", "Fin"}}));
}

// Computed totals as the PDF shows them: the carried-forward sum at the top
// of each page and the running and page sums at its foot agree with the rows
// printed on that page, and stand where their bands are.
TEST(Computed, PageTotalsInThePdfFollowTheRowsOnEachPage) {
  const std::string definition = WriteFile("totales.rep", R"(MEDIDA MILIMETROS
PAPEL 100 60
MARGEN 5 5 5 5
FUENTE ARIAL 10
BANDA CAB ENCPAGINA ALTO 6
  CAMPO ANT CALCULO SUMA FILA.IMPORTE FORMATO '"anterior="0.00' MARGEN 0 0 ANCHO 60 ALTO 5
BANDA FILA DETALLE ALTO 5
  CAMPO NOMBRE MARGEN 0 0 ANCHO 40 ALTO 5
  CAMPO IMPORTE MARGEN 50 0 ANCHO 40 ALTO 5 JUSTIFICACION DERECHA
BANDA PIE PIEPAGINA ALTO 6
  CAMPO SIGUE CALCULO SUMA FILA.IMPORTE FORMATO '"sigue="0.00' MARGEN 0 1 ANCHO 45 ALTO 5
  CAMPO PAG CALCULO SUMA FILA.IMPORTE REINICIA PAGINA FORMATO '"pagina="0.00' MARGEN 45 1 ANCHO 45 ALTO 5
)");
  InitReport(definition.c_str(), nullptr);
  const int32_t fila = Band("FILA");
  // Cents: 0,01 to 0,19, over pages of seven rows.
  for (int i = 1; i <= 19; ++i) {
    AgrItem(fila, 0, Code("row", i).c_str());
    AgrItem(fila, 1, ("0," + std::string(i < 10 ? "0" : "") + std::to_string(i)).c_str());
  }
  const Pdf pdf = Export("totales.pdf");
  ASSERT_EQ(pdf.pages.size(), 3u);
  const auto cents = [](int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%02d", n / 100, n % 100);
    return std::string(text);
  };
  int before = 0, next = 1;
  for (std::size_t p = 0; p < pdf.pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const PdfPage& page = pdf.pages[p];
    int onPage = 0;
    for (const Word& row : page.WithPrefix("row")) {
      EXPECT_EQ(row.text, Code("row", next));
      onPage += next++;
    }
    const Word* carried = page.Find("anterior=" + cents(before));
    const Word* running = page.Find("sigue=" + cents(before + onPage));
    const Word* pageSum = page.Find("pagina=" + cents(onPage));
    ASSERT_TRUE(carried && running && pageSum) << page.text;
    EXPECT_NEAR(carried->y, Mm(5), kTol);
    EXPECT_NEAR(running->y, Mm(60 - 5 - 6 + 1), kTol);
    EXPECT_NEAR(pageSum->x, Mm(5 + 45), kTol);
    before += onPage;
  }
  EXPECT_EQ(next, 20);
  EXPECT_EQ(before, 190);
}

}  // namespace
}  // namespace virelo::test
