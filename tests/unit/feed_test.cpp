// The print-time feed: which band instances a generation pass lays out, with
// which field texts, from the records of the store.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graphic_fields.h"
#include "engine/labels.h"
#include "engine/pass.h"
#include "test_support.h"

namespace virelo::runtime {
namespace {

using engine::BandSink;
using engine::PrintContext;
using engine::TQRCustomBand;

// What a field prints at the moment its band is laid out.
std::string FieldText(const engine::TControl& field, const PrintContext& context) {
  // The kinds are told apart by dynamic cast because a band hands out its fields as plain
  // TControl. A label computes its text from the context at this moment, while a barcode and an
  // image show the value they currently hold. A kind not tested here, such as a shape, gives an
  // empty string, so it leaves nothing between two bars in the log.
  if (auto* label = dynamic_cast<const engine::TQRCustomLabel*>(&field)) return label->PrintText(context);
  if (auto* barcode = dynamic_cast<const engine::TBarCode*>(&field)) return barcode->Text;
  if (auto* image = dynamic_cast<const engine::TQRImage*>(&field)) return image->PictureFile;
  return "";
}

// Writes "BAND:text|text" for every band instance laid out, and whatever the
// test adds (requests and answers) in between.
class LogSink : public BandSink {
 public:
  // Keeps a reference, not a copy, so the vector must outlive the sink. A test can append its own
  // lines to the same vector and see them in true order among the bands.
  explicit LogSink(std::vector<std::string>& log) : log_(log) {}
  void LayOut(const TQRCustomBand& band, PrintContext& context) override {
    std::string line = band.Name() + ":";
    // The bar goes before each field except the first, so empty texts still hold their place:
    // three fields with only the middle one filled give "|x|", and a band without fields gives
    // just "NAME:".
    for (std::size_t i = 0; i < band.ControlCount(); ++i) {
      if (i > 0) line += "|";
      line += FieldText(*band.Control(i), context);
    }
    // The line is stored before the limit check and the callback, so the log already holds this
    // band when either of them acts.
    log_.push_back(line);
    // A pass that never ends fails here rather than hanging the test.
    if (log_.size() > 1000) throw std::runtime_error("runaway pass");
    // The test guards against an unset callback, since calling an empty std::function throws.
    if (onLayOut) onLayOut();
  }
  std::function<void()> onLayOut;

