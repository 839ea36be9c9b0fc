// The band and item directory and what a value does to a field.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/bands.h"
#include "engine/graphic_fields.h"
#include "engine/labels.h"
#include "test_support.h"

namespace virelo {
namespace {

using engine::TBarType;

// Checks how a report's bands and items are found by name and by index, what is written into the
// caller's buffers, and what setting a value does to labels, system data, constants, barcodes and
// shapes. Reports are built from short definition texts, then addressed by band index and by the
// item's position within its band. The Directory and Values fixtures build a new report for each
// test, so a test may change fields freely. Buffer is filled with kSentinel beforehand, which
// shows afterwards exactly which bytes a call wrote.
constexpr char kSentinel = '\x7f';

// Stands in for the memory a caller passes to InfoItem. Untouched is for calls that must write
// nothing, Text for those that must write a terminated string.
struct Buffer {
  // Larger than the 256 bytes the directory may write, to see any overrun.
  std::array<char, 300> bytes;
  // Filled with a byte that none of the names and formats here contain. Zeros would not do, as
  // they would pass for a terminator the call never wrote.
  Buffer() { bytes.fill(kSentinel); }
  char* data() { return bytes.data(); }
  // Looks at all 300 bytes, so even a lone terminator counts as a write. That separates an empty
  // format, which is written, from no format at all.
  bool Untouched() const {
    for (char c : bytes) {
      if (c != kSentinel) return false;
    }
    return true;
  }
  // The text written and that nothing follows its terminator.
  std::string Text() const {
    // Bounded by the array size, so a missing terminator is reported instead of being searched for
    // beyond the buffer.
    const auto* end = static_cast<const char*>(std::memchr(bytes.data(), '\0', bytes.size()));
    // Problems come back as a text that matches no expected value, so the comparison in the test
    // fails and shows the cause.
    if (!end) return "<no terminator>";
    // A text of 255 characters has its terminator at index 255, so indexes 256 to 299, 44 bytes,
    // must still hold the sentinel.
    for (const char* p = end + 1; p < bytes.data() + bytes.size(); ++p) {
      if (*p != kSentinel) return "<written past the terminator>";
    }
    return std::string(bytes.data(), end);
  }
};

// Title band T with three fields, detail D with two, sub-detail S with one,
// its header H with one, and E without fields.
constexpr const char* kReport =
    "BANDA T TITULO "
    "  CAMPO NOMBRE TIPO N FORMATO '#,##0.00' FORMATO SEGUNDO "
    "  CAMPO CODIGO BARRAS TIPO EAN13 "
    "  CAMPO VACIO FORMATO '' "
    "BANDA D DETALLE CAMPO CANT SISTEMA FORMATO '0' CAMPO PRECIO CONSTANTE "
    "BANDA H "
    "BANDA S SUBDETALLE ENCABEZADO H CAMPO ITEM "
    "  CAMPO RAYA FIGURA "
    "BANDA E RESUMEN";

// The bands have these items: T three, D two, H none, S two and E none. The tests rely on those
// counts and on the indexes 0 to 4 in that order.
class Directory : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on with a report of
  // another shape.
  void SetUp() override {
    report_ = test::ReportFrom(kReport);
    // T, D, H, S, E in layout order.
    ASSERT_EQ(report_->BandCount(), 5u);
  }
  // Turns a band name into the index the directory calls expect; an unknown name gives -1.
  std::int32_t B(const char* name) const { return report_->IndiceBanda(name); }
  // Owns the bands and fields; the pointers that Item returns are used while it lives.
  std::unique_ptr<runtime::TQRep> report_;
};

// Letter case and a trailing space both count, and an empty name matches nothing here. Item names
// are a separate set, so NOMBRE gives -1 although a field bears it.
TEST_F(Directory, IndiceBandaComparesExactly) {
  EXPECT_EQ(B("T"), 0);
  EXPECT_EQ(B("D"), 1);
  EXPECT_EQ(B("H"), 2);
  EXPECT_EQ(B("S"), 3);
  EXPECT_EQ(B("E"), 4);
  EXPECT_EQ(B("d"), -1);
  EXPECT_EQ(B("D "), -1);
  EXPECT_EQ(B(""), -1);
  EXPECT_EQ(B("NOMBRE"), -1);  // fields are no bands
}

// The quoted 'Det' keeps its letter case and so does not clash with DET. The third band does
// clash: it raises the one message and is given another name, yet keeps its place at index 2.
TEST(DirectoryNames, QuotedAndReplacementNames) {
  // Set up before the report is read, because the clash is reported while reading.
  test::MessageCapture messages;
  const auto report = test::ReportFrom("BANDA DET DETALLE BANDA 'Det' RESUMEN BANDA DET PIEPAGINA");
  ASSERT_EQ(messages.Messages().size(), 1u);
  ASSERT_EQ(report->BandCount(), 3u);
  EXPECT_EQ(report->IndiceBanda("DET"), 0);
  EXPECT_EQ(report->IndiceBanda("Det"), 1);
  EXPECT_EQ(report->IndiceBanda("det"), -1);
  // The clashing page footer answers only to its replacement name.
  const std::string replacement = report->Band(2)->Name();
  EXPECT_NE(replacement, "DET");
  EXPECT_EQ(report->IndiceBanda(replacement), 2);
}

// An existing band without fields answers 0, while an index outside the bands answers -1, so a
// caller can tell the two apart.
TEST_F(Directory, NumeroItems) {
  struct Case {
    const char* reason;
    std::int32_t band;
    std::int32_t count;
  };
  // The five bands have indexes 0 to 4, so 5 is the first one past the end.
  const std::vector<Case> cases = {
      {"title band", 0, 3},       {"detail band", 1, 2},    {"header band without fields", 2, 0},
      {"sub-detail band", 3, 2},  {"last band", 4, 0},      {"band -1", -1, -1},
      {"the band count", 5, -1},  {"far below", INT_MIN, -1}, {"far above", INT_MAX, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(report_->NumeroItems(c.band), c.count);
  }
}

// Both calls take a band index first and search that band alone: CANT belongs to D and is not
// found in T. A null name or a band out of range gives -1 or false instead of a failure.
TEST_F(Directory, IndiceItemAndItemExiste) {
  struct Case {
    const char* reason;
    std::int32_t band;
    const char* name;
    std::int32_t item;
  };
  const std::vector<Case> cases = {
      {"first item", 0, "NOMBRE", 0},
      {"a barcode counts like any field", 0, "CODIGO", 1},
      {"last item", 0, "VACIO", 2},
      {"another band", 3, "RAYA", 1},
      {"letter case matters", 0, "nombre", -1},
      {"the item of another band", 0, "CANT", -1},
      {"a band name is no item", 0, "T", -1},
      {"null name", 0, nullptr, -1},
      {"band -1 does not look at the name", -1, nullptr, -1},
      {"band -1", -1, "NOMBRE", -1},
      {"the band count", 5, "NOMBRE", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(report_->IndiceItem(c.band, c.name), c.item);
  }

  struct Exists {
    std::int32_t band, item;
    bool exists;
  };
  // T has items 0 to 2, so 3 is its first invalid index; H has none, so even item 0 does not exist
  // there.
  const std::vector<Exists> exists = {
      {0, 0, true},   {0, 2, true},  {0, 3, false}, {0, -1, false},  {-1, 0, false},
      {5, 0, false},  {2, 0, false}, {3, 1, true},  {INT_MIN, 0, false}, {0, INT_MAX, false},
  };
  for (const auto& e : exists) {
    SCOPED_TRACE(std::to_string(e.band) + "," + std::to_string(e.item));
    EXPECT_EQ(report_->ItemExiste(e.band, e.item), e.exists);
  }
}

// The name look-up is indexed; after each change it must answer as a scan
// of the band's controls in order would: the first control of that exact name.
TEST(ControlIndex, AnswersAsAScanAfterEveryChange) {
  // Built from engine objects without a definition, so that names can be repeated, emptied and
  // moved between bands at will.
  engine::TQuickRep report;
  auto* band = report.CreateOwned<engine::TQRBand>(engine::TQRBandType::rbDetail);
  auto* other = report.CreateOwned<engine::TQRBand>(engine::TQRBandType::rbTitle);
  band->SetParent(&report);
  other->SetParent(&report);
  // Keeps the order of creation, whatever happens on the band: 0 is the first A, 1 is B, 2 is C, 3
  // the second A and 4 is Z. The steps below refer to the fields by these numbers.
  std::vector<engine::TQRLabel*> fields;
  // Names the field before giving it a parent, so the band receives it with its name in place. The
  // later steps cover the other case, a name changed while the field is on the band.
  const auto add = [&](const char* name) {
    auto* field = report.CreateOwned<engine::TQRLabel>();
    field->SetName(name);
    field->SetParent(band);
    fields.push_back(field);
  };
  // The reference answer: reads the names afresh on each call and keeps nothing between calls, so
  // it cannot go stale.
  const auto scan = [&](const std::string& name) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < band->ControlCount(); ++i) {
      if (band->Control(i)->Name() == name) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  };
  // Includes names that are absent at some steps, so a look-up that still answers for a name that
  // has gone is caught too.
  const std::vector<std::string> names = {"A", "B", "C", "a", "", "Z"};
  struct Step {
    const char* reason;
    std::function<void()> change;
  };
  // The steps build on each other and must stay in this order. After five additions the band holds
  // A B C A Z; the first A leaves, giving B C A Z; the renames give B C a Z, then Z C a Z, then Z,
  // empty, a, Z; last the first A returns behind them.
  const std::vector<Step> steps = {
      {"three fields", [&] { add("A"); add("B"); add("C"); }},
      {"a repeated name answers with the first", [&] { add("A"); }},
      {"appended after the first look-up", [&] { add("Z"); }},
      {"the first A leaves: positions shift, the second A answers", [&] { fields[0]->SetParent(other); }},
      {"renamed: the old name goes to the next bearer", [&] { fields[3]->SetName("a"); }},
      {"renamed to a name already present later", [&] { fields[1]->SetName("Z"); }},
      {"an empty name is a name like any other", [&] { fields[2]->SetName(""); }},
      {"comes back at the end", [&] { fields[0]->SetParent(band); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.reason);
    step.change();
    // Asking for all names after each step also makes sure the index has been used before the next
    // change, which is when an index that is not brought up to date would answer wrongly.
    for (const std::string& name : names) {
      SCOPED_TRACE("name '" + name + "'");
      EXPECT_EQ(band->ControlIndex(name), scan(name));
    }
  }
  // A fixed number besides the scan: four controls stand before the returned A, so it has index 4.
  EXPECT_EQ(band->ControlIndex("A"), 4);  // the one that came back, last
}

// A caller's buffers keep their content when the call returns -1. The pairs cover a bad band, a
// bad item and the existing band H, where item 0 is already out of range.
TEST_F(Directory, InfoItemOutOfRangeTouchesNeitherBuffer) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
      {-1, 0}, {0, -1}, {0, 3}, {5, 0}, {2, 0}, {INT_MAX, INT_MAX}};
  for (const auto& [band, item] : cases) {
    SCOPED_TRACE(std::to_string(band) + "," + std::to_string(item));
    Buffer name, format;
    EXPECT_EQ(report_->InfoItem(band, item, name.data(), format.data()), -1);
    EXPECT_TRUE(name.Untouched());
    EXPECT_TRUE(format.Untouched());
  }
}

// The name is written for any existing item, the format just when the field has a FORMATO. NOMBRE
// has two, and the first is the one returned.
TEST_F(Directory, InfoItemWritesNameAndFirstFormato) {
  struct Case {
    const char* reason;
    const char* band;
    std::int32_t item;
    const char* name;
    std::optional<std::string> format;  // none: the buffer stays as it was
  };
  // VACIO and CODIGO show the difference that matters: an empty FORMATO writes a terminator,
  // whereas a field without one leaves the buffer alone. A caller who wants to see the latter has
  // to fill the buffer first.
  const std::vector<Case> cases = {
      {"the first of two FORMATO entries, past a TIPO entry", "T", 0, "NOMBRE", "#,##0.00"},
      {"a barcode has no format", "T", 1, "CODIGO", std::nullopt},
      {"an empty FORMATO value writes an empty text", "T", 2, "VACIO", ""},
      {"a system-data field", "D", 0, "CANT", "0"},
      {"a constant field without FORMATO", "D", 1, "PRECIO", std::nullopt},
      {"a plain text field without FORMATO", "S", 0, "ITEM", std::nullopt},
      {"a shape", "S", 1, "RAYA", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Buffer name, format;
    // Zero means success. Checked fatally, since the buffers say nothing useful after a failed
    // call.
    ASSERT_EQ(report_->InfoItem(B(c.band), c.item, name.data(), format.data()), 0);
    EXPECT_EQ(name.Text(), c.name);
    if (c.format) {
      EXPECT_EQ(format.Text(), *c.format);
    } else {
      EXPECT_TRUE(format.Untouched());
    }
  }
}

// The key has to match as a whole, so FORMATOS is passed over although it begins the same. The
// entry is split at its first equals sign, and the rest, 0.00=x, is the format with its own equals
// sign kept.
TEST_F(Directory, InfoItemFindsFormatoInAnyLetterCase) {
  // ITEM was declared without FORMATO, so the entries added here are the ones the look-up has to
  // deal with.
  auto* item = dynamic_cast<engine::TQRCustomLabel*>(report_->Item(B("S"), 0));
  ASSERT_NE(item, nullptr);
  item->Lines().Add("FORMATOS=no");
  item->Lines().Add("Formato=0.00=x");
  Buffer name, format;
  ASSERT_EQ(report_->InfoItem(B("S"), 0, name.data(), format.data()), 0);
  EXPECT_EQ(format.Text(), "0.00=x");
}

// With its terminator a text of 255 characters takes up exactly the 256 bytes the directory may
// write. The name is given with 260 characters and comes back with 255; the second FORMATO must
// not replace the first.
TEST(DirectoryLongNames, NamesAndFormatsOf255Characters) {
  const std::string name(255, 'N');
  const std::string value(255, 'F');
  // The lexer cuts words at 255 characters.
  const auto report =
      test::ReportFrom("BANDA B CAMPO " + name + "NNNNN FORMATO " + value + " FORMATO '" + std::string(253, 'g') + "'");
  Buffer n, f;
  ASSERT_EQ(report->InfoItem(0, 0, n.data(), f.data()), 0);
  EXPECT_EQ(n.Text(), name);
  EXPECT_EQ(f.Text(), value);
  // The field is found under its shortened name, the same one InfoItem returned.
  EXPECT_EQ(report->IndiceItem(0, name.c_str()), 0);
}

// Returns true for items of the detail and sub-detail bands and leaves them unchanged: ITEM still
// shows its own name. For the title band it returns false and sets the value in the same call, a
// null value becoming one space.
TEST_F(Directory, EsDetalleSetsOtherBandsAtOnce) {
  auto* title = dynamic_cast<engine::TQRLabel*>(report_->Item(B("T"), 0));
  auto* sub = dynamic_cast<engine::TQRLabel*>(report_->Item(B("S"), 0));
  // Both casts give null for a field of another type, and the captions are read through these
  // pointers below.
  ASSERT_TRUE(title && sub);
  EXPECT_TRUE(report_->EsDetalle(B("S"), 0, "nuevo"));
  EXPECT_EQ(sub->Caption(), "ITEM");
  EXPECT_TRUE(report_->EsDetalle(B("D"), 0, "nuevo"));
  EXPECT_FALSE(report_->EsDetalle(B("T"), 0, "nuevo"));
  EXPECT_EQ(title->Caption(), "nuevo");
  EXPECT_FALSE(report_->EsDetalle(B("T"), 0, nullptr));
  EXPECT_EQ(title->Caption(), " ");
}

// H serves S both as header and as footer, and being tied to a sub-detail does not make it a
// detail band: the value is set at once and the answer is false.
TEST(DirectoryDetail, HeaderOfASubDetailTakesValuesAtOnce) {
  const auto report = test::ReportFrom("BANDA D DETALLE BANDA H CAMPO X BANDA S SUBDETALLE ENCABEZADO H PIE H");
  const std::int32_t h = report->IndiceBanda("H");
  ASSERT_GE(h, 0);
  EXPECT_FALSE(report->EsDetalle(h, 0, "cabecera"));
  // The cast to a reference throws on a field of another type, so no null check is needed.
  EXPECT_EQ(dynamic_cast<engine::TQRLabel&>(*report->Item(h, 0)).Caption(), "cabecera");
}

// Counts up to the first zero byte, so a\0b has length 1, and treats null like an empty text. The
// Latin-1 byte F1 counts as one, which makes three for the name with it.
TEST(LongitudTexto, CountsBytes) {
  EXPECT_EQ(runtime::LongitudTexto(nullptr), 0u);
  EXPECT_EQ(runtime::LongitudTexto(""), 0u);
  EXPECT_EQ(runtime::LongitudTexto("abc"), 3u);
  EXPECT_EQ(runtime::LongitudTexto("A\xF1o"), 3u);
  EXPECT_EQ(runtime::LongitudTexto("a\0b"), 1u);
}

// ---------------------------------------------------------------- FijarValor

class Values : public ::testing::Test {
 protected:
  // The tests address the fields by position: 0 label, 1 system data, 2 constant, 3 barcode, 4
  // shape. A field added to this definition has to go to the end.
  void SetUp() override {
    report_ = test::ReportFrom(
        "BANDA B CAMPO L CAMPO S SISTEMA VALOR NUMPAG CAMPO K CONSTANTE VALOR 'inicial' "
        "CAMPO C BARRAS TIPO EAN13 CAMPO F FIGURA TIPO CIRCULO PLUMA RAYAS 2 ROJO");
    ASSERT_EQ(report_->NumeroItems(0), 5);
  }
  template <class T>
  T& Field(std::int32_t item) {
    // Throws when the item is not of the type asked for, so a test that mixes up the positions
    // fails at once.
    return dynamic_cast<T&>(*report_->Item(0, item));
  }
  std::unique_ptr<runtime::TQRep> report_;
};

// Sets each value through FijarValor and looks at it twice: as stored in the property of its field
// type and as printed on page 3. The rows share one report, so a value must also fully replace the
// one before it.
TEST_F(Values, TextFields) {
  struct Case {
    const char* reason;
    std::int32_t item;  // 0 label, 1 system data (page number), 2 constant
    std::optional<std::string> value;  // none: a null pointer
    std::string property;              // Caption, Text or Expression
    std::string printed;               // on page 3
  };
  // Longer than the 255 characters that a word in a definition may have, to show that this limit
  // does not apply to values set directly.
  const std::string long300(300, 'v');
  // A constant is stored as a quoted expression with inner quotes doubled. A single quote
  // therefore becomes four: the outer pair and the doubled one inside; printing gives back the
  // one. An empty or null value is stored as one space for all three types.
  const std::vector<Case> cases = {
      {"label", 0, "Hola", "Hola", "Hola"},
      {"label keeps bytes as given", 0, "A\xF1o 'x'", "A\xF1o 'x'", "A\xF1o 'x'"},
      {"label, empty value prints one space", 0, "", " ", " "},
      {"label, null value", 0, std::nullopt, " ", " "},
      {"system data takes the leading text", 1, "Pag. ", "Pag. ", "Pag. 3"},
      {"system data, empty value", 1, "", " ", " 3"},
      {"system data, null value", 1, std::nullopt, " ", " 3"},
      {"constant is a string constant, not a sum", 2, "1+1", "'1+1'", "1+1"},
      {"constant doubles a quote and prints it once", 2, "It's", "'It''s'", "It's"},
      {"constant of a quote alone", 2, "'", "''''", "'"},
      {"constant keeps long values whole", 2, long300, "'" + long300 + "'", long300},
      {"constant, empty value", 2, "", "' '", " "},
      {"constant, null value", 2, std::nullopt, "' '", " "},
  };
  // The page number comes from the context given to PrintText, so Pag. followed by the number
  // prints as Pag. 3 without laying out a report.
  engine::PrintContext page3;
  page3.pageNumber = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    auto& field = Field<engine::TQRCustomLabel>(c.item);
    report_->FijarValor(field, c.value ? c.value->c_str() : nullptr);
    // The three types keep their value in different members. A field of none of them would leave
    // this empty and fail the comparison, as no row expects an empty property.
    std::string property;
    if (auto* label = dynamic_cast<engine::TQRLabel*>(&field)) property = label->Caption();
    if (auto* sys = dynamic_cast<engine::TQRSysData*>(&field)) property = sys->Text;
    if (auto* expr = dynamic_cast<engine::TQRExpr*>(&field)) property = expr->Expression;
    EXPECT_EQ(property, c.property);
    EXPECT_EQ(field.PrintText(page3), c.printed);
    // The value goes into the property alone and adds no entry to Lines, the list where InfoItem
    // looks for FORMATO.
    EXPECT_EQ(field.Lines().Count(), 0u);
  }
}

// A caller may reuse its buffer after the call, so label, constant and barcode each need a copy of
// their own.
TEST_F(Values, ValueIsCopied) {
  char buffer[] = "primero";
  report_->FijarValor(Field<engine::TQRLabel>(0), buffer);
  report_->FijarValor(Field<engine::TQRExpr>(2), buffer);
  report_->FijarValor(Field<engine::TBarCode>(3), buffer);
  // The replacement is shorter than the first text, so it fits; a field that had kept the pointer
  // would now show otro.
  std::strcpy(buffer, "otro");
  EXPECT_EQ(Field<engine::TQRLabel>(0).Caption(), "primero");
  EXPECT_EQ(Field<engine::TQRExpr>(2).Expression, "'primero'");
  EXPECT_EQ(Field<engine::TBarCode>(3).Text, "primero");
}

// The type that one value leaves behind is the starting point for the next, so the order of the
// steps matters. The barcode starts as EAN-13, becomes EAN-8 with 8 characters and has to find its
// way back with 13.
TEST_F(Values, BarcodeSwitchStaysInTheField) {
  struct Step {
    const char* reason;
    std::optional<std::string> value;
    TBarType type;
    std::string text;
  };
  // Lengths 7 and 8 lead to EAN-8, 11 and 12 to UPC-A and 13 to EAN-13, whichever of these types
  // was set before. Nine characters or none leave the type as the previous step set it.
  const std::vector<Step> steps = {
      {"EAN-13 given 8 characters becomes EAN-8", "12345670", TBarType::btEAN8, "12345670"},
      {"EAN-8 given 13 becomes EAN-13 again", "4006381333931", TBarType::btEAN13, "4006381333931"},
      {"EAN-13 given 12 becomes UPC-A", "036000291452", TBarType::btUPCA, "036000291452"},
      {"UPC-A given 7 becomes EAN-8", "1234567", TBarType::btEAN8, "1234567"},
      {"EAN-8 given 11 becomes UPC-A", "03600029145", TBarType::btUPCA, "03600029145"},
      {"UPC-A given 13 becomes EAN-13", "4006381333931", TBarType::btEAN13, "4006381333931"},
      {"another length keeps it", "123456789", TBarType::btEAN13, "123456789"},
      {"an empty value empties the text and keeps the type", "", TBarType::btEAN13, ""},
      {"so does a null value", std::nullopt, TBarType::btEAN13, ""},
  };
  auto& code = Field<engine::TBarCode>(3);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.reason);
    report_->FijarValor(code, s.value ? s.value->c_str() : nullptr);
    EXPECT_EQ(code.BarType, s.type);
    EXPECT_EQ(code.Text, s.text);
  }
}

