// ORDEN, ALINEACION and RELLENO from the file to the laid-out page: what the
// reader makes of each word, where labels go across a sheet, where a text
// block sits in its field, which shapes are filled, and what a check says of
// their misuse. The pages are the ones every output replays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graphic_fields.h"
#include "engine/labels.h"
#include "engine/layout.h"
#include "library/check.h"
#include "library/describe.h"
#include "runtime/RepDef.h"
#include "test_support.h"

namespace virelo {
namespace {

using engine::TQRColumnOrder;
using engine::TVerticalAlignment;
using nlohmann::json;

// Small definitions are read into a report and checked at three depths: the parsed fields, the
// laid-out pages, and the JSON that the check and describe functions return. For the pages, Laid
// stores the records, runs the layout and collects the text runs, which the tests then look up by
// their text. Expected positions are worked out from the millimetres in the definition and
// converted to points by Mm. Line heights come from the text engine itself, so no font measurement
// is written into the tests.
constexpr double kPtPerMm = 72.0 / 25.4;
constexpr double kTol = 1e-6;

// Positions on the pages are in points: 25.4 mm gives 72, and a 30 mm column about 85.04.
double Mm(double mm) { return mm * kPtPerMm; }

// A text run as placed: its page from 1, left edge and top of its line box.
struct Placed {
  std::string text;
  int page = 0;
  // The vertical extent is that of the line box, ascent and descent included, and not that of the
  // field around it.
  double x = 0, top = 0, bottom = 0;
};

// All the work happens in the constructor, and the runs do not change afterwards. The pointers
// that Find returns refer into this object and last only as long as it does.
class Laid {
 public:
  // Reads the definition, stores one record a value in the bands named, and lays the pages out.
  Laid(const std::string& definition, const std::vector<std::pair<std::string, std::string>>& records)
      : report_(test::ReportFrom(definition)) {
    // Item 0 is the band's first field, so a definition must declare the field meant for the data
    // ahead of any constants or figures in that band. Records go in as listed, which fixes the
    // order of the labels.
    for (const auto& [band, value] : records) report_->AlmaceneItem(report_->IndiceBanda(band), 0, value.c_str());
    // The engine that lays out the pages is kept as a member, because the font of each run is
    // looked up in it again for its metrics.
    pages_ = test::LayOutPages(*report_, text_, &pageCount_);
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      for (const render::Op& op : pages_[p].ops) {
        // Only text is collected here; a test about boxes or lines goes through DisplayPages.
        if (const auto* run = std::get_if<render::TextRun>(&op)) {
          const render::FontMetrics& m = text_.Metrics(run->font);
          // Vertical positions grow downwards, so the top is the baseline less the ascent: a
          // baseline at 20 with an ascent of 9 puts the top at 11. Pages are numbered from 1.
          runs_.push_back({run->utf8, static_cast<int>(p) + 1, run->x, run->baseline - m.ascent,
                           run->baseline + m.descent});
        }
      }
    }
  }

  int Pages() const { return pageCount_; }
  const std::vector<render::DisplayPage>& DisplayPages() const { return pages_; }
  const runtime::TQRep& Report() const { return *report_; }
  // Matches the whole text of a run and returns the first in page order, or null if there is none.
  // Text broken over several lines becomes several runs and is not found by its full value, and a
  // header repeated on each page is found only on the first.
  const Placed* Find(const std::string& text) const {
    for (const Placed& p : runs_) {
      if (p.text == text) return &p;
    }
    return nullptr;
  }
  std::vector<Placed> Runs() const { return runs_; }
  // Expected offsets are built on this value, so they follow the metrics of whichever font the
  // engine picks.
  double LineHeight(const char* family, int size, bool bold = false) {
    render::FontRequest request;
    request.family = family;
    request.size = size;
    request.bold = bold;
    return text_.Metrics(text_.Font(request)).LineHeight();
  }

