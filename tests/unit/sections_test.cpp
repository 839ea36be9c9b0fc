// Band and field sections of a definition file: what each clause sets and
// which tokens it takes.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "engine/bands.h"
#include "engine/graphic_fields.h"
#include "engine/labels.h"
#include "definition/RepParser.h"
#include "platform/errors.h"
#include "test_support.h"

namespace virelo {
namespace {

using engine::TAlignment;
using engine::TBarType;
using engine::TQRBandType;
using engine::TQRShapeType;
using engine::TQRSysDataType;
using platform::TPen;
using platform::TPenStyle;

// Points in one millimetre. Tests divide by it to turn a height in points into millimetres, and
// multiply by it to get the points expected for a size written in millimetres.
constexpr double kMm = engine::kPointsPerMm;
// Sizes are held in points and converted when read in the report's unit, so comparisons need a
// small tolerance instead of exact equality.
constexpr double kEps = 1e-9;

// IndiceBanda answers a negative index for an unknown name. That becomes nullptr here, so a test
// has to assert the pointer before using it. The band belongs to the report, which must outlive
// the pointer.
engine::TQRCustomBand* BandNamed(const runtime::TQRep& report, const std::string& name) {
  const std::int32_t i = report.IndiceBanda(name);
  return i < 0 ? nullptr : report.Band(i);
}

// Null has two meanings here: the band does not exist, or the item is of another class than T. The
// cast therefore doubles as the class check in the field tests. Items count from 0 in the order of
// their CAMPO words.
template <class T>
T* ItemOf(const runtime::TQRep& report, const std::string& band, std::int32_t item = 0) {
  const std::int32_t i = report.IndiceBanda(band);
  return i < 0 ? nullptr : dynamic_cast<T*>(report.Item(i, item));
}

// Returns a copy of the entries, so a test can compare the whole list, order included, with an
// expected vector.
std::vector<std::string> LinesOf(const engine::TQRCustomLabel& label) { return label.Lines().Lines(); }

// ---------------------------------------------------------------- bands

TEST(BandSection, TypeWordsChooseTypeAndClass) {
  // The type value and the C++ class are expected separately, because a sub-detail or child band
  // needs its own class as well as its own type.
  struct Case {
    const char* reason;
    const char* definition;
    TQRBandType type;
    bool subDetail, child;
  };
  // The last three rows are the edge cases. Bare detalle reaches the type check as DETALLE and
  // matches. Quoted 'detalle' keeps its case, matches nothing and leaves the band a title, the
  // same result as giving no word.
  const std::vector<Case> cases = {
      {"TITULO", "BANDA B TITULO", TQRBandType::rbTitle, false, false},
      {"ENCPAGINA", "BANDA B ENCPAGINA", TQRBandType::rbPageHeader, false, false},
      {"PIEPAGINA", "BANDA B PIEPAGINA", TQRBandType::rbPageFooter, false, false},
      {"ENCGRUPO", "BANDA B ENCGRUPO", TQRBandType::rbGroupHeader, false, false},
      {"PIEGRUPO", "BANDA B PIEGRUPO", TQRBandType::rbGroupFooter, false, false},
      {"DETALLE", "BANDA B DETALLE", TQRBandType::rbDetail, false, false},
      {"SUBDETALLE", "BANDA B SUBDETALLE", TQRBandType::rbSubDetail, true, false},
      {"RESUMEN", "BANDA B RESUMEN", TQRBandType::rbSummary, false, false},
      {"HIJA", "BANDA B HIJA", TQRBandType::rbChild, false, true},
      {"unquoted words are upper-cased first", "BANDA B detalle", TQRBandType::rbDetail, false, false},
      {"a quoted type word in lower case is no type word", "BANDA B 'detalle'", TQRBandType::rbTitle, false,
       false},
      {"no type word at all", "BANDA B", TQRBandType::rbTitle, false, false},
  };
  // A fresh report is read for each row, so nothing carries over. The trace adds the row's reason
  // to a failure message, which otherwise would not tell which row failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(c.definition);
    // A fatal assertion, since Band(0) is used right after it. It leaves the whole test, so later
    // rows do not run once this fails.
    ASSERT_EQ(report->BandCount(), 1u);
    const auto* band = report->Band(0);
    EXPECT_EQ(band->Name(), "B");
    EXPECT_EQ(band->BandType(), c.type);
    // Comparing the cast's outcome with the flag checks both directions: SUBDETALLE must give the
    // class, and the other words must not.
    EXPECT_EQ(dynamic_cast<const engine::TQRSubDetail*>(band) != nullptr, c.subDetail);
    EXPECT_EQ(dynamic_cast<const engine::TQRChildBand*>(band) != nullptr, c.child);
    // A band has the report as both owner and parent. A field differs: its owner is the report but
    // its parent is the band.
    EXPECT_EQ(band->Owner(), report.get());
    EXPECT_EQ(band->Parent(), report.get());
  }
}

// Without a MASTER clause a sub-detail hangs from the report itself and already has a data
// handler. MASTER with an unknown name takes that default away, as the links test below shows.
TEST(BandSection, NewSubDetailPrintsUnderTheReportAndAsksItForData) {
  const auto report = test::ReportFrom("BANDA SD SUBDETALLE");
  auto* sd = dynamic_cast<engine::TQRSubDetail*>(BandNamed(*report, "SD"));
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(sd->Master(), report.get());
  // Fatal because the handler is called a few lines further down.
  ASSERT_TRUE(sd->OnNeedData);
  // With an empty store the report's handler answers that there is nothing.
  report->InicieDatos();
  // Starts as true so that the false expected below can come only from the handler.
  bool more = true;
  sd->OnNeedData(*sd, more);
  EXPECT_FALSE(more);
  // Pairs with InicieDatos above; the handler is asked for data between the two calls.
  report->LibereDatos();
}

// FUENTE stands before the first BANDA and so sets the report's font. BANDA X follows DETALLE at
// once, which shows that a new band ends DET without giving it a clause.
TEST(BandSection, BareDetailBandHasEngineDefaultsAndReportFont) {
  const auto report = test::ReportFrom("FUENTE COURIER 12 BANDA DET DETALLE BANDA X");
  const auto* det = BandNamed(*report, "DET");
  ASSERT_NE(det, nullptr);
  EXPECT_EQ(det->BandType(), TQRBandType::rbDetail);
  // The expected height comes from a newly built engine band instead of a literal, so the test
  // follows the engine's default if that changes.
  EXPECT_NEAR(det->Size().heightPt, engine::TQRBand().Size().heightPt, kEps);
  // ParentFont stays true while Font() already answers COURIER 12: a band without its own FUENTE
  // reports the font of its parent.
  EXPECT_TRUE(det->ParentFont());
  EXPECT_EQ(det->Font().Name, "COURIER");
  EXPECT_EQ(det->Font().Size, 12);
  EXPECT_FALSE(det->AlignToBottom);
  EXPECT_FALSE(det->ForceNewColumn);
  EXPECT_FALSE(det->ForceNewPage);
  EXPECT_EQ(det->ControlCount(), 0u);
}

// The rows differ mainly in how many tokens a clause consumes. A wrong count shows up in the
// clause after it, which is why many rows end in ALPIE or ALTO.
TEST(BandSection, Clauses) {
  struct Case {
    const char* reason;
    const char* clauses;  // after "BANDA B"
    double heightMm;
    bool alignToBottom, newColumn, newPage;
    // Defaulted so that just the rows about JUNTO and REPITE need to spell them out.
    bool keep = false, repeat = false;
  };
  // Converted to millimetres because Height() answers in the report's unit, which is millimetres
  // unless MEDIDA says otherwise.
  const double d = engine::TQRBand().Size().heightPt / kMm;
  // Clauses with an optional argument look before they take: in ALTO ALPIE no number follows, so
  // the height is 0 and ALPIE is still read. MASTER, ENCABEZADO and PIE take the next token even
  // in a band that has no use for it, so PIE ALPIE ALTO 3 gives height 3 and no bottom alignment.
  // AVANCE PAGINA PAGINA COLUMNA uses up its two words on PAGINA twice, and COLUMNA is then
  // skipped as unknown.
  const std::vector<Case> cases = {
      {"no clauses", "", d, false, false, false},
      {"ALTO straight after the name makes a title band of that height", "ALTO 10", 10, false, false, false},
      {"ALTO with a fraction", "ALTO 2.5", 2.5, false, false, false},
      {"ALTO without a number is 0 and the next token is a clause", "ALTO ALPIE", 0, true, false, false},
      {"the later ALTO wins", "ALTO 3 ALTO 4", 4, false, false, false},
      {"ALPIE", "ALPIE", d, true, false, false},
      {"AVANCE PAGINA COLUMNA", "AVANCE PAGINA COLUMNA", d, false, true, true},
      {"AVANCE COLUMNA PAGINA", "AVANCE COLUMNA PAGINA", d, false, true, true},
      {"AVANCE COLUMNA alone", "AVANCE COLUMNA", d, false, true, false},
      {"AVANCE followed by neither word leaves the token for the next clause", "AVANCE ALPIE", d, true, false,
       false},
      {"two AVANCE clauses add up", "AVANCE PAGINA AVANCE COLUMNA", d, false, true, true},
      {"a later AVANCE without words clears nothing", "AVANCE PAGINA AVANCE", d, false, false, true},
      {"AVANCE looks at two tokens only; the third is skipped", "AVANCE PAGINA PAGINA COLUMNA", d, false, false,
       true},
      {"MASTER in a plain band takes the next token", "MASTER ALPIE", d, false, false, false},
      {"ENCABEZADO in a plain band takes the next token", "ENCABEZADO ALPIE", d, false, false, false},
      {"PIE in a plain band takes the next token", "PIE ALPIE ALTO 3", 3, false, false, false},
      {"MARGEN and its numbers are skipped one by one", "MARGEN 1 2 3 4 ALTO 6", 6, false, false, false},
      {"JUNTO takes no argument", "JUNTO ALTO 3", 3, false, false, false, true},
      {"REPITE is read on any band; the layout acts on it in group headers", "REPITE ALPIE", d, true, false, false,
       false, true},
      {"unknown words and comment markers are skipped", "XYZ -- ALTO 9\n REM nada\n ALTO 7", 7, false, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(std::string("BANDA B ") + c.clauses);
    const auto* band = BandNamed(*report, "B");
    ASSERT_NE(band, nullptr);
    // No row has a type word right after the name, so the band stays a title whatever clauses
    // follow.
    EXPECT_EQ(band->BandType(), TQRBandType::rbTitle);
    EXPECT_NEAR(band->Size().Height(), c.heightMm, kEps);
    EXPECT_EQ(band->AlignToBottom, c.alignToBottom);
    EXPECT_EQ(band->ForceNewColumn, c.newColumn);
    EXPECT_EQ(band->ForceNewPage, c.newPage);
    EXPECT_EQ(band->KeepWithNext, c.keep);
    EXPECT_EQ(band->RepeatOnNewPage, c.repeat);
  }
}

// FUENTE reads a name, a size, a colour and then style words until a token that is none of these.
// ALPIE after ITALICA ends it.
TEST(BandSection, FuenteGivesTheBandItsOwnFont) {
  const auto report = test::ReportFrom("FUENTE TIMES 9 BANDA B FUENTE COURIER 12 ROJO NEGRITA ITALICA ALPIE");
  const auto* band = BandNamed(*report, "B");
  ASSERT_NE(band, nullptr);
  EXPECT_FALSE(band->ParentFont());
  // Style words are combined as bit flags, so NEGRITA and ITALICA must both be set in the one
  // value.
  const platform::TFont expected{"COURIER", 12, platform::clRed, platform::fsBold | platform::fsItalic};
  EXPECT_EQ(band->Font(), expected);
  // Shows that FUENTE gave ALPIE back to the band's clauses instead of swallowing it.
  EXPECT_TRUE(band->AlignToBottom);
  // The band's font is its own, so the report keeps the one from its own FUENTE clause.
  EXPECT_EQ(report->Font().Name, "TIMES");
}

// Words that configure the report count only before the first band. Inside a band they and their
// arguments are skipped token by token, until a band clause such as ALTO turns up.
TEST(BandSection, ReportKeywordsInsideABandChangeNothing) {
  const auto report = test::ReportFrom(
      "BANDA B ALPIE MARGEN 30 40 50 60 MEDIDA PULGADAS COLUMNAS 3 PAPEL CARTA ALTO 2 TITULO 'Otro titulo'");
  const auto* band = BandNamed(*report, "B");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(report->Units(), engine::TQRUnit::MM);
  // The margin stays at the report's default of 10 mm, although the band text offers 30, 40, 50
  // and 60.
  EXPECT_NEAR(report->Page().LeftMargin(), 10, kEps);
  EXPECT_NEAR(report->Page().BottomMargin(), 10, kEps);
  EXPECT_EQ(report->Page().Columns(), 1);
  EXPECT_EQ(report->Page().PaperSize(), engine::TQRPaperSize::A4);
  // The quoted text after TITULO is skipped as well and does not become the report's title.
  EXPECT_EQ(report->ReportTitle(), "");
  EXPECT_EQ(band->BandType(), TQRBandType::rbTitle);
  // ALTO 2 stands behind several skipped words, so a height of 2 proves that reading went on after
  // them.
  EXPECT_NEAR(band->Size().Height(), 2, kEps);
}

// MASTER links a child or a sub-detail, while ENCABEZADO and PIE link just a sub-detail. A name
// that matches no band gives a null link without a message.
TEST(BandSection, LinksApplyOnlyToTheirBandKinds) {
  // Created before the definition is read, so that messages shown during the reading are caught.
  test::MessageCapture messages;
  const auto report = test::ReportFrom(
      "BANDA DET DETALLE BANDA H "
      "BANDA C HIJA ENCABEZADO ALPIE PIE ALPIE "              // child: only MASTER is a link
      "BANDA SD SUBDETALLE MASTER NADA "                       // no such band: no master at all
      "BANDA SD2 SUBDETALLE MASTER SD ENCABEZADO H PIE NADA"  // footer none
  );
  auto* child = dynamic_cast<engine::TQRChildBand*>(BandNamed(*report, "C"));
  auto* sd = dynamic_cast<engine::TQRSubDetail*>(BandNamed(*report, "SD"));
  auto* sd2 = dynamic_cast<engine::TQRSubDetail*>(BandNamed(*report, "SD2"));
  ASSERT_TRUE(child && sd && sd2);
  // C has no MASTER clause, and a child band gets no parent band by itself.
  EXPECT_EQ(child->ParentBand(), nullptr);
  EXPECT_FALSE(child->AlignToBottom);  // ENCABEZADO and PIE took one token each
  // H was written without a type word, which by itself makes a title band. Being named in SD2's
  // ENCABEZADO turned it into a group header, so a link also changes the band it points to.
  EXPECT_EQ(BandNamed(*report, "H")->BandType(), TQRBandType::rbGroupHeader);
  // NADA names no band, and the result is no master at all rather than the report a new sub-detail
  // starts with.
  EXPECT_EQ(sd->Master(), nullptr);
  // SD is declared before SD2, so the name is already known when SD2's MASTER clause is read.
  EXPECT_EQ(sd2->Master(), sd);
  EXPECT_EQ(sd2->HeaderBand(), BandNamed(*report, "H"));
  EXPECT_EQ(sd2->FooterBand(), nullptr);
  // The unknown name NADA, used twice, is accepted silently, unlike a name clash.
  EXPECT_TRUE(messages.Messages().empty());
}

// A band whose name is taken is still created, but under a new name made of the first 8 characters
// and a number. A field with a taken name is dropped instead, as the field test further down
// shows.
TEST(BandSection, NameClashShowsMessageAndRenames) {
  struct Case {
    const char* reason;
    const char* definition;
    const char* clashing;    // the name as written
    const char* keptPrefix;  // what the replacement name starts with
  };
  // CABECERAPAGO has 12 characters, so its replacement starts with CABECERA. TOTALES has 7 and is
  // kept whole. The third row shows that bands and fields share one set of names across the
  // report.
  const std::vector<Case> cases = {
      {"two bands of one name", "BANDA TOTALES BANDA TOTALES DETALLE", "TOTALES", "TOTALES"},
      {"a 12-character name keeps its first 8", "BANDA CABECERAPAGO BANDA CABECERAPAGO DETALLE", "CABECERAPAGO",
       "CABECERA"},
      {"a band named like a field of an earlier band", "BANDA A CAMPO TOTAL BANDA TOTAL DETALLE", "TOTAL",
       "TOTAL"},
      {"unquoted names are upper-cased before the check", "BANDA Total BANDA total DETALLE", "TOTAL", "TOTAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    test::MessageCapture messages;
    const auto report = test::ReportFrom(c.definition);
    // Comparing the whole list also checks that the message is shown exactly once per clash.
    ASSERT_EQ(messages.Messages(),
              std::vector<std::string>{std::string("ERROR: El nombre de la banda ") + c.clashing + " esta en uso!"});
    // The renamed band is the detail band; its type word was read before the check.
    const engine::TQRCustomBand* renamed = nullptr;
    // The number in the new name is not known in advance, so the band is found by its type. The
    // first band of that name has no DETALLE and cannot be mistaken for it.
    for (std::size_t i = 0; i < report->BandCount(); ++i) {
      if (report->Band(i)->BandType() == TQRBandType::rbDetail) renamed = report->Band(i);
    }
    ASSERT_NE(renamed, nullptr);
    std::smatch m;
    // A named string is needed: the match results hold iterators into it and are read after the
    // match.
    const std::string name = renamed->Name();
    // The suffix has one to four digits and no leading zero. The first capture group holds the
    // digits for the range check below.
    ASSERT_TRUE(std::regex_match(name, m, std::regex(std::string(c.keptPrefix) + "(0|[1-9][0-9]{0,3})")))
        << name;
    // The pattern alone would let 9999 through, so the upper limit is checked as a number.
    EXPECT_LE(std::stoi(m[1].str()), 9998);
  }
}

// Quoted text keeps its case and names are compared with case, so TOTAL and Total can stand side
// by side. Unquoted, both would become TOTAL and clash.
TEST(BandSection, QuotedNamesDifferingInCaseDoNotClash) {
  test::MessageCapture messages;
  const auto report = test::ReportFrom("BANDA TOTAL BANDA 'Total' DETALLE");
  EXPECT_TRUE(messages.Messages().empty());
  EXPECT_GE(report->IndiceBanda("TOTAL"), 0);
  EXPECT_GE(report->IndiceBanda("Total"), 0);
}

// ---------------------------------------------------------------- text fields

TEST(FieldSection, KindWordsChooseTheClass) {
  struct Case {
    const char* reason;
    const char* clauses;  // after "BANDA B CAMPO F"
    // A plain function pointer is enough because the lambdas below capture nothing. Each tries one
    // dynamic_cast, so a row can name its class without the loop being a template.
    bool (*is)(const engine::TControl*);
  };
  // The kind word is looked for right after the field's name. Without one the field is a label,
  // and the token found there is read as a clause.
  const std::vector<Case> cases = {
      {"no kind word", "",
       [](const engine::TControl* c) { return dynamic_cast<const engine::TQRLabel*>(c) != nullptr; }},
      {"SISTEMA", "SISTEMA",
       [](const engine::TControl* c) { return dynamic_cast<const engine::TQRSysData*>(c) != nullptr; }},
      {"CONSTANTE", "CONSTANTE",
       [](const engine::TControl* c) { return dynamic_cast<const engine::TQRExpr*>(c) != nullptr; }},
      {"FIGURA", "FIGURA",
       [](const engine::TControl* c) { return dynamic_cast<const engine::TQRShape*>(c) != nullptr; }},
      {"BARRAS", "BARRAS",
       [](const engine::TControl* c) { return dynamic_cast<const engine::TBarCode*>(c) != nullptr; }},
      {"IMAGEN", "IMAGEN",
       [](const engine::TControl* c) { return dynamic_cast<const engine::TQRImage*>(c) != nullptr; }},
      {"a clause word in place of a kind is a plain text field's first clause", "ALTO 3",
       [](const engine::TControl* c) {
         // The class alone would not show whether ALTO was used up by the search for a kind word,
         // so the height of 3 mm is checked too.
         auto* l = dynamic_cast<const engine::TQRLabel*>(c);
         return l && std::abs(l->Size().Height() - 3) < kEps;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO F ") + c.clauses);
    // The argument is the band's index. The count has to be right before Item(0, 0) is read.
    ASSERT_EQ(report->NumeroItems(0), 1);
    const engine::TControl* field = report->Item(0, 0);
    EXPECT_TRUE(c.is(field));
    EXPECT_EQ(field->Name(), "F");
    EXPECT_EQ(field->Owner(), report.get());
    // The field hangs from its band while the report owns it.
    EXPECT_EQ(field->Parent(), report->Band(0));
  }
}

// A label starts with its name as caption, so a field with no clauses still prints something.
// System data and constants start with an empty caption.
TEST(FieldSection, PlainTextFieldWithoutClausesPrintsItsName) {
  const auto report = test::ReportFrom("BANDA B CAMPO NOMBRE CAMPO S SISTEMA CAMPO K CONSTANTE");
  const auto* label = ItemOf<engine::TQRLabel>(*report, "B", 0);
  const auto* sys = ItemOf<engine::TQRSysData>(*report, "B", 1);
  const auto* expr = ItemOf<engine::TQRExpr>(*report, "B", 2);
  ASSERT_TRUE(label && sys && expr);
  EXPECT_EQ(label->Caption(), "NOMBRE");
  EXPECT_EQ(label->PrintText({}), "NOMBRE");
  // The other two kinds compute their text; their name never shows.
  EXPECT_EQ(sys->Caption(), "");
  // The time is what a system-data field shows until a VALOR clause names other data.
  EXPECT_EQ(sys->Data, TQRSysDataType::qrsTime);
  EXPECT_EQ(sys->Text, "");
  EXPECT_EQ(expr->Caption(), "");
  EXPECT_EQ(expr->Expression, "");
  EXPECT_EQ(expr->PrintText({}), "");
  // The three kinds share their layout members through one base class. The casts give the list
  // elements a single type, which the braced list needs.
  for (const engine::TQRCustomLabel* f : {static_cast<const engine::TQRCustomLabel*>(label),
                                          static_cast<const engine::TQRCustomLabel*>(sys),
                                          static_cast<const engine::TQRCustomLabel*>(expr)}) {
    SCOPED_TRACE(f->Name());
    EXPECT_FALSE(f->AutoSize);
    EXPECT_FALSE(f->AutoStretch);
    EXPECT_TRUE(f->WordWrap);
    EXPECT_EQ(f->Alignment, TAlignment::taLeftJustify);
    EXPECT_TRUE(f->Lines().Empty());
    EXPECT_TRUE(f->ParentFont());
  }
}

TEST(FieldSection, ValorOfPlainText) {
  struct Case {
    const char* reason;
    const char* clauses;
    const char* caption;
  };
  // VALOR takes exactly one token and does not ask what it is. Each VALOR replaces the caption, so
  // VALOR UNO VALOR 'dos' leaves dos.
  const std::vector<Case> cases = {
      {"quoted text keeps case and spaces", "VALOR 'Total a pagar'", "Total a pagar"},
      {"an unquoted word is upper-cased", "VALOR total", "TOTAL"},
      {"the empty string empties the caption", "VALOR ''", ""},
      {"the later VALOR wins", "VALOR UNO VALOR 'dos'", "dos"},
      {"the value is one token even when it is a keyword", "VALOR CAMPO", "CAMPO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO F ") + c.clauses);
    // Matters for the row VALOR CAMPO: had CAMPO been read as the start of another field, the
    // count would not be 1 or the caption would be wrong.
    ASSERT_EQ(report->NumeroItems(0), 1);
    const auto* label = ItemOf<engine::TQRLabel>(*report, "B");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption(), c.caption);
  }
}

// One clause word fills two members: a known data word sets Data, and another token sets Text.
// Neither resets the other, so two VALOR clauses combine in either order.
TEST(FieldSection, ValorOfSystemData) {
  struct Case {
    const char* reason;
    const char* clauses;
    TQRSysDataType data;
    const char* text;
  };
  // Data words match in upper case. Bare numpag is upper-cased first and matches, while quoted
  // 'fecha' stays in lower case and becomes leading text, with the data left at the time.
  const std::vector<Case> cases = {
      {"FECHA", "VALOR FECHA", TQRSysDataType::qrsDate, ""},
      {"HORA", "VALOR HORA", TQRSysDataType::qrsTime, ""},
      {"FECHAHORA", "VALOR FECHAHORA", TQRSysDataType::qrsDateTime, ""},
      {"NUMDET", "VALOR NUMDET", TQRSysDataType::qrsDetailNo, ""},
      {"TOTDET", "VALOR TOTDET", TQRSysDataType::qrsDetailCount, ""},
      {"NUMPAG", "VALOR NUMPAG", TQRSysDataType::qrsPageNumber, ""},
      {"TITREP", "VALOR TITREP", TQRSysDataType::qrsReportTitle, ""},
      {"TOTPAG", "VALOR TOTPAG", TQRSysDataType::qrsPageCount, ""},
      {"an unquoted data word in lower case", "VALOR numpag", TQRSysDataType::qrsPageNumber, ""},
      {"any other token is the leading text, data stays the time", "VALOR 'Hora: '", TQRSysDataType::qrsTime,
       "Hora: "},
      {"a quoted data word in lower case is text", "VALOR 'fecha'", TQRSysDataType::qrsTime, "fecha"},
      {"text then data", "VALOR 'Pagina ' VALOR NUMPAG", TQRSysDataType::qrsPageNumber, "Pagina "},
      {"data then text", "VALOR NUMPAG VALOR 'Pagina '", TQRSysDataType::qrsPageNumber, "Pagina "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO F SISTEMA ") + c.clauses);
    const auto* sys = ItemOf<engine::TQRSysData>(*report, "B");
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->Data, c.data);
    EXPECT_EQ(sys->Text, c.text);
  }
}

TEST(FieldSection, SystemDataPrintsItsTextBeforeTheData) {
  const auto report = test::ReportFrom("BANDA B CAMPO F SISTEMA VALOR 'Pagina ' VALOR NUMPAG");
  const auto* sys = ItemOf<engine::TQRSysData>(*report, "B");
  ASSERT_NE(sys, nullptr);
  engine::PrintContext context;
  // The page number comes from the context passed to PrintText, so the expected text is Pagina,
  // the blank kept by the quotes, and 3.
  context.pageNumber = 3;
  EXPECT_EQ(sys->PrintText(context), "Pagina 3");
}

// The value is stored as an expression, wrapped in single quotes, and printing evaluates it back
// to the bare text. Both forms are checked.
TEST(FieldSection, ValorOfConstant) {
  struct Case {
    const char* reason;
    // Held as std::string because the last row is put together at run time.
    std::string clauses;
    std::string expression;
    std::string printed;
  };
  // An expression of 255 characters less the two quotes around it leaves 253 for the text.
  const std::string long253(253, 'x');
  // In the source It''s the doubled quote stands for one, so the token is It's. It is wrapped
  // without doubling again, giving 'It's', and still prints as It's. In the last row 300
  // characters are cut to 253.
  const std::vector<Case> cases = {
      {"a quoted text", "VALOR 'Total'", "'Total'", "Total"},
      {"an unquoted word is upper-cased", "VALOR total", "'TOTAL'", "TOTAL"},
      {"the empty string", "VALOR ''", "''", ""},
      {"a quote inside the token is not doubled", "VALOR 'It''s'", "'It's'", "It's"},
      {"the lexer's longest string fills the 255 characters", "VALOR '" + std::string(300, 'x') + "'",
       "'" + long253 + "'", long253},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom("BANDA B CAMPO F CONSTANTE " + c.clauses);
    const auto* expr = ItemOf<engine::TQRExpr>(*report, "B");
    ASSERT_NE(expr, nullptr);
    EXPECT_EQ(expr->Expression, c.expression);
    EXPECT_EQ(expr->PrintText({}), c.printed);
  }
}

// Every row lists the complete layout, so a clause that disturbs a neighbouring member fails too.
// As in the band test, a trailing ALTO shows where the clause before it stopped.
TEST(FieldSection, LayoutClausesOfTextFields) {
  struct Case {
    const char* reason;
    const char* clauses;
    bool autoSize, autoStretch, wordWrap;
    TAlignment alignment;
    double left, top, width, height;  // mm
  };
  const auto L = TAlignment::taLeftJustify;
  const auto R = TAlignment::taRightJustify;
  const auto C = TAlignment::taCenter;
  const double w = 25, h = 5;  // the engine's label size
  // MARGEN 4 , 6 ALTO 2 sets the left to 4 and ends at the comma. The comma and the 6 are skipped,
  // so the top stays 0, and ALTO 2 is read. EXPANDE clauses add up, whereas JUSTIFICACION with an
  // unknown word goes back to left and leaves that word for the next clause.
  const std::vector<Case> cases = {
      {"defaults", "", false, false, true, L, 0, 0, w, h},
      {"EXPANDE alone", "EXPANDE", false, false, true, L, 0, 0, w, h},
      {"EXPANDE HORIZONTAL", "EXPANDE HORIZONTAL", true, false, true, L, 0, 0, w, h},
      {"EXPANDE VERTICAL", "EXPANDE VERTICAL", false, true, true, L, 0, 0, w, h},
      {"EXPANDE VERTICAL HORIZONTAL", "EXPANDE VERTICAL HORIZONTAL", true, true, true, L, 0, 0, w, h},
      {"two EXPANDE clauses add up", "EXPANDE HORIZONTAL EXPANDE VERTICAL", true, true, true, L, 0, 0, w, h},
      {"EXPANDE leaves a foreign token for the next clause", "EXPANDE ALTO 3", false, false, true, L, 0, 0, w, 3},
      {"PARTIR", "PARTIR", false, false, false, L, 0, 0, w, h},
      {"PARTIR PALABRA", "PARTIR PALABRA", false, false, false, L, 0, 0, w, h},
      {"PARTIR PALABRAS", "PARTIR PALABRAS", false, false, false, L, 0, 0, w, h},
      {"PARTIR followed by ALTO reads ALTO as a clause", "PARTIR ALTO 3", false, false, false, L, 0, 0, w, 3},
      {"JUSTIFICACION DERECHA", "JUSTIFICACION DERECHA", false, false, true, R, 0, 0, w, h},
      {"JUSTIFICACION CENTRO", "JUSTIFICACION centro", false, false, true, C, 0, 0, w, h},
      {"JUSTIFICACION IZQUIERDA after another", "JUSTIFICACION CENTRO JUSTIFICACION IZQUIERDA", false, false, true,
       L, 0, 0, w, h},
      {"JUSTIFICACION with an unknown word is left and keeps the word", "JUSTIFICACION DERECHA JUSTIFICACION ALTO 3",
       false, false, true, L, 0, 0, w, 3},
      {"MARGEN with four numbers moves by the first two", "MARGEN 4 6 8 9", false, false, true, L, 4, 6, w, h},
      {"MARGEN with one number leaves the top where it was", "MARGEN 4 6 MARGEN 7", false, false, true, L, 7, 6, w,
       h},
      {"MARGEN ends at a comma, which is skipped", "MARGEN 4 , 6 ALTO 2", false, false, true, L, 4, 0, w, 2},
      {"ALTO and ANCHO", "ALTO 7.5 ANCHO 40", false, false, true, L, 0, 0, 40, 7.5},
      {"ALTO and ANCHO without numbers are 0", "ALTO ANCHO", false, false, true, L, 0, 0, 0, 0},
      {"band clauses inside a field are skipped", "ALPIE AVANCE PAGINA MASTER B", false, false, true, L, 0, 0, w,
       h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO F ") + c.clauses);
    const auto* f = ItemOf<engine::TQRLabel>(*report, "B");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->AutoSize, c.autoSize);
    EXPECT_EQ(f->AutoStretch, c.autoStretch);
    EXPECT_EQ(f->WordWrap, c.wordWrap);
    EXPECT_EQ(f->Alignment, c.alignment);
    EXPECT_NEAR(f->Size().Left(), c.left, kEps);
    EXPECT_NEAR(f->Size().Top(), c.top, kEps);
    EXPECT_NEAR(f->Size().Width(), c.width, kEps);
    EXPECT_NEAR(f->Size().Height(), c.height, kEps);
    // The last row puts ALPIE and AVANCE PAGINA inside the field. The band must not pick them up,
    // although they are its own clause words.
    const auto* band = report->Band(0);
    EXPECT_FALSE(band->AlignToBottom);
    EXPECT_FALSE(band->ForceNewPage);
  }
}

// Quotes keep Courier New together as one token and preserve its case; unquoted it would be two
// upper-cased words.
TEST(FieldSection, FuenteGivesTheFieldItsOwnFont) {
  const auto report = test::ReportFrom("BANDA B FUENTE TIMES 9 CAMPO F FUENTE 'Courier New' 10 AZUL SUBRAYADO");
  const auto* f = ItemOf<engine::TQRLabel>(*report, "B");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->ParentFont());
  EXPECT_EQ(f->Font(), (platform::TFont{"Courier New", 10, platform::clBlue, platform::fsUnderline}));
  // The field's FUENTE leaves the font of its band alone.
  EXPECT_EQ(report->Band(0)->Font().Name, "TIMES");
}

// Neither clause is interpreted here: each appends its word, an equals sign and the value to the
// field's line list. Repeated clauses add entries instead of replacing the earlier one.
TEST(FieldSection, TipoAndFormatoAppendLineEntries) {
  struct Case {
    const char* reason;
    const char* clauses;
    std::vector<std::string> lines;
  };
  // The glued TIPO=N is read as three tokens: TIPO, the equals sign and N. The equals sign is
  // taken as the value, which gives TIPO==, and N is then skipped as an unknown word.
  const std::vector<Case> cases = {
      {"one of each, in clause order", "FORMATO '#,##0.00' TIPO N", {"FORMATO=#,##0.00", "TIPO=N"}},
      {"two FORMATO clauses give two entries", "FORMATO A FORMATO 'b'", {"FORMATO=A", "FORMATO=b"}},
      {"an empty value", "FORMATO ''", {"FORMATO="}},
      {"TIPO= glued: the equals sign is the value, the next token is skipped", "TIPO=N", {"TIPO=="}},
      {"system-data fields hold entries too", "SISTEMA TIPO 'dd/mm/aaaa' VALOR FECHA", {"TIPO=dd/mm/aaaa"}},
      {"constant fields hold entries too", "CONSTANTE VALOR 'x' FORMATO F", {"FORMATO=F"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO F ") + c.clauses);
    // Asking for the common base class lets one loop serve labels, system data and constants.
    const auto* f = ItemOf<engine::TQRCustomLabel>(*report, "B");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LinesOf(*f), c.lines);
  }
}

// An empty VALOR must clear the caption that was preset to the field's name, while the entries
// from TIPO and FORMATO stay in the line list in clause order.
TEST(FieldSection, EmptyCaptionLeavesTheLineListToPrint) {
  const auto report = test::ReportFrom("BANDA B CAMPO F VALOR '' TIPO N FORMATO X");
  const auto* f = ItemOf<engine::TQRLabel>(*report, "B");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->PrintText({}), "");
  EXPECT_EQ(LinesOf(*f), (std::vector<std::string>{"TIPO=N", "FORMATO=X"}));
}

// From the first CAMPO on, size clauses belong to the field opened last. ALTO 4 sets the band,
// ALTO 7 sets F and ANCHO 9 sets G, and nothing leads back to the band.
TEST(FieldSection, AltoAfterTheFirstCampoSetsTheField) {
  const auto report = test::ReportFrom("BANDA B ALTO 4 CAMPO F ALTO 7 CAMPO G ANCHO 9");
  const auto* band = BandNamed(*report, "B");
  ASSERT_NE(band, nullptr);
  EXPECT_NEAR(band->Size().Height(), 4, kEps);
  ASSERT_EQ(report->NumeroItems(0), 2);
  EXPECT_NEAR(report->Item(0, 0)->Size().Height(), 7, kEps);
  EXPECT_NEAR(report->Item(0, 1)->Size().Width(), 9, kEps);
}

// A rejected field's clauses must still be consumed. If they were applied to whatever was current,
// the earlier field or the band would change, and the checks on the band below guard against that.
TEST(FieldSection, NameClashCreatesNoFieldAndSkipsItsClauses) {
  struct Case {
    const char* reason;
    const char* definition;
    const char* message;
    std::vector<std::string> itemsOfB;
  };
  // In the first row the second X is refused and everything up to CAMPO Y is skipped, so B holds X
  // and Y with default settings. The third row clashes with the band's own name, which is already
  // taken when its fields are read.
  const std::vector<Case> cases = {
      {"two fields of one name in one band",
       "BANDA B CAMPO X CAMPO X ALTO 7 ALPIE FUENTE COURIER 12 AVANCE PAGINA CAMPO Y",
       "ERROR: El nombre del campo X esta en uso!", {"X", "Y"}},
      {"a graphic field clashing", "BANDA B CAMPO X CAMPO X FIGURA ALTO 7 CAMPO Y",
       "ERROR: El nombre del campo X esta en uso!", {"X", "Y"}},
      {"a field named like its own band", "BANDA B CAMPO B ALTO 7", "ERROR: El nombre del campo B esta en uso!", {}},
      {"a field named like a field of an earlier band", "BANDA A CAMPO X BANDA B CAMPO X ALTO 7 CAMPO Y",
       "ERROR: El nombre del campo X esta en uso!", {"Y"}},
      {"the rejected field ends at the next band", "BANDA B CAMPO X CAMPO X ALTO 7 BANDA C ALTO 3",
       "ERROR: El nombre del campo X esta en uso!", {"X"}},
  };
  const double d = engine::TQRBand().Size().heightPt;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    test::MessageCapture messages;
    const auto report = test::ReportFrom(c.definition);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.message});
    const auto* band = BandNamed(*report, "B");
    ASSERT_NE(band, nullptr);
    std::vector<std::string> items;
    // The names are collected in order, which shows both that the refused field left no item and
    // that the field after it was created.
    for (std::size_t i = 0; i < band->ControlCount(); ++i) items.push_back(band->Control(i)->Name());
    EXPECT_EQ(items, c.itemsOfB);
    // ALTO 7 belonged to the rejected field, so the band must still have its default height.
    EXPECT_NEAR(band->Size().heightPt, d, kEps);
    EXPECT_TRUE(band->ParentFont());
    EXPECT_FALSE(band->AlignToBottom);
    EXPECT_FALSE(band->ForceNewPage);
    // Just the last row has a band C. Its ALTO 3 must take effect, which shows that skipping stops
    // at the next BANDA.
    if (const auto* next = BandNamed(*report, "C")) {
      EXPECT_NEAR(next->Size().Height(), 3, kEps);
    }
  }
}

