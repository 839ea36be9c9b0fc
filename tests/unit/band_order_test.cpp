// Band numbers are positions in the report's band list, which the engine keeps
// in layout order whatever the order of the band sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bands.h"
#include "test_support.h"

namespace virelo {
namespace {

using engine::TQRBandType;

// Builds reports from short definition texts and compares the band names, read by position, with
// the order expected. A table holds one layout rule per row, and its rows differ only in text and
// result. The tests after it cover what a list of names can't show: the type a linked header or
// footer takes, the search for the next detail band by number, and how the list closes up when a
// band leaves.
std::vector<std::string> BandNames(const runtime::TQRep& report) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < report.BandCount(); ++i) names.push_back(report.Band(i)->Name());
  return names;
}

// The reason is traced with each check, so a failure names the rule that broke and not just two
// lists.
struct OrderCase {
  const char* reason;
  const char* definition;
  std::vector<std::string> bands;  // in band-number order
};

TEST(BandOrder, DefinitionsGiveBandsInLayoutOrder) {
  // A section without a type word makes a title band. MASTER finds only bands already read, so
  // section order still matters for links. Nesting closes from the inside out: SD1 with H1 and F1,
  // holding SD2 with H2 and F2, gives H1, SD1, H2, SD2, F2, F1. Bands that no step of the layout
  // takes, such as a second detail or a child without a master, come last, after the page footers.
  const std::vector<OrderCase> cases = {
      {"page header first, then title, detail, summary, page footer",
       "BANDA CAB TITULO BANDA DET DETALLE BANDA EP ENCPAGINA BANDA RES RESUMEN BANDA PP PIEPAGINA",
       {"EP", "CAB", "DET", "RES", "PP"}},
      {"a sub-detail brings its header and footer around it, after the detail",
       "BANDA DET DETALLE BANDA H ENCGRUPO BANDA F PIEGRUPO "
       "BANDA SD SUBDETALLE ENCABEZADO H PIE F BANDA RES RESUMEN",
       {"DET", "H", "SD", "F", "RES"}},
      {"header and footer declared as title bands leave the titles once linked",
       "BANDA H BANDA F BANDA DET DETALLE BANDA SD SUBDETALLE ENCABEZADO H PIE F BANDA RES RESUMEN",
       {"DET", "H", "SD", "F", "RES"}},
      {"several titles and page footers keep the order of their sections",
       "BANDA PP2 PIEPAGINA BANDA T1 BANDA PP1 PIEPAGINA BANDA T2 TITULO BANDA DET DETALLE",
       {"T1", "T2", "DET", "PP2", "PP1"}},
      {"a child band follows its master although other sections stand between",
       "BANDA CAB TITULO BANDA DET DETALLE BANDA PP PIEPAGINA BANDA RES RESUMEN BANDA C HIJA MASTER DET",
       {"CAB", "DET", "C", "RES", "PP"}},
      {"a child of a page header follows it, before the titles",
       "BANDA CAB TITULO BANDA EP ENCPAGINA BANDA C HIJA MASTER EP",
       {"EP", "C", "CAB"}},
      {"a chain of two child bands follows the master in chain order",
       "BANDA DET DETALLE BANDA C1 HIJA MASTER DET BANDA RES RESUMEN BANDA C2 HIJA MASTER C1",
       {"DET", "C1", "C2", "RES"}},
      {"a child band without a master goes to the end",
       "BANDA C HIJA BANDA DET DETALLE BANDA PP PIEPAGINA",
       {"DET", "PP", "C"}},
      {"a second detail band comes after the page footers",
       "BANDA DET DETALLE BANDA DET2 DETALLE BANDA PP PIEPAGINA BANDA RES RESUMEN",
       {"DET", "RES", "PP", "DET2"}},
      {"a second summary band goes to the end as well",
       "BANDA RES RESUMEN BANDA RES2 RESUMEN BANDA DET DETALLE BANDA PP PIEPAGINA",
       {"DET", "RES", "PP", "RES2"}},
      {"a group header that heads no sub-detail goes to the end",
       "BANDA G ENCGRUPO BANDA DET DETALLE BANDA RES RESUMEN",
       {"DET", "RES", "G"}},
      {"a sub-detail under a sub-detail sits inside its master's header and footer",
       "BANDA DET DETALLE BANDA H1 ENCGRUPO BANDA F1 PIEGRUPO BANDA SD1 SUBDETALLE ENCABEZADO H1 PIE F1 "
       "BANDA H2 ENCGRUPO BANDA F2 PIEGRUPO BANDA SD2 SUBDETALLE MASTER SD1 ENCABEZADO H2 PIE F2 "
       "BANDA SD3 SUBDETALLE BANDA RES RESUMEN",
       {"DET", "H1", "SD1", "H2", "SD2", "F2", "F1", "SD3", "RES"}},
      {"a nested sub-detail declared after a later report-level one still follows its master",
       "BANDA DET DETALLE BANDA SD1 SUBDETALLE BANDA SD2 SUBDETALLE BANDA SD3 SUBDETALLE MASTER SD1",
       {"DET", "SD1", "SD3", "SD2"}},
      {"a header superseded by a second ENCABEZADO leaves the detail structure for the end",
       "BANDA DET DETALLE BANDA H1 ENCGRUPO BANDA H2 ENCGRUPO "
       "BANDA SD SUBDETALLE ENCABEZADO H1 ENCABEZADO H2 BANDA RES RESUMEN BANDA PP PIEPAGINA",
       {"DET", "H2", "SD", "RES", "PP", "H1"}},
      {"MASTER naming a later band gives a child band no parent",
       "BANDA DET DETALLE BANDA C HIJA MASTER CAB BANDA CAB TITULO BANDA RES RESUMEN",
       {"CAB", "DET", "RES", "C"}},
      {"MASTER naming a later band leaves a sub-detail attached to the report",
       "BANDA DET DETALLE BANDA SD1 SUBDETALLE MASTER SD2 BANDA SD2 SUBDETALLE BANDA RES RESUMEN",
       {"DET", "SD1", "SD2", "RES"}},
      {"a sub-detail whose MASTER is a plain band counts as attached to the report",
       "BANDA DET DETALLE BANDA SD1 SUBDETALLE BANDA SD2 SUBDETALLE MASTER DET "
       "BANDA RES RESUMEN BANDA PP PIEPAGINA",
       {"DET", "SD1", "SD2", "RES", "PP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Declared before the report is built, so that it is in place while the definition is read,
    // and made anew for each row so that no row sees another's messages.
    test::MessageCapture messages;
    const auto report = test::ReportFrom(c.definition);
    // EXPECT and not ASSERT: a failing row doesn't keep the later rows from running.
    EXPECT_EQ(BandNames(*report), c.bands);
    EXPECT_TRUE(messages.Messages().empty());
  }
}

// H starts as a title and F as a summary, so the group types checked here can only come from the
// links ENCABEZADO and PIE.
TEST(BandOrder, HeaderAndFooterOfASubDetailBecomeGroupBands) {
  const auto report =
      test::ReportFrom("BANDA DET DETALLE BANDA H BANDA F RESUMEN BANDA SD SUBDETALLE ENCABEZADO H PIE F");
  // ASSERT, because the checks below pick bands by number and mean nothing if the list is shorter
  // or ordered differently.
  ASSERT_EQ(BandNames(*report), (std::vector<std::string>{"DET", "H", "SD", "F"}));
  EXPECT_EQ(report->Band(1)->BandType(), TQRBandType::rbGroupHeader);
  EXPECT_EQ(report->Band(3)->BandType(), TQRBandType::rbGroupFooter);
  // Neither counts as detail: their values go to the field at once.
  EXPECT_EQ(report->Band(2)->BandType(), TQRBandType::rbSubDetail);
}

// The search must not stop at the first band of another type: DET is 0, RES 1, PP 2 and DET2 3, so
// two other bands stand between the details.
TEST(BandOrder, SecondDetailBandIsFoundAfterTheFirst) {
  const auto report =
      test::ReportFrom("BANDA DET DETALLE BANDA DET2 DETALLE BANDA PP PIEPAGINA BANDA RES RESUMEN");
  ASSERT_EQ(BandNames(*report), (std::vector<std::string>{"DET", "RES", "PP", "DET2"}));
  // The argument is the band number to search after, so -1 starts ahead of band 0.
  EXPECT_EQ(report->SigBandaDetalle(-1), 0);
  EXPECT_EQ(report->SigBandaDetalle(0), 3);
  // -1 means no further detail band. It is also the value that starts a search, so a loop that
  // passes results back in must test for it first or it begins again at 0.
  EXPECT_EQ(report->SigBandaDetalle(3), -1);
}

// Band numbers don't outlast a change to the list: RES goes from 2 to 0 when DET leaves. C is 1
// both times, but first as the follower of DET and then as a leftover placed after RES.
TEST(BandOrder, BandLeavingTheReportLeavesTheList) {
  const auto report = test::ReportFrom("BANDA DET DETALLE BANDA C HIJA MASTER DET BANDA RES RESUMEN");
  ASSERT_EQ(BandNames(*report), (std::vector<std::string>{"DET", "C", "RES"}));
  // Takes DET out by position; from here on Band(0) is RES.
  report->Band(0)->SetParent(nullptr);
  // The child band stays but no longer has a placed master to follow.
  EXPECT_EQ(BandNames(*report), (std::vector<std::string>{"RES", "C"}));
}

}  // namespace
}  // namespace virelo