// Unlike the steps above, each row builds a new report, so the type word alone decides where it
// starts.
TEST(BarcodeValues, SymbologySwitchByLength) {
  struct Case {
    const char* typeWord;
    std::size_t length;
    TBarType after;
  };
  // Only EAN13, EAN8 and UPCA react to the length; the other type words keep their symbology even
  // at 8, 12 or 13 characters. Twelve characters turn an EAN-13 into UPC-A, although an EAN-13
  // without its check digit has that length too.
  const std::vector<Case> cases = {
      {"EAN13", 7, TBarType::btEAN8},       {"EAN13", 8, TBarType::btEAN8},
      {"EAN13", 11, TBarType::btUPCA},      {"EAN13", 12, TBarType::btUPCA},
      {"EAN13", 13, TBarType::btEAN13},     {"EAN13", 6, TBarType::btEAN13},
      {"EAN13", 9, TBarType::btEAN13},      {"EAN13", 10, TBarType::btEAN13},
      {"EAN13", 14, TBarType::btEAN13},     {"EAN8", 7, TBarType::btEAN8},
      {"EAN8", 8, TBarType::btEAN8},        {"EAN8", 11, TBarType::btUPCA},
      {"EAN8", 13, TBarType::btEAN13},      {"UPCA", 8, TBarType::btEAN8},
      {"UPCA", 12, TBarType::btUPCA},       {"UPCA", 13, TBarType::btEAN13},
      {"CODIGO39", 8, TBarType::btCode39},  {"CODIGO39", 12, TBarType::btCode39},
      {"CODIGO39", 13, TBarType::btCode39}, {"CODIGO39C", 13, TBarType::btCode39wCheck},
      {"CODIGO128", 8, TBarType::btCode128}, {"ITF", 12, TBarType::btITF},
      {"ITFC", 13, TBarType::btITFwCheck},  {"POSTNET", 11, TBarType::btPostnet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typeWord) + " given " + std::to_string(c.length) + " characters");
    const auto report = test::ReportFrom(std::string("BANDA B CAMPO C BARRAS TIPO ") + c.typeWord);
    auto& code = dynamic_cast<engine::TBarCode&>(*report->Item(0, 0));
    // A row of ones is enough: the switch depends on the length, and the text is stored as given
    // without checking its digits.
    const std::string value(c.length, '1');
    report->FijarValor(code, value.c_str());
    EXPECT_EQ(code.BarType, c.after);
    EXPECT_EQ(code.Text, value);
  }
}