// ---------------------------------------------------------------- graphic fields

TEST(GraphicSection, Shapes) {
  struct Case {
    const char* reason;
    const char* clauses;
    TQRShapeType shape;
    TPen pen;
    double height;  // mm
  };
  // The pen of a new shape, which is also where each PLUMA clause starts from.
  const auto black1 = TPen{TPenStyle::psSolid, 1, platform::clBlack};
  const double h = 15;
  // TIPO ALTO 4 uses up ALTO and skips the 4, so the height stays 15; PLUMA ALTO 4 leaves ALTO to
  // be read and gives 4. PLUMA MARCO 4 VERDE PLUMA PUNTOS ends as dotted, width 1 and black,
  // because the second clause does not build on the first.
  const std::vector<Case> cases = {
      {"no clauses: black solid rectangle", "", TQRShapeType::qrsRectangle, black1, h},
      {"CIRCULO", "TIPO CIRCULO", TQRShapeType::qrsCircle, black1, h},
      {"LINEAHOR", "TIPO LINEAHOR", TQRShapeType::qrsHorLine, black1, h},
      {"LINEAVER", "TIPO LINEAVER", TQRShapeType::qrsVertLine, black1, h},
      {"HORIZONTALES", "TIPO HORIZONTALES", TQRShapeType::qrsTopAndBottom, black1, h},
      {"VERTICALES", "TIPO VERTICALES", TQRShapeType::qrsRightAndLeft, black1, h},
      {"RECTANGULO after another", "TIPO CIRCULO TIPO RECTANGULO", TQRShapeType::qrsRectangle, black1, h},
      {"an unknown word keeps the shape", "TIPO CIRCULO TIPO ESTRELLA", TQRShapeType::qrsCircle, black1, h},
      {"the word after TIPO is taken whatever it is", "TIPO ALTO 4", TQRShapeType::qrsRectangle, black1, h},
      {"PLUMA RAYAS 2 ROJO", "PLUMA RAYAS 2 ROJO", TQRShapeType::qrsRectangle,
       TPen{TPenStyle::psDash, 2, platform::clRed}, h},
      {"PLUMA ROJO", "PLUMA ROJO", TQRShapeType::qrsRectangle, TPen{TPenStyle::psSolid, 1, platform::clRed}, h},
      {"PLUMA alone", "PLUMA", TQRShapeType::qrsRectangle, black1, h},
      {"PLUMA with a width only", "PLUMA 3", TQRShapeType::qrsRectangle, TPen{TPenStyle::psSolid, 3, platform::clBlack},
       h},
      {"every style word", "PLUMA RAYASPUNTOS", TQRShapeType::qrsRectangle,
       TPen{TPenStyle::psDashDotDot, 1, platform::clBlack}, h},
      {"PLUMA TRANSPARENTE AZUL", "PLUMA TRANSPARENTE AZUL", TQRShapeType::qrsRectangle,
       TPen{TPenStyle::psClear, 1, platform::clBlue}, h},
      {"a second PLUMA starts from the defaults", "PLUMA MARCO 4 VERDE PLUMA PUNTOS", TQRShapeType::qrsRectangle,
       TPen{TPenStyle::psDot, 1, platform::clBlack}, h},
      {"PLUMA leaves a foreign token for the next clause", "PLUMA ALTO 4", TQRShapeType::qrsRectangle, black1, 4},
      {"AUTOANCHO and its number are taken and change nothing", "AUTOANCHO 3 ALTO 2", TQRShapeType::qrsRectangle,
       black1, 2},
      {"image clauses change nothing", "CENTRADO AUTOAJUSTE AUTODIMENSION", TQRShapeType::qrsRectangle, black1, h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO S FIGURA ") + c.clauses);
    ASSERT_EQ(report->NumeroItems(0), 1);
    const auto* s = ItemOf<engine::TQRShape>(*report, "B");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Shape, c.shape);
    EXPECT_EQ(s->Pen, c.pen);
    EXPECT_NEAR(s->Size().Height(), c.height, kEps);
    // No row has ANCHO, so the width must stay at the default even where AUTOANCHO and a number
    // are given.
    EXPECT_NEAR(s->Size().Width(), 15, kEps);
  }
}