 private:
  std::vector<std::string>& log_;
};

// Binds the report's events as InitReport does. A feed that never says "no
// more" fails here, in the engine's counting pass too, rather than hanging.
void Bind(TQRep& report) {
  // Both handlers hold the report by reference and live inside that same report, so it must stay
  // at one address for as long as it can run a pass.
  report.BeforePrint = [&report](engine::TQuickRep& s, bool& p) { report.RepAntImp(s, p); };
  // The counter belongs to the handler and is not reset between passes, so its limit covers the
  // requests of all passes of one report. It also catches a pass that keeps asking without laying
  // out a band, which the sink's own limit cannot see.
  report.OnNeedData = [&report, requests = 0](engine::TComponent& s, bool& m) mutable {
    if (++requests > 100000) throw std::runtime_error("runaway pass");
    report.RepNecDatos(s, m);
  };
}

// What PrintRep does before the engine's pass, then the pass.
std::vector<std::string> Print(TQRep& report) {
  // These steps come after the last value is stored and before the pass. Searching from -1 finds
  // the first detail band, or gives -1 when the report has none.
  report.NuevoRegistro();
  report.SetCurrentDetailBand(report.SigBandaDetalle(-1));
  std::vector<std::string> log;
  LogSink sink(log);
  // The pass returns false when it is refused because another one is running, so a true result
  // here means it really ran.
  EXPECT_TRUE(engine::RunGenerationPass(report, sink, 0));
  return log;
}

// A pass the engine starts by itself, as printing from the preview does.
std::vector<std::string> PassAgain(TQRep& report) {
  // Leaves out both preparing steps of Print on purpose: the pass has to cope with whatever detail
  // band the previous one left behind.
  std::vector<std::string> log;
  LogSink sink(log);
  EXPECT_TRUE(engine::RunGenerationPass(report, sink, 0));
  return log;
}

// The handlers are bound to the object on the heap. Returning the unique_ptr moves only the
// pointer, so the references they captured stay valid.
std::unique_ptr<TQRep> Bound(const std::string& definition) {
  auto report = test::ReportFrom(definition);
  Bind(*report);
  return report;
}

using Log = std::vector<std::string>;

// Band numbers: CAB 0, DET 1, SD 2, RES 3.
constexpr const char* kOneSubDetail = R"(
BANDA CAB TITULO CAMPO TC
BANDA DET DETALLE CAMPO D0
BANDA SD SUBDETALLE CAMPO S0
BANDA RES RESUMEN CAMPO R0
)";

// Logs the answers to the engine's requests between the bands, so the test fixes not just what
// prints but when each record is asked for.
TEST(FeedTest, OnePassConsumesTheRecordsInTheOrderOfTheEngineRequests) {
  auto report = Bound(kOneSubDetail);
  ASSERT_EQ(report->IndiceBanda("SD"), 2);
  // The cast to a reference throws if band 2 is of another kind, which is why its number is
  // asserted first.
  auto& sd = dynamic_cast<engine::TQRSubDetail&>(*report->Band(2));

  Log log;
  // The bound handler is copied before it is replaced. The wrapper calls the copy; calling
  // report->OnNeedData from inside would call the wrapper itself without end.
  const auto reportNeeds = report->OnNeedData;
  report->OnNeedData = [&](engine::TComponent& s, bool& m) {
    reportNeeds(s, m);
    log.push_back(m ? "report: more" : "report: no more");
  };
  const auto subNeeds = sd.OnNeedData;
  ASSERT_TRUE(subNeeds) << "sub-detail bands are bound when created";
  sd.OnNeedData = [&](engine::TComponent& s, bool& m) {
    subNeeds(s, m);
    log.push_back(m ? "SD: more" : "SD: no more");
  };

  // The order of storing is what ties sub-detail records to a detail record: "SD a" and "SD b"
  // follow "DET 1" and belong to it, and "DET 2" has none.
  for (auto [band, value] : std::vector<std::pair<int, const char*>>{
           {1, "DET 1"}, {2, "SD a"}, {2, "SD b"}, {1, "DET 2"}, {1, "DET 3"}, {2, "SD c"}}) {
    report->AlmaceneItem(band, 0, value);
  }
  report->NuevoRegistro();
  report->SetCurrentDetailBand(report->SigBandaDetalle(-1));
  LogSink sink(log);
  ASSERT_TRUE(engine::RunGenerationPass(*report, sink, 0));

  // The first request comes before the title, so a report with nothing to print lays out no title
  // either. After DET 2 the sub-detail band is still asked, but the next record is DET 3, so it
  // answers no and the report's own request takes that record. The summary comes once the report
  // has answered no.
  const Log expected = {
      "report: more", "CAB:TC",       "DET:DET 1",   "SD: more",        "SD:SD a", "SD: more",
      "SD:SD b",      "SD: no more",  "report: more", "DET:DET 2",      "SD: no more",
      "report: more", "DET:DET 3",    "SD: more",     "SD:SD c",        "SD: no more",
      "report: no more", "RES:R0",
  };
  EXPECT_EQ(log, expected);
  // A reading position one past the used length shows that the pass left no record unread.
  EXPECT_EQ(report->ReadingPosition(), report->UsedLength() + 1);
  EXPECT_EQ(report->CurrentDetailBand(), -1) << "with one detail band a complete pass ends at -1";
}

TEST(FeedTest, EveryPassPrintsTheSameRecords) {
  auto report = Bound(kOneSubDetail);
  for (auto [band, value] : std::vector<std::pair<int, const char*>>{{1, "1"}, {2, "a"}, {1, "2"}}) {
    report->AlmaceneItem(band, 0, value);
  }
  const Log expected = {"CAB:TC", "DET:1", "SD:a", "DET:2", "RES:R0"};
  EXPECT_EQ(Print(*report), expected);
  EXPECT_EQ(Print(*report), expected) << "a second PrintRep";
  EXPECT_EQ(PassAgain(*report), expected) << "a pass the engine starts alone resets the detail band itself";
  EXPECT_EQ(report->CurrentDetailBand(), -1);

  report->AlmaceneItem(1, 0, "3");  // stored after a pass: joins behind the old records
  const Log more = {"CAB:TC", "DET:1", "SD:a", "DET:2", "DET:3", "RES:R0"};
  EXPECT_EQ(Print(*report), more);
}

// The title and the summary depend on the first request too: when the report's first answer is no,
// the whole pass lays out nothing, even if detail records are stored further on.
TEST(FeedTest, PassesThatFindNoDetailRecordFirstLayOutNothing) {
  struct Case {
    const char* reason;
    const char* definition;
    std::function<void(TQRep&)> store;
  };
  const std::vector<Case> cases = {
      {"empty store", kOneSubDetail, [](TQRep&) {}},
      {"a sub-detail record stored first", kOneSubDetail,
       [](TQRep& r) {
         // The first record in the store belongs to band 2, so the detail band cannot take it, and
         // the detail record behind it is not searched for.
         r.AlmaceneItem(2, 0, "a");
         r.AlmaceneItem(1, 0, "1");
       }},
      {"records emptied by NewRep after a run of more than one step", kOneSubDetail,
       [](TQRep& r) {
         // Each store of item 0 opens another record. Four values of 3000 characters make 12000,
         // which is more than the 8192 checked next.
         for (int i = 0; i < 4; ++i) r.AlmaceneItem(1, 0, std::string(3000, 'x').c_str());
         // In a lambda a failed ASSERT leaves only the lambda, so the case would still go on to
         // print.
         ASSERT_GT(r.Capacity(), 8192);
         r.VacieDatos();
       }},
      {"a report without a detail band", "BANDA CAB TITULO CAMPO TC BANDA SD SUBDETALLE CAMPO S0 BANDA RES RESUMEN",
       [](TQRep& r) { r.AlmaceneItem(1, 0, "a"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    auto report = Bound(c.definition);
    c.store(*report);
    EXPECT_EQ(Print(*report), Log{});
    report->LibereDatos();
  }
}

// The detail loop ends at the first record it cannot take: "1" prints, the record of band 3 stops
// the loop, and "2" behind it stays unprinted although it belongs to the first detail band.
TEST(FeedTest, RecordsOfASecondDetailBandEndTheDetailLoop) {
  // DET 0, RES 1, PP 2, DET2 3.
  auto report = Bound(R"(
BANDA DET DETALLE CAMPO D0
BANDA RES RESUMEN CAMPO R0
BANDA PP PIEPAGINA CAMPO P0
BANDA DET2 DETALLE CAMPO E0
)");
  ASSERT_EQ(report->IndiceBanda("DET2"), 3);
  report->AlmaceneItem(0, 0, "1");
  report->AlmaceneItem(3, 0, "second band");
  report->AlmaceneItem(0, 0, "2");

  const Log expected = {"DET:1", "RES:R0"};
  EXPECT_EQ(Print(*report), expected);
  EXPECT_EQ(report->CurrentDetailBand(), 3) << "moves on to the next detail band";
  EXPECT_EQ(PassAgain(*report), expected) << "and the next pass starts from the report's detail band";
}

// Band numbers: DET 0, SDA 1, SDB 2, RES 3.
constexpr const char* kTwoSubDetails = R"(
BANDA DET DETALLE CAMPO D0
BANDA SDA SUBDETALLE CAMPO A0
BANDA SDB SUBDETALLE CAMPO B0
BANDA RES RESUMEN CAMPO R0
)";

// In the second case SDA is asked first and finds a record of band 2, so it prints nothing. SDB
// takes "b", and then the report finds the record of band 1 and ends. Two of six records were
// read, so four are left, starting with record 3 of band 1.
TEST(FeedTest, RecordsAPassCannotReachAreCountedFromTheFirstOneLeft) {
  struct Case {
    const char* reason;
    std::vector<std::pair<int, const char*>> records;
    Log printed;
    // Record numbers count from 1. With nothing left unread the three values are 0, -1 and 0.
    TQRep::SinLeer unread;  // count, band, record number
    const char* message;    // empty: none
  };
  const std::vector<Case> cases = {
      {"records in the order of the bands",
       {{0, "1"}, {1, "a"}, {2, "b"}, {0, "2"}, {2, "c"}},
       {"DET:1", "SDA:a", "SDB:b", "DET:2", "SDB:c", "RES:R0"},
       {0, -1, 0},
       ""},
      {"sub-detail bands given in the other order: the report ends after the first group",
       {{0, "1"}, {2, "b"}, {1, "a"}, {0, "2"}, {2, "c"}, {1, "d"}},
       {"DET:1", "SDB:b", "RES:R0"},
       {4, 1, 3},
       "ERROR: 4 registros no se imprimieron: el primero es el registro 3 de la banda 1, que no puede "
       "imprimirse donde esta"},
      {"a sub-detail record before the first detail record",
       {{1, "a"}, {0, "1"}},
       {},
       {2, 1, 1},
       "ERROR: 2 registros no se imprimieron: el primero es el registro 1 de la banda 1, que no puede "
       "imprimirse donde esta"},
      {"one record left at the end",
       {{0, "1"}, {1, "a"}, {2, "b"}, {1, "late"}},
       {"DET:1", "SDA:a", "SDB:b", "RES:R0"},
       {1, 1, 4},
       "ERROR: 1 registro no se imprimio: el primero es el registro 4 de la banda 1, que no puede "
       "imprimirse donde esta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    auto report = Bound(kTwoSubDetails);
    // Bind leaves AfterPrint alone, so it is set here, where the messages of a finished pass are
    // checked.
    report->AfterPrint = [&report](engine::TQuickRep& s) { report->RepDespImp(s); };
    for (auto [band, value] : c.records) report->AlmaceneItem(band, 0, value);

    // The capture has to exist before the pass runs, or its messages would be missed.
    test::MessageCapture messages;
    EXPECT_EQ(Print(*report), c.printed);
    const TQRep::SinLeer unread = report->RegistrosSinLeer();
    EXPECT_EQ(unread.count, c.unread.count);
    EXPECT_EQ(unread.band, c.unread.band);
    EXPECT_EQ(unread.record, c.unread.record);
    const std::vector<std::string> expected =
        *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(messages.Messages(), expected) << "one message per pass, none when every record printed";
    report->LibereDatos();
  }
}

// A 1x1 24-bit Windows bitmap.
std::string OnePixelBitmap() {
  const unsigned char bytes[58] = {
      'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,               // file header
      40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
      4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 255, 0,  // one red pixel, row padded to 4 bytes
  };
  // The length is given explicitly because the bytes contain zeros; a string made from the pointer
  // alone would end at the first of them.
  return test::TempFile("pixel.bmp", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

TEST(FeedTest, FieldsLackingAValueAreBlankedOrKeptByKind) {
  auto report = Bound(R"(
BANDA DET DETALLE
  CAMPO L
  CAMPO K CONSTANTE VALOR 'k0'
  CAMPO S SISTEMA VALOR TITREP
  CAMPO B BARRAS TIPO CODIGO128
  CAMPO I IMAGEN
  CAMPO X
  CAMPO F FIGURA
)");
  const std::string picture = OnePixelBitmap();
  report->AlmaceneItem(0, 0, "l1");
  report->AlmaceneItem(0, 1, "k1");
  report->AlmaceneItem(0, 2, "s1");
  report->AlmaceneItem(0, 3, "CODE1");
  report->AlmaceneItem(0, 4, picture.c_str());
  // Items are numbered as written, L 0 to F 6. Going back from item 6 to item 5 starts the second
  // record, even though the shape prints nothing.
  report->AlmaceneItem(0, 6, "shape value");  // a shape takes nothing
  report->AlmaceneItem(0, 5, "x2");           // a record with none of the others

  // A blanked label prints one space, while a blanked barcode or image prints an empty text. The
  // constant keeps the stored "k1" in the second record and does not return to its defined 'k0'.
  const Log expected = {
      "DET:l1|k1|s1|CODE1|" + picture + "| |",  // X lacked a value: blanked
      "DET: |k1|s1|||x2|",  // label, barcode and image blanked; constant and system data kept
  };
  EXPECT_EQ(Print(*report), expected);
}

TEST(FeedTest, UnreadablePictureEndsThePassAndReachesItsCaller) {
  auto report = Bound("BANDA CAB TITULO CAMPO TC BANDA DET DETALLE CAMPO D0 CAMPO I IMAGEN");
  report->AlmaceneItem(1, 0, "1");
  report->AlmaceneItem(1, 0, "2");
  report->AlmaceneItem(1, 1, "/nonexistent/virelo-test/missing.bmp");
  // The steps of Print are written out here because its log is a local of its own and would be
  // lost when the pass throws.
  report->NuevoRegistro();
  report->SetCurrentDetailBand(report->SigBandaDetalle(-1));

  Log log;
  LogSink sink(log);
  EXPECT_ANY_THROW(engine::RunGenerationPass(*report, sink, 0));
  // The second record's band is missing altogether: its picture fails before the band reaches the
  // sink.
  EXPECT_EQ(log, (Log{"CAB:TC", "DET:1|"})) << "what was laid out before the error stays";
  EXPECT_FALSE(report->PassRunning()) << "a later request may run a pass again";
}

// The search starts behind the given band and gives -1 when it finds nothing, so a caller can pass
// the band it has just finished, or -1 to begin. No pass runs here, so the events stay unbound.
TEST(FeedTest, NextDetailBand) {
  struct Case {
    const char* reason;
    const char* definition;
    std::int32_t from, next;
  };
  // EP 0, CAB 1, DET 2, RES 3.
  constexpr const char* kPlain = "BANDA EP ENCPAGINA BANDA CAB TITULO BANDA DET DETALLE BANDA RES RESUMEN";
  // DET 0, SD 1, RES 2, PP 3, DET2 4.
  constexpr const char* kTwo =
      "BANDA DET DETALLE BANDA SD SUBDETALLE BANDA RES RESUMEN BANDA PP PIEPAGINA BANDA DET2 DETALLE";
  const std::vector<Case> cases = {
      {"from the start: the detail band behind header and title", kPlain, -1, 2},
      {"from the detail band itself: none after it", kPlain, 2, -1},
      {"from a band before it", kPlain, 0, 2},
      {"from the last band", kPlain, 3, -1},
      {"beyond the last band", kPlain, 10, -1},
      {"no detail band at all", "BANDA CAB TITULO BANDA SD SUBDETALLE BANDA RES RESUMEN", -1, -1},
      {"a sub-detail band is never a detail band", kTwo, 0, 4},
      {"the second detail band after the page footer", kTwo, 3, 4},
      {"the first of two", kTwo, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    auto report = test::ReportFrom(c.definition);
    EXPECT_EQ(report->SigBandaDetalle(c.from), c.next);
  }
}

TEST(FeedTest, PassRequestedWhileOneRunsIsIgnored) {
  auto report = Bound(kOneSubDetail);
  report->AlmaceneItem(1, 0, "1");
  report->AlmaceneItem(1, 0, "2");
  report->NuevoRegistro();
  report->SetCurrentDetailBand(report->SigBandaDetalle(-1));

  Log log, inner;
  LogSink sink(log), innerSink(inner);
  std::vector<bool> accepted;
  // Asks for a second pass from inside each band being laid out. It gets a sink of its own, so
  // anything it printed would show in the inner log and not be mixed into the outer one.
  sink.onLayOut = [&] { accepted.push_back(engine::RunGenerationPass(*report, innerSink, 0)); };
  ASSERT_TRUE(engine::RunGenerationPass(*report, sink, 0));

  const Log expected = {"CAB:TC", "DET:1", "DET:2", "RES:R0"};
  EXPECT_EQ(log, expected) << "the refused request disturbed the running pass";
  // Four refusals, one for each band the outer pass lays out.
  EXPECT_EQ(accepted, std::vector<bool>(4, false));
  EXPECT_EQ(inner, Log{});
  EXPECT_EQ(PassAgain(*report), expected) << "once the pass is over a new one runs";
}

TEST(FeedTest, SubDetailHeaderAndFooterFrameOnlyLoopsThatPrint) {
  // DET 0, H 1, SD 2, F 3.
  auto report = Bound(R"(
BANDA DET DETALLE CAMPO D0
BANDA H ENCGRUPO CAMPO HC
BANDA F PIEGRUPO CAMPO FC
BANDA SD SUBDETALLE ENCABEZADO H PIE F CAMPO S0
)");
  // SD is written last in the definition yet is band 2, so numbers do not simply follow the
  // written order. The records below depend on this number.
  ASSERT_EQ(report->IndiceBanda("SD"), 2);
  for (auto [band, value] : std::vector<std::pair<int, const char*>>{
           {0, "1"}, {2, "a"}, {2, "b"}, {0, "2"}, {0, "3"}, {2, "c"}}) {
    report->AlmaceneItem(band, 0, value);
  }
  // DET 2 has no sub-detail records, so neither H nor F appears under it. Under the other two the
  // header comes once before the first record and the footer once after the last.
  const Log expected = {"DET:1", "H:HC", "SD:a", "SD:b", "F:FC", "DET:2", "DET:3", "H:HC", "SD:c", "F:FC"};
  EXPECT_EQ(Print(*report), expected);
}

TEST(FeedTest, NestedSubDetailReadsItsRecordsUnderEachMasterRecord) {
  // DET 0, SD1 1, SD2 2, SD3 3: SD2 prints under SD1, SD3 under the report.
  auto report = Bound(R"(
BANDA DET DETALLE CAMPO D0
BANDA SD1 SUBDETALLE CAMPO A0
BANDA SD2 SUBDETALLE MASTER SD1 CAMPO B0
BANDA SD3 SUBDETALLE CAMPO C0
)");
  ASSERT_EQ(report->IndiceBanda("SD2"), 2);
  ASSERT_EQ(report->IndiceBanda("SD3"), 3);
  for (auto [band, value] : std::vector<std::pair<int, const char*>>{
           {0, "1"}, {1, "a"}, {2, "x"}, {2, "y"}, {1, "b"}, {3, "z"}, {0, "2"}, {1, "c"}, {2, "w"}}) {
    report->AlmaceneItem(band, 0, value);
  }
  // After "b" the next record is "z" of band 3: SD2 and then SD1 answer no, and SD3, which hangs
  // from the report, takes it. SD2 is asked again under every SD1 record, which is how "w" lands
  // under "c".
  const Log expected = {"DET:1", "SD1:a", "SD2:x", "SD2:y", "SD1:b", "SD3:z",
                        "DET:2", "SD1:c", "SD2:w"};
  EXPECT_EQ(Print(*report), expected);
}

TEST(FeedTest, DetailNumberAndCountAreThoseOfThePass) {
  auto report = Bound(R"(
BANDA CAB TITULO CAMPO TT SISTEMA VALOR 'de ' VALOR TOTDET
BANDA DET DETALLE CAMPO D0 CAMPO N SISTEMA VALOR NUMDET CAMPO T SISTEMA VALOR TOTDET
BANDA SD SUBDETALLE CAMPO S0
BANDA RES RESUMEN CAMPO RT SISTEMA VALOR TOTDET
)");
  for (auto [band, value] : std::vector<std::pair<int, const char*>>{
           {1, "a"}, {2, "s"}, {2, "t"}, {1, "b"}, {1, "c"}}) {
    report->AlmaceneItem(band, 0, value);
  }
  // Five records are stored but the total is 3, since the two of the sub-detail band do not count.
  // For the same reason the number goes from 1 to 2 across "s" and "t".
  const Log expected = {"CAB:de 3", "DET:a|1|3", "SD:s", "SD:t", "DET:b|2|3", "DET:c|3|3", "RES:3"};
  EXPECT_EQ(Print(*report), expected) << "the count is known before the first band";
  EXPECT_EQ(PassAgain(*report), expected);

  // The total is taken anew for each pass: with a fourth detail record even the title and the
  // first rows show 4.
  report->AlmaceneItem(1, 0, "d");
  const Log more = {"CAB:de 4", "DET:a|1|4", "SD:s", "SD:t", "DET:b|2|4", "DET:c|3|4", "DET:d|4|4", "RES:4"};
  EXPECT_EQ(Print(*report), more);
}

}  // namespace
}  // namespace virelo::runtime
