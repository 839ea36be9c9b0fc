// The item data store: record packing, growth, reading back and emptying.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/labels.h"
#include "engine/pass.h"
#include "test_support.h"

namespace virelo::runtime {
namespace {

using engine::TQRCustomBand;
using engine::TQRLabel;

// Band numbers: EP 0, CAB 1, DET 2, SD 3, SD2 4, RES 5.
constexpr const char* kDefinition = R"(
BANDA EP ENCPAGINA CAMPO E0
BANDA CAB TITULO CAMPO T0
BANDA DET DETALLE CAMPO D0 CAMPO D1 CAMPO D2 CAMPO D3 CAMPO D4 CAMPO D5
BANDA SD SUBDETALLE CAMPO S0 CAMPO S1 CAMPO S2 CAMPO S3
BANDA SD2 SUBDETALLE CAMPO U0 CAMPO U1
BANDA RES RESUMEN CAMPO R0
)";
// Values the engine must assign from the order of the bands in kDefinition, so a band inserted
// there shifts them. SetUp checks three of them against the parsed report.
constexpr int kTitle = 1, kDet = 2, kSub = 3, kSub2 = 4;

// One decoded value. The default equality lets EXPECT_EQ compare whole vectors of records, so a
// failure in number, order or content shows in one check.
struct Entry {
  int item;
  std::string value;
  bool operator==(const Entry&) const = default;
};
// A stored record as a test expects it: the band it belongs to and its entries in stored order.
struct Record {
  int band;
  std::vector<Entry> entries;
  bool operator==(const Record&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. It prints the size
// of each value instead of its text, since values here run up to 65535 bytes.
void PrintTo(const Record& r, std::ostream* os) {
  *os << "{band " << r.band << ":";
  for (const Entry& e : r.entries) *os << " " << e.item << "=" << e.value.size() << "B";
  *os << "}";
}

// Decodes the closed records of the block by the documented layout.
std::vector<Record> Records(const TQRep& report) {
  // Walks the raw bytes without using the report's own reader, so a mistake shared by writer and
  // reader cannot hide. Only bytes below UsedLength() are decoded, so a test has to call
  // NuevoRegistro first to see its last record. With no block the used length is 0 and the loop
  // never touches the null pointer.
  std::vector<Record> records;
  const unsigned char* b = report.Block();
  std::int32_t pos = 0;
  while (pos < report.UsedLength()) {
    Record r{b[pos], {}};
    // The second header byte holds the number of entries, which is the only way to tell where the
    // record ends, as there is no terminator.
    const int n = b[pos + 1];
    pos += 2;
    for (int i = 0; i < n; ++i) {
      // The length is stored high byte first: 0x00 0x02 gives 2 and 0xFF 0xFF gives 65535, the
      // largest value two bytes can hold. The text starts three bytes after the item number and
      // has no closing null, hence the explicit length.
      const int length = (b[pos + 1] << 8) | b[pos + 2];
      r.entries.push_back({b[pos], std::string(reinterpret_cast<const char*>(b + pos + 3), length)});
      pos += 3 + length;
    }
    records.push_back(std::move(r));
  }
  // A wrong count or length makes the walk overshoot, so landing exactly on the used length
  // confirms that the headers and entries add up.
  EXPECT_EQ(pos, report.UsedLength()) << "the last record runs past the used length";
  return records;
}

// The cast to a reference throws std::bad_cast if the control is not a label, so a wrong item kind
// fails the test instead of giving a null pointer. The result refers to the label's own text and
// shows later changes to it.
const std::string& Caption(const TQRep& report, int band, int item) {
  return dynamic_cast<const TQRLabel&>(*report.Band(band)->Control(item)).Caption();
}

// Gives each test a fresh report built from kDefinition, with no block allocated until a detail or
// sub-detail value arrives.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report = test::ReportFrom(kDefinition);
    // A fatal failure here keeps the test body from running, since every expected byte and message
    // depends on these band numbers.
    ASSERT_EQ(report->IndiceBanda("DET"), kDet);
    ASSERT_EQ(report->IndiceBanda("SD"), kSub);
    ASSERT_EQ(report->IndiceBanda("SD2"), kSub2);
  }
  // Releases the block through the report's own call, whether the test passed or failed.
  void TearDown() override { report->LibereDatos(); }