// The clause words are shared with shapes and images, but a barcode gives some of them another
// effect: AUTOANCHO works here, and PLUMA and FUENTE do not.
TEST(GraphicSection, Barcodes) {
  struct Case {
    const char* reason;
    const char* clauses;
    TBarType type;
    bool autoWidth;
    int charWidth;
    double height;  // mm
    // These defaults are the values of a new barcode, so rows about other clauses can omit them.
    engine::TQRLevel level = engine::TQRLevel::M;
    bool showText = false;
  };
  const auto C39 = TBarType::btCode39;
  using engine::TQRLevel;
  const double h = 15;
  // CORRECCION is stored whatever the barcode type, so it may come before TIPO QR. An unknown
  // level keeps the last one, but its token is still consumed: CORRECCION ALTO 4 leaves the height
  // at 15. AUTOANCHO switches the flag on and takes a number if one follows, otherwise CharWidth
  // stays 7.
  const std::vector<Case> cases = {
      {"no clauses: Code 39", "", C39, false, 7, h},
      {"CODIGO128", "TIPO CODIGO128", TBarType::btCode128, false, 7, h},
      {"CODIGO39 after another", "TIPO EAN8 TIPO CODIGO39", C39, false, 7, h},
      {"CODIGO39C", "TIPO CODIGO39C", TBarType::btCode39wCheck, false, 7, h},
      {"EAN13", "TIPO EAN13", TBarType::btEAN13, false, 7, h},
      {"UPCA", "TIPO UPCA", TBarType::btUPCA, false, 7, h},
      {"EAN8", "TIPO EAN8", TBarType::btEAN8, false, 7, h},
      {"POSTNET", "TIPO POSTNET", TBarType::btPostnet, false, 7, h},
      {"ITF", "TIPO ITF", TBarType::btITF, false, 7, h},
      {"ITFC", "TIPO ITFC", TBarType::btITFwCheck, false, 7, h},
      {"GS1128", "TIPO GS1128", TBarType::btGS1128, false, 7, h},
      {"QR, level M", "TIPO QR", TBarType::btQR, false, 7, h},
      {"DATAMATRIX", "TIPO DATAMATRIX", TBarType::btDataMatrix, false, 7, h},
      {"PDF417", "TIPO PDF417", TBarType::btPDF417, false, 7, h},
      {"an unknown word keeps the type", "TIPO ITF TIPO AZTEC", TBarType::btITF, false, 7, h},
      {"CORRECCION H", "TIPO QR CORRECCION H", TBarType::btQR, false, 7, h, TQRLevel::H},
      {"CORRECCION before TIPO", "CORRECCION L TIPO QR", TBarType::btQR, false, 7, h, TQRLevel::L},
      {"CORRECCION Q on a type that does not use it", "CORRECCION Q", C39, false, 7, h, TQRLevel::Q},
      {"the word after CORRECCION is taken whatever it is", "CORRECCION ALTO 4", C39, false, 7, h},
      {"an unknown level keeps the last", "CORRECCION H CORRECCION X", C39, false, 7, h, TQRLevel::H},
      {"LEGIBLE takes only itself", "TIPO CODIGO128 LEGIBLE ALTO 4", TBarType::btCode128, false, 7, 4, TQRLevel::M,
       true},
      {"AUTOANCHO alone", "AUTOANCHO", C39, true, 7, h},
      {"AUTOANCHO 3", "AUTOANCHO 3", C39, true, 3, h},
      {"AUTOANCHO leaves a foreign token for the next clause", "AUTOANCHO ALTO 4", C39, true, 7, 4},
      {"CENTRADO takes only itself", "CENTRADO AUTOANCHO 3", C39, true, 3, h},
      {"PLUMA takes only itself; the pen tokens are skipped", "PLUMA RAYAS 2 ROJO ALTO 4", C39, false, 7, 4},
      {"FUENTE is no clause: its tokens are skipped", "FUENTE ARIAL 12 NEGRITA AUTOANCHO 2", C39, true, 2, h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO K BARRAS ") + c.clauses);
    ASSERT_EQ(report->NumeroItems(0), 1);
    const auto* k = ItemOf<engine::TBarCode>(*report, "B");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->BarType, c.type);
    EXPECT_EQ(k->AutoWidth, c.autoWidth);
    EXPECT_EQ(k->CharWidth, c.charWidth);
    EXPECT_NEAR(k->Size().Height(), c.height, kEps);
    EXPECT_EQ(k->QRLevel, c.level);
    EXPECT_EQ(k->ShowText, c.showText);
    // None of these clauses gives the barcode its content.
    EXPECT_EQ(k->Text, "");
    // Holds in the FUENTE row too, where ARIAL 12 NEGRITA is skipped and the barcode keeps its
    // parent's font.
    EXPECT_TRUE(k->ParentFont());
  }
}