 private:
  std::unique_ptr<runtime::TQRep> report_;
  render::TextEngine text_;
  std::vector<render::DisplayPage> pages_;
  std::int32_t pageCount_ = 0;
  std::vector<Placed> runs_;
};

// Numbers the values from 1, so a count of 3 gives e1, e2 and e3, all for the same band. The tests
// work out the cell of a label from that number.
std::vector<std::pair<std::string, std::string>> Labels(const std::string& band, int count) {
  std::vector<std::pair<std::string, std::string>> records;
  for (int i = 1; i <= count; ++i) records.emplace_back(band, "e" + std::to_string(i));
  return records;
}

// ---------------------------------------------------------------- reading

TEST(LayoutClauses, TheReaderTakesEachWordAndFallsBackOnAnyOther) {
  // An unknown word gives the default and does not keep the earlier value, which is why some rows
  // set HORIZONTAL, ABAJO or ROJO first. A clause keyword in the place of the word is left unread,
  // so that it still acts as a clause.
  const struct {
    const char* header;
    TQRColumnOrder order;
  } orders[] = {
      {"", TQRColumnOrder::Down},
      {"ORDEN HORIZONTAL", TQRColumnOrder::Across},
      {"ORDEN horizontal", TQRColumnOrder::Across},
      {"ORDEN HORIZONTAL ORDEN VERTICAL", TQRColumnOrder::Down},
      {"ORDEN HORIZONTAL ORDEN DIAGONAL", TQRColumnOrder::Down},
      {"ORDEN COLUMNAS 3", TQRColumnOrder::Down},  // the next clause is not taken as the order
  };
  for (const auto& c : orders) {
    SCOPED_TRACE(c.header);
    const auto report = test::ReportFrom(std::string(c.header) + "\nBANDA B DETALLE");
    EXPECT_EQ(report->Page().ColumnOrder(), c.order);
  }
  // Down alone would not show whether COLUMNAS had been swallowed as the order; a count of 3 does.
  EXPECT_EQ(test::ReportFrom("ORDEN COLUMNAS 3\nBANDA B DETALLE")->Page().Columns(), 3);

  const struct {
    const char* clauses;
    TVerticalAlignment alignment;
    double height;  // mm: a clause after the word is still read
  } alignments[] = {
      {"", TVerticalAlignment::vaTop, 5},
      {"ALINEACION ARRIBA", TVerticalAlignment::vaTop, 5},
      {"ALINEACION CENTRO", TVerticalAlignment::vaCenter, 5},
      {"ALINEACION abajo ALTO 9", TVerticalAlignment::vaBottom, 9},
      {"ALINEACION ABAJO ALINEACION MEDIO", TVerticalAlignment::vaTop, 5},
      {"ALINEACION ALTO 7", TVerticalAlignment::vaTop, 7},
      {"EXPANDE VERTICAL ALINEACION ABAJO", TVerticalAlignment::vaBottom, 5},
  };
  // A field without ALTO is 5 mm high here, so heights of 9 and 7 prove that reading went on
  // correctly after the alignment word, or after the lack of one.
  for (const auto& c : alignments) {
    SCOPED_TRACE(c.clauses);
    const auto report = test::ReportFrom(std::string("MEDIDA MILIMETROS BANDA B CAMPO F ") + c.clauses);
    // The cast gives null if the item is of another type, and the assertion then ends the test
    // before the pointer is used.
    const auto* f = dynamic_cast<const engine::TQRCustomLabel*>(report->Item(report->IndiceBanda("B"), 0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->VerticalAlignment, c.alignment);
    EXPECT_NEAR(f->Size().Height(), c.height, 1e-9);
  }

  const struct {
    const char* clauses;
    bool filled;
    platform::TColor colour;
    double width;
  } fills[] = {
      {"", false, platform::clWhite, 15},
      {"RELLENO ROJO", true, platform::clRed, 15},
      {"RELLENO amarillo ANCHO 9", true, platform::clYellow, 9},
      {"RELLENO ROJO RELLENO AZULL", false, platform::clWhite, 15},
      {"RELLENO ANCHO 9", false, platform::clWhite, 9},
      {"PLUMA TRANSPARENTE RELLENO BLANCO", true, platform::clWhite, 15},
  };
  // Width plays the part that height played above: 15 mm without ANCHO, and 9 where a later ANCHO
  // has to be read.
  for (const auto& c : fills) {
    SCOPED_TRACE(c.clauses);
    const auto report = test::ReportFrom(std::string("MEDIDA MILIMETROS BANDA B CAMPO F FIGURA ") + c.clauses);
    const auto* f = dynamic_cast<const engine::TQRShape*>(report->Item(report->IndiceBanda("B"), 0));
    ASSERT_NE(f, nullptr);
    // Being filled is a state of its own and not deduced from the colour: RELLENO BLANCO is a
    // white fill, while a figure without RELLENO is clear.
    EXPECT_EQ(!f->Brush.Clear, c.filled);
    // The colour listed for an unfilled row is never compared.
    if (c.filled) {
      EXPECT_EQ(f->Brush.Color, c.colour);
    }
    EXPECT_NEAR(f->Size().Width(), c.width, 1e-9);
  }
  // Barcodes and pictures take the colour word and keep nothing of it.
  const auto report = test::ReportFrom("MEDIDA MILIMETROS BANDA B CAMPO C BARRAS RELLENO ROJO ANCHO 30");
  // The width is the evidence here: 30 shows that ANCHO was still read after the colour word.
  EXPECT_NEAR(report->Item(report->IndiceBanda("B"), 0)->Size().Width(), 30, 1e-9);
}

// ---------------------------------------------------------------- across

// A 3 x 2 sheet: 30 mm of body under a 5 mm header, rows of 12 mm.
constexpr const char* kSheet = R"(MEDIDA MILIMETROS PAPEL 90 40 MARGEN 0 5 0 5 COLUMNAS 3 %ORDER%
BANDA CAB ENCPAGINA ALTO 5
  CAMPO P SISTEMA VALOR 'de ' VALOR TOTPAG ANCHO 30
BANDA ETIQUETA DETALLE ALTO 12
  CAMPO TEXTO ANCHO 25
)";

// Puts the clause in place of the seven characters of the marker; an empty string leaves the sheet
// with no ORDEN at all. The marker must stay in kSheet, since replace throws when find has not
// found it.
std::string Sheet(const std::string& order) {
  std::string text = kSheet;
  text.replace(text.find("%ORDER%"), 7, order);
  return text;
}

// A page holds six labels: 30 mm of body less the 5 mm header leaves 25, enough for two rows of
// 12, in three columns. Eight labels therefore need two pages, with the last two on the second.
TEST(LayoutClauses, LabelsFillEachRowAcrossThenTheNextPage) {
  const struct {
    const char* order;
    bool across;
  } cases[] = {{"ORDEN HORIZONTAL", true}, {"ORDEN VERTICAL", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.order ? c.order : "no ORDEN");
    Laid laid(Sheet(c.order), Labels("ETIQUETA", 8));
    ASSERT_EQ(laid.Pages(), 2);
    for (int i = 1; i <= 8; ++i) {
      const Placed* p = laid.Find("e" + std::to_string(i));
      ASSERT_NE(p, nullptr) << i;
      // Cells count from 0 on each page. Label 8 is cell 1 of page 2: across, that is column 1 and
      // row 0, at 30 mm and 10 mm; down, it is column 0 and row 1, at 0 mm and 22 mm.
      const int cell = (i - 1) % 6;
      const int column = c.across ? cell % 3 : cell / 2;
      const int row = c.across ? cell / 3 : cell % 2;
      EXPECT_EQ(p->page, (i - 1) / 6 + 1) << p->text;
      EXPECT_NEAR(p->x, Mm(30 * column), kTol) << p->text;
      // The first row starts at 10 mm, below the 5 mm margin and the 5 mm header.
      EXPECT_NEAR(p->top, Mm(10 + 12 * row), kTol) << p->text;
    }
    // The counting pass breaks the pages where the real one does.
    const std::vector<Placed> runs = laid.Runs();
    int counts = 0;
    // The header prints the total on each page, and page 1 can show 2 only if the pages were
    // counted before it was laid out. Each match adds 1.
    for (const Placed& r : runs) counts += r.text == "de 2";
    EXPECT_EQ(counts, 2);
  }
}

// The definition holds only the bands, as the test puts the shared sheet line in front of it. The
// places name just the runs that settle the point of the case, not each run on the pages.
struct AcrossCase {
  const char* why;
  const char* definition;
  std::vector<std::pair<std::string, std::string>> records;
  int pages;
  // text, page, left and top in mm
  struct Where {
    const char* text;
    int page;
    double x, top;
  };
  std::vector<Where> places;
};

TEST(LayoutClauses, RowsOfCellsAndTheBandsThatTakeAWholeRow) {
  // The margins leave 50 mm of height: five rows of 10 mm, or two rows of 20 mm with 10 mm unused.
  // Six labels of 20 mm thus fill a page and the seventh opens the next.
  const std::string sheet = "MEDIDA MILIMETROS PAPEL 90 60 MARGEN 0 5 0 5 COLUMNAS 3 ORDEN HORIZONTAL\n";
  // In the first case e1, its child and e2 fill a row that is 20 mm high because of the child, so
  // the next row starts at 5 + 20 = 25. The child of e2 takes the first cell there, which puts e3
  // at 30 mm. In the ALPIE case the 8 mm band ends where the 4 mm footer begins, so its top is at
  // 60 - 5 - 4 - 8 = 43, and its child has to go to page 2.
  const AcrossCase cases[] = {
      {"a row is as tall as its tallest band: each label's child band takes a cell of its own",
       "BANDA D DETALLE ALTO 10 CAMPO TEXTO ANCHO 25\n"
       "BANDA H HIJA MASTER D ALTO 20 CAMPO X CONSTANTE VALOR 'hija' ANCHO 25\n",
       Labels("D", 3), 1, {{"e1", 1, 0, 5}, {"e2", 1, 60, 5}, {"e3", 1, 30, 25}}},
      {"the title and the summary take rows across the page, their text whole",
       "BANDA T TITULO ALTO 6 CAMPO X CONSTANTE VALOR 'Hoja de etiquetas' ANCHO 80\n"
       "BANDA D DETALLE ALTO 10 CAMPO TEXTO ANCHO 25\n"
       "BANDA R RESUMEN ALTO 5 CAMPO Y CONSTANTE VALOR 'Fin de la hoja' ANCHO 80\n",
       Labels("D", 4), 1,
       {{"Hoja de etiquetas", 1, 0, 5}, {"e1", 1, 0, 11}, {"e3", 1, 60, 11}, {"e4", 1, 0, 21},
        {"Fin de la hoja", 1, 0, 31}}},
      {"AVANCE COLUMNA starts a new row, not before the first band of one",
       "BANDA D DETALLE ALTO 10 AVANCE COLUMNA CAMPO TEXTO ANCHO 25\n", Labels("D", 6), 2,
       {{"e1", 1, 0, 5}, {"e2", 1, 0, 15}, {"e5", 1, 0, 45}, {"e6", 2, 0, 5}}},
      {"AVANCE PAGINA starts a new page", "BANDA D DETALLE ALTO 10 AVANCE PAGINA CAMPO TEXTO ANCHO 25\n",
       Labels("D", 2), 2, {{"e1", 1, 0, 5}, {"e2", 2, 0, 5}}},
      {"ALPIE sets a row of its own on the page's bottom, and the page is full",
       "BANDA D DETALLE ALTO 10 CAMPO TEXTO ANCHO 25\n"
       "BANDA R RESUMEN ALTO 8 ALPIE CAMPO Y CONSTANTE VALOR 'Total' ANCHO 25\n"
       "BANDA RH HIJA MASTER R ALTO 5 CAMPO Z CONSTANTE VALOR 'Nota' ANCHO 25\n"
       "BANDA PIE PIEPAGINA ALTO 4\n",
       Labels("D", 2), 2, {{"e2", 1, 30, 5}, {"Total", 1, 0, 60 - 5 - 4 - 8}, {"Nota", 2, 0, 5}}},
      {"a band too tall for the rest of the page goes to the next page, in its first cell",
       "BANDA D DETALLE ALTO 20 CAMPO TEXTO ANCHO 25\n", Labels("D", 7), 2,
       {{"e4", 1, 0, 25}, {"e6", 1, 60, 25}, {"e7", 2, 0, 5}}},
  };
  for (const AcrossCase& c : cases) {
    SCOPED_TRACE(c.why);
    Laid laid(sheet + c.definition, c.records);
    EXPECT_EQ(laid.Pages(), c.pages);
    for (const auto& w : c.places) {
      const Placed* p = laid.Find(w.text);
      ASSERT_NE(p, nullptr) << w.text;
      EXPECT_EQ(p->page, w.page) << w.text;
      EXPECT_NEAR(p->x, Mm(w.x), kTol) << w.text;
      EXPECT_NEAR(p->top, Mm(w.top), kTol) << w.text;
    }
  }
}

// A paper length of 0 gives one page that grows with its content. Seven labels in three columns
// make three rows, the last at 5 + 20 = 25 mm, and the page closes at 5 + 30 + 5 = 40 mm.
TEST(LayoutClauses, OnARollTheRowsGoOnAndThePageEndsBelowTheLast) {
  Laid laid("MEDIDA MILIMETROS PAPEL 90 0 MARGEN 0 5 0 5 COLUMNAS 3 ORDEN HORIZONTAL\n"
            "BANDA D DETALLE ALTO 10 CAMPO TEXTO ANCHO 25\n",
            Labels("D", 7));
  ASSERT_EQ(laid.Pages(), 1);
  EXPECT_NEAR(laid.Find("e7")->top, Mm(25), kTol);
  EXPECT_NEAR(laid.Find("e7")->x, 0, kTol);
  EXPECT_NEAR(laid.Find("e6")->x, Mm(60), kTol);
  EXPECT_NEAR(laid.DisplayPages()[0].height, Mm(5 + 30 + 5), kTol);
}

// Without COLUMNAS there is a single column, so both orders must put each label on the same page
// and at the same height.
TEST(LayoutClauses, OneColumnAcrossIsTheUsualOrder) {
  const std::string body = "BANDA D DETALLE ALTO 10 AVANCE COLUMNA CAMPO TEXTO ANCHO 25\n";
  Laid across("MEDIDA MILIMETROS PAPEL 90 40 MARGEN 0 5 0 5 ORDEN HORIZONTAL\n" + body, Labels("D", 3));
  Laid down("MEDIDA MILIMETROS PAPEL 90 40 MARGEN 0 5 0 5\n" + body, Labels("D", 3));
  ASSERT_EQ(across.Pages(), down.Pages());
  // The 30 mm of body would hold all three labels, so the three pages come from the advance alone.
  EXPECT_EQ(across.Pages(), 3) << "AVANCE COLUMNA in one column starts a page";
  for (const char* e : {"e1", "e2", "e3"}) {
    EXPECT_EQ(across.Find(e)->page, down.Find(e)->page) << e;
    EXPECT_NEAR(across.Find(e)->top, down.Find(e)->top, kTol) << e;
  }
}

// ---------------------------------------------------------------- vertical alignment

TEST(LayoutClauses, ATextBlockSitsAtTheTopMiddleOrBottomOfItsField) {
  // The height and the value together decide whether the block fits. Three lines in a 6 mm field
  // do not, so ABAJO has no effect there and the text starts at the top.
  const struct {
    const char* why;
    const char* clauses;
    const char* value;
    double height;       // mm, of the field
    double offsetLines;  // the block's offset is (field - lines × line height) × this, 0 when it does not fit
  } cases[] = {
      {"no clause: the top", "", "uno", 20, 0},
      {"ARRIBA", "ALINEACION ARRIBA", "uno", 20, 0},
      {"CENTRO", "ALINEACION CENTRO", "uno", 20, 0.5},
      {"ABAJO", "ALINEACION ABAJO", "uno", 20, 1},
      {"two lines of a value, at the bottom", "ALINEACION ABAJO", "uno\ndos", 20, 1},
      {"a wrapped text, centred as one block", "ALINEACION CENTRO", "una frase que no cabe en una linea", 20, 0.5},
      {"taller than its field: at the top, as always", "ALINEACION ABAJO", "uno\ndos\ntres", 6, 0},
      {"stretching field with room: the block within the field's height", "ALINEACION ABAJO EXPANDE VERTICAL", "uno",
       20, 1},
      {"stretching field that grows: the field is the block", "ALINEACION ABAJO EXPANDE VERTICAL",
       "uno\ndos\ntres\ncuatro", 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string definition = "MEDIDA MILIMETROS PAPEL 100 100 MARGEN 0 0 0 0 FUENTE ARIAL 10\n"
                                   "BANDA D DETALLE ALTO 30\n  CAMPO TEXTO ANCHO 30 MARGEN 5 4 ALTO " +
                                   std::to_string(c.height) + " " + c.clauses + "\n";
    Laid laid(definition, {{"D", c.value}});
    const double line = laid.LineHeight("Arial", 10);
    const std::vector<Placed> runs = laid.Runs();
    ASSERT_FALSE(runs.empty());
    // Each line is a run of its own, so the number of runs is the number of lines. The wrapped
    // text can then be checked without knowing where the engine breaks it.
    const double lines = static_cast<double>(runs.size());
    const double room = Mm(c.height) - lines * line;
    // If a line were 12 points high, two lines in a 20 mm field (56.69 points) would leave 32.69:
    // ABAJO moves the block down by all of it, CENTRO by half, and ARRIBA by nothing. No room
    // means no offset, so a tall block never starts above its field.
    const double offset = room > 0 ? room * c.offsetLines : 0;
    // The 4 mm is the field's own vertical margin; the page margins are 0 and the band is the
    // first on the page.
    EXPECT_NEAR(runs.front().top, Mm(4) + offset, kTol) << runs.size() << " lines";
    // Alignment moves the block as a whole, so the distance between lines stays one line height.
    for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_NEAR(runs[i].top, runs[i - 1].top + line, kTol);
  }
}

// Both fields are 10 mm high and start at the same level, so any difference between the two texts
// comes from the font size and the alignment.
TEST(LayoutClauses, ALargerFontBesideASmallerOneSharesItsBottomOrMiddle) {
  const struct {
    const char* word;
    bool bottoms, middles;
  } cases[] = {{"ABAJO", true, false}, {"CENTRO", false, true}, {"ARRIBA", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string definition =
        std::string("MEDIDA MILIMETROS PAPEL 100 30 MARGEN 0 0 0 0\nBANDA C DETALLE ALTO 12\n") +
        "  CAMPO TEXTO ANCHO 50 ALTO 10 FUENTE ARIAL 16 NEGRITA ALINEACION " + c.word + "\n" +
        "  CAMPO MESA CONSTANTE VALOR 'Mesa 12' MARGEN 55 0 ANCHO 30 ALTO 10 FUENTE ARIAL 9 ALINEACION " + c.word +
        "\n";
    Laid laid(definition, {{"C", "Comanda 0347"}});
    const Placed* big = laid.Find("Comanda 0347");
    const Placed* small = laid.Find("Mesa 12");
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    // Makes sure that the two line boxes really differ in height, by more than a point. With equal
    // boxes the tops, middles and bottoms would all coincide and the checks below would prove
    // nothing.
    EXPECT_GT(big->bottom - big->top, small->bottom - small->top + 1);
    if (c.bottoms) {
      EXPECT_NEAR(big->bottom, small->bottom, kTol);
    }
    if (c.middles) {
      // Top plus bottom is twice the middle, so equal sums mean equal middles.
      EXPECT_NEAR(big->top + big->bottom, small->top + small->bottom, kTol);
    }
    if (!c.bottoms && !c.middles) {
      EXPECT_NEAR(big->top, small->top, kTol);
    }
    if (c.bottoms) {
      // Equal bottoms could still lie anywhere, so one of them is tied to the lower edge of the 10
      // mm fields.
      EXPECT_NEAR(big->bottom, Mm(10), kTol) << "on the fields' bottom";
    }
  }
}

// ---------------------------------------------------------------- fills

TEST(LayoutClauses, RectanglesAndEllipsesAreFilledUnderTheirOutline) {
  // The figures stand 15 mm apart, so the left edge tells which one a box came from. The text
  // field comes first because it receives the record's value.
  Laid laid("MEDIDA MILIMETROS PAPEL 100 40 MARGEN 0 0 0 0\nBANDA FIGURAS DETALLE ALTO 30\n"
            "  CAMPO TEXTO ANCHO 10\n"
            "  CAMPO A FIGURA TIPO RECTANGULO RELLENO ROJO MARGEN 0 5 ANCHO 10 ALTO 10\n"
            "  CAMPO B FIGURA TIPO CIRCULO RELLENO AMARILLO PLUMA SOLIDO 2 AZUL MARGEN 15 5 ANCHO 10 ALTO 10\n"
            "  CAMPO C FIGURA TIPO RECTANGULO PLUMA TRANSPARENTE RELLENO VERDE MARGEN 30 5 ANCHO 10 ALTO 10\n"
            "  CAMPO D FIGURA TIPO RECTANGULO MARGEN 45 5 ANCHO 10 ALTO 10\n"
            "  CAMPO E FIGURA TIPO LINEAHOR RELLENO ROJO MARGEN 60 5 ANCHO 10 ALTO 10\n"
            "  CAMPO F FIGURA TIPO RECTANGULO PLUMA TRANSPARENTE MARGEN 75 5 ANCHO 10 ALTO 10\n",
            {{"FIGURAS", "x"}});
  ASSERT_EQ(laid.Pages(), 1);
  std::vector<render::Box> boxes;
  int lines = 0;
  for (const render::Op& op : laid.DisplayPages()[0].ops) {
    if (const auto* box = std::get_if<render::Box>(&op)) boxes.push_back(*box);
    // The test yields true or false, which adds 1 or 0.
    lines += std::holds_alternative<render::Line>(op);
  }
  // Six figures give four boxes: the horizontal line is drawn as a line, and the last one, with a
  // transparent pen and no fill, gives no operation.
  ASSERT_EQ(boxes.size(), 4u) << "a clear pen and no fill draw nothing";
  EXPECT_EQ(lines, 1) << "a line stays a line";
  const struct {
    double x;
    bool ellipse, stroked, filled;
    platform::TColor fill;
  } expected[] = {
      {0, false, true, true, platform::clRed},
      {15, true, true, true, platform::clYellow},
      {30, false, false, true, platform::clGreen},
      {45, false, true, false, 0},
  };
  // Boxes are matched by position in the list, so the expected rows must follow the order of the
  // fields in the definition.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(boxes[i].rect.x, Mm(expected[i].x), kTol);
    EXPECT_EQ(boxes[i].ellipse, expected[i].ellipse);
    EXPECT_EQ(boxes[i].stroked, expected[i].stroked);
    EXPECT_EQ(boxes[i].filled, expected[i].filled);
    // The fill colour has a meaning only for a filled box; the 0 in the last row is not compared.
    if (expected[i].filled) {
      EXPECT_EQ(boxes[i].fill, render::FromColorRef(expected[i].fill));
    }
  }
  // The blue pen of the circle must not be mixed up with its yellow fill.
  EXPECT_EQ(boxes[1].stroke.color, render::FromColorRef(platform::clBlue));
}

// ---------------------------------------------------------------- check and describe

TEST(LayoutClauses, CheckKnowsTheWordsAndReportsTheirMisuse) {
  // Lines and columns count from 1. A wrong word is reported where the word stands, so DIAGONAL is
  // at column 18, after the 17 characters of 'COLUMNAS 2 ORDEN '. A missing colour has no position
  // of its own and is reported at RELLENO.
  const struct {
    const char* why;
    const char* definition;
    const char* code;  // nullptr: the file checks clean
    int line, column;
    const char* saying;
  } cases[] = {
      {"every new word, used well",
       "MEDIDA MILIMETROS COLUMNAS 3 ORDEN HORIZONTAL\n"
       "BANDA T TITULO ALTO 5\n  CAMPO X ANCHO 80 ALTO 5 ALINEACION CENTRO\n"
       "BANDA D DETALLE ALTO 10\n  CAMPO Y ANCHO 25 ALTO 10 ALINEACION ABAJO\n"
       "  CAMPO Z FIGURA TIPO CIRCULO RELLENO ROJO ANCHO 5 ALTO 5\n",
       nullptr, 0, 0, ""},
      {"an order the table does not have", "COLUMNAS 2 ORDEN DIAGONAL\n", "unknown-word", 1, 18,
       "ORDEN falls back to VERTICAL"},
      {"across in one column", "ORDEN HORIZONTAL\n", "order-one-column", 1, 1, "COLUMNAS 2 or more"},
      {"a vertical alignment the table does not have",
       "MEDIDA MILIMETROS\nBANDA D DETALLE ALTO 5\n  CAMPO Y ANCHO 25 ALINEACION MEDIO\n", "unknown-word", 3, 31,
       "ALINEACION falls back to ARRIBA"},
      {"a misspelt fill colour", "MEDIDA MILIMETROS\nBANDA D DETALLE ALTO 20\n  CAMPO Z FIGURA RELLENO AZULL\n",
       "unknown-word", 3, 26, "did you mean 'AZUL'?"},
      {"RELLENO with no colour", "MEDIDA MILIMETROS\nBANDA D DETALLE ALTO 20\n  CAMPO Z FIGURA RELLENO ANCHO 5\n",
       "unknown-word", 3, 18, "has no colour"},
      {"RELLENO with no colour, last in the file", "MEDIDA MILIMETROS\nBANDA D DETALLE ALTO 20\n  CAMPO Z FIGURA RELLENO",
       "unknown-word", 3, 18, "has no colour"},
      {"a line has nothing to fill",
       "MEDIDA MILIMETROS\nBANDA D DETALLE ALTO 20\n  CAMPO Z FIGURA TIPO LINEAHOR RELLENO ROJO\n", "fill-ignored", 3,
       32, "horizontal line"},
      {"a barcode has nothing to fill",
       "MEDIDA MILIMETROS\nBANDA D DETALLE ALTO 20\n  CAMPO Z BARRAS ANCHO 40 ALTO 15 RELLENO ROJO\n",
       "fill-ignored", 3, 35, "barcode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = test::TempFile("layout_clauses.rep", c.definition);
    const json findings = json::parse(library::CheckDefinition(path.c_str()))["findings"];
    if (!c.code) {
      EXPECT_TRUE(findings.empty()) << findings.dump(2);
      // A definition that checks clean has no finding to look into.
      continue;
    }
    // Exactly one finding is required, so a misuse that also set off a second message would fail.
    ASSERT_EQ(findings.size(), 1u) << findings.dump(2);
    EXPECT_EQ(findings[0]["code"], c.code);
    EXPECT_EQ(findings[0]["line"], c.line);
    EXPECT_EQ(findings[0]["column"], c.column);
    const std::string message = findings[0]["message"];
    // Only a fragment of the message is fixed, which leaves its other wording free to change.
    EXPECT_NE(message.find(c.saying), std::string::npos) << message;
    EXPECT_FALSE(findings[0]["explanation"].get<std::string>().empty());
  }
}

// A key is left out while its clause is not given, so a reader of the JSON must treat absence as
// the default. Items keep the order of the definition: 0 is the text field and 1 the figure.
TEST(LayoutClauses, DescriptionsNameTheNewValuesOnlyWhereTheyAreGiven) {
  const auto plain = test::ReportFrom("COLUMNAS 2\nBANDA D DETALLE\n  CAMPO Y\n  CAMPO Z FIGURA\n");
  const json p = json::parse(library::DescribeReport(*plain));
  EXPECT_FALSE(p.contains("columnOrder"));
  EXPECT_FALSE(p["bands"][0]["items"][0].contains("verticalAlignment"));
  EXPECT_FALSE(p["bands"][0]["items"][1].contains("fill"));

  const auto given = test::ReportFrom(
      "COLUMNAS 2 ORDEN HORIZONTAL\nBANDA D DETALLE\n  CAMPO Y ALINEACION CENTRO\n  CAMPO Z FIGURA RELLENO AZUL\n");
  const json g = json::parse(library::DescribeReport(*given));
  EXPECT_EQ(g["columnOrder"], "across");
  EXPECT_EQ(g["bands"][0]["items"][0]["verticalAlignment"], "center");
  // The fill is written as the colour's number, unlike the order and the alignment, which are
  // words.
  EXPECT_EQ(g["bands"][0]["items"][1]["fill"], platform::clBlue);
}

}  // namespace
}  // namespace virelo