  TQRCustomBand& Det() { return *report->Band(kDet); }

  std::unique_ptr<TQRep> report;
};

TEST_F(StoreTest, RecordBytesFollowTheDocumentedLayout) {
  report->AlmaceneItem(kDet, 0, "AB");
  report->AlmaceneItem(kDet, 3, "");
  report->NuevoRegistro();

  // Band 2 with 2 entries; item 0 with length 2 and the bytes of "AB"; item 3 with length 0. That
  // makes 2 + (3 + 2) + 3 = 10 bytes. Item numbers may skip, as they are written with each entry.
  const unsigned char expected[] = {0x02, 0x02, 0x00, 0x00, 0x02, 0x41, 0x42, 0x03, 0x00, 0x00};
  ASSERT_EQ(report->UsedLength(), 10);
  EXPECT_EQ(std::memcmp(report->Block(), expected, sizeof expected), 0);
  // Closing moves the pending bytes into the used length, leaving none pending.
  EXPECT_EQ(report->PendingLength(), 0);
}

TEST_F(StoreTest, NullAndEmptyValuesAreStoredAlike) {
  report->AlmaceneItem(kDet, 0, nullptr);
  report->AlmaceneItem(kDet, 1, "");
  report->NuevoRegistro();

  // Both entries have the same form, an item number and a zero length, so a reader cannot tell
  // null from an empty string: 2 + 3 + 3 = 8 bytes.
  const unsigned char expected[] = {0x02, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
  ASSERT_EQ(report->UsedLength(), 8);
  EXPECT_EQ(std::memcmp(report->Block(), expected, sizeof expected), 0);
}

TEST_F(StoreTest, FirstDetailValueAllocatesOneStepAndOtherBandsNone) {
  // The block is created lazily, so a report that stores nothing has neither pointer nor capacity.
  EXPECT_EQ(report->Block(), nullptr);
  report->AlmaceneItem(kTitle, 0, "title");
  EXPECT_EQ(report->Block(), nullptr) << "a title value never enters the store";
  EXPECT_EQ(report->Capacity(), 0);

  report->AlmaceneItem(kDet, 0, "a");
  EXPECT_NE(report->Block(), nullptr);
  EXPECT_EQ(report->Capacity(), 8192);
}

TEST_F(StoreTest, GrowsOnlyWhenTheValueDoesNotFit) {
  // The two lengths lie on either side of the limit. With 8180 bytes taken, the store asks for the
  // value's length plus 6: 8180 + 6 + 6 = 8192 still fits, while 8180 + 7 + 6 = 8193 needs another
  // step.
  struct Case {
    const char* reason;
    std::size_t length;
    std::int32_t capacity;
  };
  const std::vector<Case> cases = {
      {"6 bytes plus 6 reach the capacity exactly: no growth", 6, 8192},
      {"7 bytes plus 6 pass it by one: one step more", 7, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Drops the block as well as the records, because the second case must start from one step and
    // not from a capacity left by the first.
    report->LibereDatos();
    const std::string fill(8177, 'f');  // entry of 8180 bytes
    report->AlmaceneItem(kDet, 0, fill.c_str());
    ASSERT_EQ(report->Capacity(), 8192);
    // The pending length counts the entry (3 + 8177 = 8180) but not the two header bytes of the
    // record still open.
    ASSERT_EQ(report->UsedLength() + report->PendingLength(), report->Capacity() - 12);

    const std::string value(c.length, 'v');
    report->AlmaceneItem(kDet, 1, value.c_str());
    EXPECT_EQ(report->Capacity(), c.capacity);

    report->NuevoRegistro();
    const std::vector<Record> expected = {{kDet, {{0, fill}, {1, value}}}};
    EXPECT_EQ(Records(*report), expected) << "growth keeps what was stored";
  }
}

TEST_F(StoreTest, RecordsCloseOnBandChangeAndOnNonIncreasingItem) {
  struct Case {
    const char* reason;
    // A pair such as {2, 0} is stored with the text "2.0", so a value filed under the wrong band
    // or item is noticed.
    std::vector<std::pair<int, int>> stored;  // band, item; the value is "band.item"
    std::vector<std::pair<int, std::vector<int>>> records;
  };
  const std::vector<Case> cases = {
      {"increasing items of one band form one record", {{kDet, 0}, {kDet, 2}, {kDet, 5}}, {{kDet, {0, 2, 5}}}},
      {"a lower item opens a new record", {{kDet, 0}, {kDet, 2}, {kDet, 1}}, {{kDet, {0, 2}}, {kDet, {1}}}},
      {"the same item twice gives two records", {{kDet, 0}, {kDet, 0}}, {{kDet, {0}}, {kDet, {0}}}},
      {"a band change closes the record, even back to the same band",
       {{kDet, 0}, {kSub2, 0}, {kDet, 1}},
       {{kDet, {0}}, {kSub2, {0}}, {kDet, {1}}}},
      {"sub-detail bands are stored like detail bands",
       {{kSub, 1}, {kSub, 3}, {kSub, 0}},
       {{kSub, {1, 3}}, {kSub, {0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Clears the records of the previous case; the block may stay, as capacity plays no part here.
    report->VacieDatos();
    for (auto [band, item] : c.stored) {
      report->AlmaceneItem(band, item, (std::to_string(band) + "." + std::to_string(item)).c_str());
    }
    // Closes the last record of the case, which no later value would close.
    report->NuevoRegistro();

    std::vector<Record> expected;
    for (const auto& [band, items] : c.records) {
      Record r{band, {}};
      for (int item : items) r.entries.push_back({item, std::to_string(band) + "." + std::to_string(item)});
      expected.push_back(r);
    }
    EXPECT_EQ(Records(*report), expected);
  }
}

// A title value arriving amid detail values must not count as a band change, or x and y would end
// up in two records.
TEST_F(StoreTest, TitleValueBetweenDetailValuesNeitherStoredNorClosing) {
  report->AlmaceneItem(kDet, 0, "x");
  report->AlmaceneItem(kTitle, 0, "T");
  report->AlmaceneItem(kDet, 1, "y");
  report->NuevoRegistro();

  const std::vector<Record> expected = {{kDet, {{0, "x"}, {1, "y"}}}};
  EXPECT_EQ(Records(*report), expected);
  EXPECT_EQ(Caption(*report, kTitle, 0), "T") << "the title item takes its value at once";
}

TEST_F(StoreTest, MissingItemShowsItsNumbersAndKeepsTheRecordOpen) {
  // The cases sit on both ends of each range: bands run from 0 to 5, items of band 2 from 0 to 5,
  // and items of band 3 from 0 to 3.
  struct Case {
    const char* reason;
    int band, item;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"item beyond a 4-item band", kSub, 12, "ERROR: Item no existe (3 , 12)"},
      {"negative band", -1, 0, "ERROR: Item no existe (-1 , 0)"},
      {"item equal to the item count", kDet, 6, "ERROR: Item no existe (2 , 6)"},
      {"band equal to the band count", 6, 0, "ERROR: Item no existe (6 , 0)"},
      {"negative item", kDet, -1, "ERROR: Item no existe (2 , -1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    report->VacieDatos();
    test::MessageCapture messages;
    report->AlmaceneItem(kDet, 0, "a");
    // Taken while a record is open, so that the check after the error can show that the rejected
    // value added no bytes and did not close the record.
    const std::int32_t pending = report->PendingLength();

    report->AlmaceneItem(c.band, c.item, "lost");
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(report->PendingLength(), pending);
    EXPECT_EQ(report->UsedLength(), 0);

    // Item 1 follows item 0, so it joins the same record only if the error left both the open
    // record and its last item number alone.
    report->AlmaceneItem(kDet, 1, "b");
    report->NuevoRegistro();
    const std::vector<Record> expected = {{kDet, {{0, "a"}, {1, "b"}}}};
    EXPECT_EQ(Records(*report), expected) << "the value after the error joins the open record";
  }
}

// The store learns which items take stored values; a change to the bands
// or their fields must be seen by the next value.
TEST_F(StoreTest, WhereAValueGoesFollowsChangesToTheBands) {
  // Storing in two bands first makes the store learn their items before the bands are altered
  // below.
  report->AlmaceneItem(kDet, 5, "a");
  report->AlmaceneItem(kSub2, 1, "b");
  report->NuevoRegistro();
  ASSERT_EQ(Records(*report).size(), 2u);

  engine::TControl* last = Det().Control(5);
  // Detaching leaves the band with items 0 to 4, so number 5 is out of range. The control itself
  // lives on while it has no parent, and is attached again further down.
  last->SetParent(nullptr);
  {
    test::MessageCapture messages;
    report->AlmaceneItem(kDet, 5, "lost");
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"ERROR: Item no existe (2 , 5)"})
        << "the detail band's last field has left it";
  }
  last->SetParent(&Det());
  report->AlmaceneItem(kDet, 5, "back");
  report->NuevoRegistro();
  ASSERT_EQ(Records(*report).size(), 3u) << "the field is back in its band";

  report->Band(kSub2)->SetBandType(engine::TQRBandType::rbSummary);
  // The number is looked up again after the change of type instead of relying on kSub2.
  const int summary = report->IndiceBanda("SD2");
  report->AlmaceneItem(summary, 1, "now");
  report->NuevoRegistro();
  // The value went straight to the label, so NuevoRegistro found nothing to close and the count
  // stays at 3.
  EXPECT_EQ(Records(*report).size(), 3u) << "a summary band's item is not stored";
  EXPECT_EQ(Caption(*report, summary, 1), "now");
}

// Closing twice, or before any value, must not write a header with zero entries or create a block.
TEST_F(StoreTest, ClosingWithoutAnOpenRecordChangesNothing) {
  report->NuevoRegistro();
  EXPECT_EQ(report->UsedLength(), 0);
  EXPECT_EQ(report->Block(), nullptr);

  report->AlmaceneItem(kDet, 0, "abc");
  report->NuevoRegistro();
  const std::int32_t used = report->UsedLength();
  report->NuevoRegistro();
  EXPECT_EQ(report->UsedLength(), used);
  EXPECT_EQ(Records(*report).size(), 1u);
}

TEST_F(StoreTest, RewindForgetsTheOpenRecordAndKeepsClosedOnes) {
  report->AlmaceneItem(kDet, 0, "kept");
  report->NuevoRegistro();
  const std::int32_t used = report->UsedLength();
  report->AlmaceneItem(kDet, 0, "forgotten");
  report->AlmaceneItem(kDet, 1, "also forgotten");

  // Rewinding also resets the reader to the start. Pending values are lost by it, so a writer that
  // wants to keep them has to close the record first.
  report->RevobineDatos();
  EXPECT_EQ(report->UsedLength(), used);
  EXPECT_EQ(report->PendingLength(), 0);
  EXPECT_EQ(report->ReadingPosition(), 0);

  // Item 2 is higher than the forgotten item 1, so it would extend the old record if any trace of
  // that were left. The decoded record must hold this single entry.
  report->AlmaceneItem(kDet, 2, "new");
  report->NuevoRegistro();
  const std::vector<Record> expected = {{kDet, {{0, "kept"}}}, {kDet, {{2, "new"}}}};
  EXPECT_EQ(Records(*report), expected);
}

// Takes the place of the layout step and just counts the bands handed to it. The limit turns a
// pass that never ends into an exception.
class NullSink : public engine::BandSink {
 public:
  void LayOut(const TQRCustomBand&, engine::PrintContext&) override {
    if (++bands > 1000) throw std::runtime_error("runaway pass");
  }
  int bands = 0;
};

TEST_F(StoreTest, RecordOpenedAfterAPassCountsOnlyItsOwnValues) {
  // Connects the report's own handlers to the pass, which is how the stored records get read while
  // it runs.
  report->BeforePrint = [&](engine::TQuickRep& s, bool& p) { report->RepAntImp(s, p); };
  report->OnNeedData = [&](engine::TComponent& s, bool& m) { report->RepNecDatos(s, m); };
  // The second round starts again at item 0, below item 2, so it opens a second record: two
  // records of three entries each.
  for (const char* v : {"a", "b"}) {
    report->AlmaceneItem(kDet, 0, v);
    report->AlmaceneItem(kDet, 1, v);
    report->AlmaceneItem(kDet, 2, v);
  }
  report->NuevoRegistro();
  // Starts the search before band 0, so the first detail band becomes the current one.
  report->SetCurrentDetailBand(report->SigBandaDetalle(-1));
  NullSink sink;
  ASSERT_TRUE(engine::RunGenerationPass(*report, sink, 0));
  ASSERT_EQ(sink.bands, 4) << "title, two details, summary";

  // The offset where the next record's header will be written.
  const std::int32_t used = report->UsedLength();
  report->AlmaceneItem(kDet, 4, "single");
  report->NuevoRegistro();
  EXPECT_EQ(report->Block()[used], kDet);
  // The records just read held three entries each, so a count carried over from reading would
  // differ from 1.
  EXPECT_EQ(report->Block()[used + 1], 1) << "the reader's entry count must not leak into the header";
  EXPECT_EQ(Records(*report).size(), 3u);
}

// A position one past the used length is the mark for "no more records". Here the record takes 2 +
// 3 + 4 = 9 bytes, so the position goes 9, 10 and then stays at 10.
TEST_F(StoreTest, ReadingPastTheEndMarksItAndTouchesNoField) {
  report->AlmaceneItem(kDet, 0, "only");
  report->NuevoRegistro();
  report->ExtraeRegistro(Det(), kDet);
  ASSERT_EQ(Caption(*report, kDet, 0), "only");
  ASSERT_EQ(report->ReadingPosition(), report->UsedLength());

  // A known text that further reads would replace or blank if they still touched the label.
  dynamic_cast<TQRLabel&>(*Det().Control(0)).SetCaption("mark");
  report->ExtraeRegistro(Det(), kDet);
  EXPECT_EQ(report->ReadingPosition(), report->UsedLength() + 1);
  report->ExtraeRegistro(Det(), kDet);
  EXPECT_EQ(report->ReadingPosition(), report->UsedLength() + 1) << "stays, does not run on";
  EXPECT_EQ(Caption(*report, kDet, 0), "mark");
}

// Position 0 already equals the used length of 0, so the read moves to the end mark 1 without
// needing a block, and the label keeps its initial text.
TEST_F(StoreTest, ReadingAnEmptyStoreWithoutBlockIsNoError) {
  report->ExtraeRegistro(Det(), kDet);
  EXPECT_EQ(report->ReadingPosition(), 1);
  EXPECT_EQ(Caption(*report, kDet, 0), "D0");
}

TEST_F(StoreTest, RecordOfAnotherBandIsLeftWhereItIs) {
  report->AlmaceneItem(kDet, 0, "a");
  report->AlmaceneItem(kDet, 5, "f");
  report->NuevoRegistro();

  // The record belongs to band 2, so asking for band 5 must neither move the position nor change
  // or blank a label. The record can then still be read by its own band.
  report->ExtraeRegistro(Det(), 5);
  EXPECT_EQ(report->ReadingPosition(), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Caption(*report, kDet, i), "D" + std::to_string(i));

  report->ExtraeRegistro(Det(), -1);
  EXPECT_EQ(report->ReadingPosition(), 0) << "-1 matches no record band";

  report->ExtraeRegistro(Det(), kDet);
  EXPECT_EQ(report->ReadingPosition(), report->UsedLength());
  EXPECT_EQ(Caption(*report, kDet, 0), "a");
  EXPECT_EQ(Caption(*report, kDet, 1), " ") << "labels lacking a value are blanked";
  EXPECT_EQ(Caption(*report, kDet, 5), "f");
}

// Emptying is meant for reuse between runs: it drops open and closed records but keeps up to one
// step of memory, whereas releasing gives up the block.
TEST_F(StoreTest, EmptyingKeepsOneStepAndForgetsEveryRecord) {
  struct Case {
    const char* reason;
    std::size_t stored;  // bytes of one value, 0 for none
    std::int32_t capacityBefore, capacityAfter;
  };
  const std::vector<Case> cases = {
      {"never used: no block is made", 0, 0, 0},
      {"one step is kept as it is", 100, 8192, 8192},
      {"a larger block shrinks to one step", 9000, 16384, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    report->LibereDatos();
    if (c.stored > 0) {
      report->AlmaceneItem(kDet, 0, std::string(c.stored, 's').c_str());
      // Left open on purpose, so that emptying has pending bytes to forget as well.
      report->AlmaceneItem(kDet, 1, "open");
    }
    ASSERT_EQ(report->Capacity(), c.capacityBefore);
    const unsigned char* before = report->Block();

    report->VacieDatos();
    EXPECT_EQ(report->Capacity(), c.capacityAfter);
    EXPECT_EQ(report->UsedLength(), 0);
    EXPECT_EQ(report->PendingLength(), 0);
    EXPECT_EQ(report->ReadingPosition(), 0);
    // Only the one-step case compares pointers, as shrinking a larger block may move it.
    if (c.capacityBefore == 8192) {
      EXPECT_EQ(report->Block(), before) << "not reallocated";
    }
    if (c.capacityAfter == 0) {
      EXPECT_EQ(report->Block(), nullptr);
    }

    // Shows that the store takes values again, whether the block was kept, shrunk or never made.
    report->AlmaceneItem(kDet, 0, "next run");
    report->NuevoRegistro();
    const std::vector<Record> expected = {{kDet, {{0, "next run"}}}};
    EXPECT_EQ(Records(*report), expected);
  }
}

TEST_F(StoreTest, ReleasingGivesBackTheBlock) {
  report->AlmaceneItem(kDet, 0, "a");
  report->AlmaceneItem(kDet, 1, "b");
  report->LibereDatos();
  EXPECT_EQ(report->Block(), nullptr);
  EXPECT_EQ(report->Capacity(), 0);
  EXPECT_EQ(report->UsedLength(), 0);
  EXPECT_EQ(report->PendingLength(), 0);

  // A second release in a row must be harmless, which TearDown relies on after tests that have
  // already released the block.
  report->LibereDatos();  // no block: only the fields are reset
  EXPECT_EQ(report->Block(), nullptr);

  // Storing after a release allocates one step again, as the first value did.
  report->AlmaceneItem(kDet, 0, "c");
  EXPECT_EQ(report->Capacity(), 8192);
}

// 65535 + 6 bytes exceed eight steps of 8192 (65536), so growth has to add at least nine steps for
// a single value and not just one.
TEST_F(StoreTest, LongValuesAreStoredAndReadBackWhole) {
  struct Case {
    const char* reason;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"beyond the old 2000-byte working copy", 5000},
      {"the most the 16-bit length carries; needs several steps at once", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    report->LibereDatos();
    std::string value(c.length, 'x');
    // A repeating alphabet makes lost or shifted pieces visible: 8192 leaves a remainder of 2 when
    // divided by 26, so text displaced by one step does not match.
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>('a' + i % 26);
    report->AlmaceneItem(kDet, 0, value.c_str());
    // A short entry after the long one is found only if the reader skips the full length.
    report->AlmaceneItem(kDet, 1, "after");
    report->NuevoRegistro();
    EXPECT_EQ(report->Capacity() % 8192, 0);
    EXPECT_GE(report->Capacity(), report->UsedLength() + 1);

    // Sets the reading position to 0; the record is already closed and so survives.
    report->RevobineDatos();
    report->ExtraeRegistro(Det(), kDet);
    EXPECT_EQ(Caption(*report, kDet, 0), value);
    EXPECT_EQ(Caption(*report, kDet, 1), "after");
    EXPECT_EQ(report->ReadingPosition(), report->UsedLength());
  }
}

// A length of 65536 would leave 0 in the two length bytes, so the value is refused whole and not
// cut short.
TEST_F(StoreTest, ValueBeyond65535BytesIsRefused) {
  test::MessageCapture messages;
  report->AlmaceneItem(kDet, 0, "a");
  const std::int32_t pending = report->PendingLength();

  report->AlmaceneItem(kDet, 1, std::string(65536, 'x').c_str());
  ASSERT_EQ(messages.Messages().size(), 1u);
  // Checks only the prefix and the band and item numbers, leaving the rest of the wording free.
  EXPECT_EQ(messages.Messages()[0].rfind("ERROR:", 0), 0u) << messages.Messages()[0];
  EXPECT_NE(messages.Messages()[0].find("(2 , 1)"), std::string::npos) << messages.Messages()[0];
  EXPECT_EQ(report->PendingLength(), pending);
  // The refusal comes before any growth, so the capacity is still one step.
  EXPECT_EQ(report->Capacity(), 8192);

  report->AlmaceneItem(kDet, 2, "c");
  report->NuevoRegistro();
  const std::vector<Record> expected = {{kDet, {{0, "a"}, {2, "c"}}}};
  EXPECT_EQ(Records(*report), expected);
}

// Builds a run of field declarations: prefix "F" and count 2 give " CAMPO F0 CAMPO F1". The
// leading space lets it be appended directly to a band's type.
std::string Fields(const char* prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " CAMPO " + std::string(prefix) + std::to_string(i);
  return text;
}

// The record header has one byte for the band. Cut to that byte, 256 would read as band 0 and 258
// as band 2, so such values are refused; bands that are not stored have no such limit.
TEST(StoreLimitsTest, BandNumbersBeyondOneByteAreRefusedInDetailBandsOnly) {
  // 255 title bands (0..254), DET 255, SD 256, page footer PF 257, DET2 258.
  std::string definition;
  for (int i = 0; i < 255; ++i) definition += "BANDA B" + std::to_string(i) + " TITULO\n";
  definition += "BANDA DET DETALLE CAMPO F0\nBANDA SD SUBDETALLE CAMPO S0\n";
  definition += "BANDA PF PIEPAGINA CAMPO P0\nBANDA DET2 DETALLE CAMPO G0\n";
  auto report = test::ReportFrom(definition);
  ASSERT_EQ(report->IndiceBanda("DET"), 255);
  ASSERT_EQ(report->IndiceBanda("SD"), 256);
  ASSERT_EQ(report->IndiceBanda("PF"), 257);
  ASSERT_EQ(report->IndiceBanda("DET2"), 258);

  test::MessageCapture messages;
  // Band 255 is the highest that fits. Its record stays open through the refusals and the footer
  // value below.
  report->AlmaceneItem(255, 0, "kept");
  for (int band : {256, 258}) {
    SCOPED_TRACE(band);
    const std::size_t before = messages.Messages().size();
    report->AlmaceneItem(band, 0, "refused");
    ASSERT_EQ(messages.Messages().size(), before + 1);
    const std::string& text = messages.Messages().back();
    EXPECT_EQ(text.rfind("ERROR:", 0), 0u) << text;
    EXPECT_NE(text.find("(" + std::to_string(band) + " , 0)"), std::string::npos) << text;
  }
  report->AlmaceneItem(257, 0, "footer");
  EXPECT_EQ(messages.Messages().size(), 2u) << "a page footer beyond 255 takes its value at once";
  EXPECT_EQ(Caption(*report, 257, 0), "footer");

  report->NuevoRegistro();
  const std::vector<Record> expected = {{255, {{0, "kept"}}}};
  EXPECT_EQ(Records(*report), expected) << "nothing stored under band 0 or 2, the open record intact";
  // These tests have no fixture, so they release the block themselves.
  report->LibereDatos();
}

TEST(StoreLimitsTest, ItemNumbersAndEntriesBeyondOneByteAreRefused) {
  // Items 0 to 256, one more than a byte can number. DET is the only band and therefore has number
  // 0.
  auto report = test::ReportFrom("BANDA DET DETALLE" + Fields("F", 257));
  ASSERT_EQ(report->NumeroItems(0), 257);
  test::MessageCapture messages;

  report->AlmaceneItem(0, 0, "first");
  // Cut to a byte, 256 would become item 0 and look like the value just stored.
  report->AlmaceneItem(0, 256, "refused");
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0].rfind("ERROR:", 0), 0u) << messages.Messages()[0];
  EXPECT_NE(messages.Messages()[0].find("(0 , 256)"), std::string::npos) << messages.Messages()[0];

  // Items 1..254 complete a record of 255 entries; item 255 would be the 256th.
  Record full{0, {{0, "first"}}};
  for (int item = 1; item < 255; ++item) {
    report->AlmaceneItem(0, item, std::to_string(item).c_str());
    full.entries.push_back({item, std::to_string(item)});
  }
  // No message was added in the loop, so 255 entries are accepted.
  ASSERT_EQ(messages.Messages().size(), 1u);
  // Number 255 itself fits in a byte; what fails is the entry count of 256, which would read as 0
  // in the header.
  report->AlmaceneItem(0, 255, "256th");
  ASSERT_EQ(messages.Messages().size(), 2u);
  EXPECT_EQ(messages.Messages()[1].rfind("ERROR:", 0), 0u) << messages.Messages()[1];
  EXPECT_NE(messages.Messages()[1].find("(0 , 255)"), std::string::npos) << messages.Messages()[1];

  report->NuevoRegistro();
  // The same item is accepted once it starts a record of its own, which shows that the refusal
  // concerned the count and not the number.
  report->AlmaceneItem(0, 255, "own record");
  report->NuevoRegistro();
  const std::vector<Record> expected = {full, {0, {{255, "own record"}}}};
  EXPECT_EQ(Records(*report), expected);
  report->LibereDatos();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers by the macros tested above, Clang by __has_feature. The latter is
// tested in a nested #if because a compiler lacking it could not parse the call form in the same
// condition.
#define VIRELO_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VIRELO_NO_ADDRESS_LIMIT 1
#endif
#endif

// Lowers the address-space limit to what the process maps now, so that no
// new mapping succeeds, until destroyed.
class AddressSpaceFrozen {
 public:
  // The first number in /proc/self/statm is the total mapped size in pages, which times the page
  // size gives the limit in bytes. If the file cannot be opened or parsed, pages stays 0 and ok()
  // reports false, so a test does not run under a limit that was never set.
  AddressSpaceFrozen() {
    getrlimit(RLIMIT_AS, &saved_);
    unsigned long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    // Starts from the saved limits and lowers only the soft one. The hard limit stays, which lets
    // an unprivileged process raise the soft limit again in the destructor.
    rlimit frozen = saved_;
    frozen.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    ok_ = pages > 0 && setrlimit(RLIMIT_AS, &frozen) == 0;
  }
  ~AddressSpaceFrozen() { setrlimit(RLIMIT_AS, &saved_); }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

TEST_F(StoreTest, GrowthThatFailsLeavesTheStoreAsItWas) {
#ifdef VIRELO_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "the sanitizer's allocator does not honour an address-space limit";
#else
  // A block larger than any heap chunk lives in its own mapping, so growing
  // it needs new address space, which the frozen limit refuses.
  report->ExpandaDatos(64 << 20);
  const std::string big(65535, 'b');
  int values = 0;
  // Stops when one more value would no longer fit, using the same length-plus-6 rule as the growth
  // test. Each value repeats item 0 and so opens its own record, making the number of records
  // equal to values, with the last one still open.
  while (report->UsedLength() + report->PendingLength() + 65535 + 6 <= report->Capacity()) {
    report->AlmaceneItem(kDet, 0, big.c_str());
    // A closed record takes 2 + 3 + 65535 = 65540 bytes, so 64 MiB have room for 1023 of them; the
    // bound ends the loop if the lengths stop advancing.
    ASSERT_LT(++values, 1025) << "the block stopped filling up";
  }
  const std::int32_t capacity = report->Capacity();
  const std::int32_t used = report->UsedLength();
  const std::int32_t pending = report->PendingLength();
  const unsigned char* block = report->Block();

  // The outcome is kept in a flag and checked after the limit is lifted, because reporting a
  // failure may itself need memory.
  bool threw = false;
  {
    AddressSpaceFrozen frozen;
    ASSERT_TRUE(frozen.ok());
    try {
      report->AlmaceneItem(kDet, 1, big.c_str());  // continues the open record
    } catch (const std::bad_alloc&) {
      threw = true;
    }
  }
  ASSERT_TRUE(threw);
  // Capacity, lengths and pointer must all be unchanged, so the new block has to be obtained
  // before any field is altered.
  EXPECT_EQ(report->Capacity(), capacity);
  EXPECT_EQ(report->UsedLength(), used);
  EXPECT_EQ(report->PendingLength(), pending);
  EXPECT_EQ(report->Block(), block);

  // This short value needs little room, and item 2 follows item 0, so it joins the record that was
  // open before the failure.
  report->AlmaceneItem(kDet, 2, "later");  // with memory back, the open record goes on
  report->NuevoRegistro();
  const std::vector<Record> records = Records(*report);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(values));
  // Fatal checks stop at the first bad record instead of repeating the failure about a thousand
  // times. The last record is left out because it has a second entry.
  for (std::size_t i = 0; i + 1 < records.size(); ++i) {
    ASSERT_EQ(records[i], (Record{kDet, {{0, big}}})) << "record " << i;
  }
  // Item 1 is absent: the value whose growth failed left no partial entry behind.
  EXPECT_EQ(records.back(), (Record{kDet, {{0, big}, {2, "later"}}}));
#endif
}

}  // namespace
}  // namespace virelo::runtime