TEST(GraphicSection, Images) {
  struct Case {
    const char* reason;
    const char* clauses;
    bool center, stretch, autoSize;
    double height;  // mm
  };
  const double h = 25;
  // TIPO consumes the token after it even though an image has no type: TIPO ALTO 4 leaves 25 mm,
  // while PLUMA ALTO 4 gives 4 mm because PLUMA takes nothing more.
  const std::vector<Case> cases = {
      {"no clauses", "", false, false, false, h},
      {"CENTRADO", "CENTRADO", true, false, false, h},
      {"AUTOAJUSTE", "AUTOAJUSTE", false, true, false, h},
      {"AUTODIMENSION", "AUTODIMENSION", false, false, true, h},
      {"TIPO and a barcode word are both taken", "TIPO EAN13 ALTO 4", false, false, false, 4},
      {"TIPO takes the next token whatever it is", "TIPO ALTO 4", false, false, false, h},
      {"PLUMA takes only itself", "PLUMA ALTO 4", false, false, false, 4},
      {"AUTOANCHO and its number are taken", "AUTOANCHO 3 CENTRADO", true, false, false, h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO I IMAGEN ") + c.clauses);
    ASSERT_EQ(report->NumeroItems(0), 1);
    const auto* i = ItemOf<engine::TQRImage>(*report, "B");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->Center, c.center);
    EXPECT_EQ(i->Stretch, c.stretch);
    EXPECT_EQ(i->AutoSize, c.autoSize);
    EXPECT_NEAR(i->Size().Height(), c.height, kEps);
    // No clause here names a picture, so the file stays empty.
    EXPECT_EQ(i->PictureFile, "");
  }
}