// RECTANGULO is a word that TIPO accepts for a shape, so it would show whether a value is taken
// for a shape type. The circle has to stay a circle.
TEST_F(Values, ShapeIsLeftAlone) {
  auto& shape = Field<engine::TQRShape>(4);
  // Copied before the loop, so a change made by any of the values would show against the original.
  const auto pen = shape.Pen;
  const auto size = shape.Size().heightPt;
  // The cast gives all three elements the same type; a bare nullptr among string literals would
  // not compile in this list.
  for (const char* value : {"RECTANGULO", "", static_cast<const char*>(nullptr)}) {
    report_->FijarValor(shape, value);
    EXPECT_EQ(shape.Shape, engine::TQRShapeType::qrsCircle);
    EXPECT_EQ(shape.Pen, pen);
    EXPECT_EQ(shape.Size().heightPt, size);
    EXPECT_EQ(shape.Name(), "F");
  }
}

// ---------------------------------------------------------------- fonts

TEST(FontInheritance, ChildrenFollowTheirParentUntilGivenTheirOwn) {
  // Covers three places a font can come from: A has none and takes the report's, X takes it
  // through A, Y has its own, and Z takes that of its band B.
  const auto report = test::ReportFrom(
      "FUENTE COURIER 12 "
      "BANDA A CAMPO X CAMPO Y FUENTE TIMES 9 "
      "BANDA B FUENTE ARIAL 14 AZUL CAMPO Z");
  const auto* a = report->Band(report->IndiceBanda("A"));
  const auto* b = report->Band(report->IndiceBanda("B"));
  const auto* x = report->Item(report->IndiceBanda("A"), 0);
  const auto* y = report->Item(report->IndiceBanda("A"), 1);
  const auto* z = report->Item(report->IndiceBanda("B"), 0);
  ASSERT_TRUE(a && b && x && y && z);
  const platform::TFont courier{"COURIER", 12, platform::clBlack, 0};
  EXPECT_EQ(a->Font(), courier);
  EXPECT_EQ(x->Font(), courier);
  EXPECT_EQ(y->Font(), (platform::TFont{"TIMES", 9, platform::clBlack, 0}));
  EXPECT_EQ(z->Font(), (platform::TFont{"ARIAL", 14, platform::clBlue, 0}));

  // A later change of the report's font reaches those that still inherit.
  report->FontForChange().Size = 20;
  report->FontForChange().Color = platform::clRed;
  // The same pointers are asked again without reading the definition anew, so a font copied into
  // the band or field at load time would still show size 12.
  EXPECT_EQ(a->Font().Size, 20);
  EXPECT_EQ(x->Font().Size, 20);
  EXPECT_EQ(x->Font().Color, platform::clRed);
  // Y and B have fonts of their own and are cut off from the change, and Z with them, because its
  // parent is B and not the report.
  EXPECT_EQ(y->Font().Size, 9);
  EXPECT_EQ(b->Font().Size, 14);
  EXPECT_EQ(z->Font().Size, 14);
  EXPECT_EQ(z->Font().Color, platform::clBlue);
}

}  // namespace
}  // namespace virelo