// The three graphic kinds must read sizes alike. G gets complete clauses, and H gets ALTO and
// ANCHO without numbers, which mean 0, not the default size.
TEST(GraphicSection, SizeClausesOfEveryKind) {
  for (const char* kind : {"FIGURA", "BARRAS", "IMAGEN"}) {
    SCOPED_TRACE(kind);
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO G ") + kind +
                                         " MARGEN 4 6 8 9 ALTO 3 ANCHO 7 CAMPO H " + kind + " ALTO ANCHO MARGEN 5");
    ASSERT_EQ(report->NumeroItems(0), 2);
    // MARGEN 4 6 8 9 sets left and top; the 8 and 9 are consumed without effect, and ALTO 3 is
    // still read after them.
    const auto& g = report->Item(0, 0)->Size();
    EXPECT_NEAR(g.Left(), 4, kEps);
    EXPECT_NEAR(g.Top(), 6, kEps);
    EXPECT_NEAR(g.Height(), 3, kEps);
    EXPECT_NEAR(g.Width(), 7, kEps);
    const auto& h = report->Item(0, 1)->Size();
    EXPECT_NEAR(h.Height(), 0, kEps);
    EXPECT_NEAR(h.Width(), 0, kEps);
    // MARGEN 5 has one number, so just the left edge moves and the top stays 0.
    EXPECT_NEAR(h.Left(), 5, kEps);
    EXPECT_NEAR(h.Top(), 0, kEps);
  }
}

// A pen width must be a whole number. 1.5 raises a conversion error that ends the reading, but
// what was added to the report before that point stays.
TEST(GraphicSection, PenWidthWithAFullStopEndsTheReadingAndKeepsWhatWasBuilt) {
  // The report is created here instead of through the helper so that it can still be examined
  // after the exception.
  runtime::TQRep report;
  definition::LectorDefinicion reader(std::string_view("BANDA B CAMPO S FIGURA PLUMA RAYAS 1.5 ROJO CAMPO T"));
  try {
    definition::CargueDefinicion(report, reader);
    // Reached only if nothing was thrown. It records a failure without leaving the test, so the
    // checks after the catch still run.
    ADD_FAILURE() << "no conversion error";
  } catch (const platform::ConvertError& e) {
    // An rfind that may match only at position 0 is a prefix test, so the text after this opening
    // may vary.
    EXPECT_EQ(std::string(e.what()).rfind("'1.5' is not a valid integer value", 0), 0u) << e.what();
  }
  // S was put into its band before its clauses were read, so it survives the error. CAMPO T comes
  // after the bad width and is not reached.
  ASSERT_EQ(report.NumeroItems(0), 1);
  EXPECT_EQ(report.Item(0, 0)->Name(), "S");
}

// ---------------------------------------------------------------- units

TEST(Sizes, AreGivenInTheReportsUnitWhenAssigned) {
  struct Case {
    const char* reason;
    const char* definition;
    double bandHeightPt, fieldHeightPt, fieldWidthPt, fieldLeftPt, fieldTopPt;
  };
  // An inch is 72 points, so MARGEN 0.5 0.25 gives 36 and 18. Characters use two factors: ALTO 6
  // gives 72, hence 12 points a line, and ANCHO 10 gives 72, hence 7.2 points a column. MARGEN 1 1
  // therefore becomes 7.2 across and 12 down.
  const std::vector<Case> cases = {
      {"inches", "MEDIDA PULGADAS BANDA B ALTO 1 CAMPO F ALTO 1 ANCHO 2 MARGEN 0.5 0.25", 72, 72, 144, 36, 18},
      {"millimetres by default", "BANDA B ALTO 1 CAMPO F ALTO 2 ANCHO 3 MARGEN 4 5", kMm, 2 * kMm, 3 * kMm,
       4 * kMm, 5 * kMm},
      {"characters differ by axis", "MEDIDA CARACTERES BANDA B ALTO 6 CAMPO F FIGURA ALTO 1 ANCHO 10 MARGEN 1 1",
       72, 12, 72, 7.2, 12},
      {"MEDIDA inside a band is skipped: the old unit stays",
       "BANDA B ALTO 1 MEDIDA PULGADAS CAMPO F ALTO 1 ANCHO 1 MARGEN 1 1", kMm, kMm, kMm, kMm, kMm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto report = test::ReportFrom(c.definition);
    const auto* band = BandNamed(*report, "B");
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(report->NumeroItems(0), 1);
    const auto& f = report->Item(0, 0)->Size();
    EXPECT_NEAR(band->Size().heightPt, c.bandHeightPt, 1e-9);
    EXPECT_NEAR(f.heightPt, c.fieldHeightPt, 1e-9);
    EXPECT_NEAR(f.widthPt, c.fieldWidthPt, 1e-9);
    EXPECT_NEAR(f.leftPt, c.fieldLeftPt, 1e-9);
    EXPECT_NEAR(f.topPt, c.fieldTopPt, 1e-9);
  }
}

// The unit is applied when a size is assigned and again when it is read, but the stored points do
// not move. 25.4 mm is 72 points, which reads as 1 once the unit is inches.
TEST(Sizes, ALaterUnitChangeKeepsWhatWasAssigned) {
  const auto report = test::ReportFrom("BANDA B ALTO 25.4");
  const auto* band = BandNamed(*report, "B");
  ASSERT_NE(band, nullptr);
  // Changed after the whole definition has been read, so the band's height was assigned under
  // millimetres.
  report->SetUnits(engine::TQRUnit::Inches);
  EXPECT_NEAR(band->Size().heightPt, 72, 1e-9);
  EXPECT_NEAR(band->Size().Height(), 1, 1e-9);
}

}  // namespace
}  // namespace virelo
