// Sizes a definition gives are range-checked where they are read: one out of
// range is refused with a message naming it, and the size before it stays.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/graphic_fields.h"
#include "engine/labels.h"
#include "test_support.h"
#include "texts/texts.h"

namespace virelo {
namespace {

using engine::kPointsPerMm;

// Works only for a definition whose first band has a printable as its first control: neither cast
// nor index is checked here. The reference points into the report, so it is good only while the
// report lives.
const engine::TQRPrintable& Field(const runtime::TQRep& report) {
  return *dynamic_cast<const engine::TQRPrintable*>(report.Band(0)->Control(0));
}

// One row of the table. The definition is read into a fresh report, the one message it may raise
// is compared by its beginning, and one figure is read back from the report to show which value
// was kept.
struct LimitCase {
  const char* reason;
  std::string definition;
  const char* message;  // how the one message starts; empty: none
  // Paper, margins, bands and fields are converted back from points to mm; font sizes, pen widths
  // and character widths are compared as the report stores them.
  std::function<double(const runtime::TQRep&)> value;
  double expected;
};

TEST(Limits, SizesOutOfRangeAreRefusedAndTheOldValueStays) {
  // A number of 255 digits, about 1e255, still fits a double, so it reaches the range check as a
  // finite value and is printed as 1e+255.
  const std::string nines(255, '9');
  const auto width = [](const runtime::TQRep& r) { return r.Page().WidthPt() / kPointsPerMm; };
  const auto length = [](const runtime::TQRep& r) { return r.Page().LengthPt() / kPointsPerMm; };
  // Returns a reader for one margin. The index is captured by value because the outer call has
  // ended by the time the table runs the reader. Index 1 is the one the messages call "superior".
  const auto margin = [](int i) {
    return [i](const runtime::TQRep& r) { return r.Page().MarginsPt()[i] / kPointsPerMm; };
  };
  const auto fontSize = [](const runtime::TQRep& r) { return static_cast<double>(r.Font().Size); };
  const auto bandHeight = [](const runtime::TQRep& r) { return r.Band(0)->Size().heightPt / kPointsPerMm; };
  // The member pointer picks width, height, left or top, so one reader serves every field size in
  // the table.
  const auto fieldSize = [](double engine::TQRSize::*member) {
    return [member](const runtime::TQRep& r) { return Field(r).Size().*member / kPointsPerMm; };
  };
  const auto fieldFont = [](const runtime::TQRep& r) { return static_cast<double>(Field(r).Font().Size); };
  // The cast is to a reference, so a field that FIGURA did not turn into a shape throws
  // std::bad_cast here instead of giving a wrong number.
  const auto penWidth = [](const runtime::TQRep& r) {
    return static_cast<double>(dynamic_cast<const engine::TQRShape&>(Field(r)).Pen.Width);
  };
  const auto charWidth = [](const runtime::TQRep& r) {
    return static_cast<double>(dynamic_cast<const engine::TBarCode&>(Field(r)).CharWidth);
  };

  // After a refusal the expected figure is the default or the value set earlier in the same
  // definition. Paper is refused as a pair: PAPEL 120 9000000 keeps the width of 100 although 120
  // alone would do. Margins are judged one by one: of 5 99999999 7 only the second is dropped.
  // Limits hold in mm whatever the report's unit: 200 inches x 25.4 is exactly 5080 and is taken,
  // 201 gives 5105.4 and is refused.
  const std::vector<LimitCase> cases = {
      {"a paper of 255 nines leaves A4", "PAPEL " + nines, "ERROR: Tamano de papel fuera de rango: 1e+255 x 297",
       width, 210},
      {"a paper of nothing names the paper, not the margins", "PAPEL 100 150 PAPEL 0 0",
       "ERROR: Tamano de papel fuera de rango: 0 x 0", width, 100},
      {"the length alone out of range keeps the width too", "PAPEL 100 150 PAPEL 120 9000000", "ERROR: Tamano de papel",
       width, 100},
      {"...and the length", "PAPEL 100 150 PAPEL 120 9000000", "ERROR: Tamano de papel", length, 150},
      {"the largest paper is taken", "PAPEL 5080 5080", "", length, 5080},
      {"the limit is in the report's unit", "MEDIDA PULGADAS PAPEL 201 10", "ERROR: Tamano de papel", width, 210},
      {"200 inches is the largest", "MEDIDA PULGADAS PAPEL 200 10", "", width, 5080},
      {"a named paper after a refused one", "PAPEL " + nines + " PAPEL CARTA", "ERROR: Tamano de papel",
       width, 215.9},
      {"a margin out of range keeps the default", "MARGEN 5 99999999 7", "ERROR: Margen superior fuera de rango: 1e+08",
       margin(1), 10},
      {"...and the others are taken", "MARGEN 5 99999999 7", "ERROR: Margen superior", margin(2), 7},
      {"a report font size over 1000 points", "FUENTE ARIAL 4444405", "ERROR: Tamano de fuente fuera de rango: 4444405",
       fontSize, 8},
      {"1000 points is the largest font", "FUENTE ARIAL 1000", "", fontSize, 1000},
      {"a band height out of range", "BANDA B ALTO 99999999", "ERROR: Alto de la banda B fuera de rango", bandHeight,
       10},
      {"a band's font size", "BANDA B FUENTE ARIAL 4444405", "ERROR: Tamano de fuente", bandHeight, 10},
      {"a field width", "BANDA B CAMPO F ANCHO 99999999", "ERROR: Ancho del campo F fuera de rango",
       fieldSize(&engine::TQRSize::widthPt), 25},
      {"a field height", "BANDA B CAMPO F ALTO 6 ALTO 99999999", "ERROR: Alto del campo F",
       fieldSize(&engine::TQRSize::heightPt), 6},
      {"a field's left position; the top is taken", "BANDA B CAMPO F MARGEN 99999999 3",
       "ERROR: Margen izquierdo del campo F", fieldSize(&engine::TQRSize::topPt), 3},
      {"...the left stays", "BANDA B CAMPO F MARGEN 2 0 MARGEN 99999999 3", "ERROR: Margen izquierdo del campo F",
       fieldSize(&engine::TQRSize::leftPt), 2},
      {"a field's third and fourth MARGEN numbers are still skipped", "BANDA B CAMPO F MARGEN 1 2 99999999 99999999", "",
       fieldSize(&engine::TQRSize::leftPt), 1},
      {"a field font size takes the clause's default", "BANDA B CAMPO F FUENTE ARIAL 4444405",
       "ERROR: Tamano de fuente", fieldFont, 8},
      {"a pen width", "BANDA B CAMPO S FIGURA PLUMA SOLIDO 5000", "ERROR: Ancho de pluma fuera de rango: 5000",
       penWidth, 1},
      {"a barcode character width", "BANDA B CAMPO C BARRAS AUTOANCHO 2147483647",
       "ERROR: AUTOANCHO del campo C fuera de rango: 2147483647", charWidth, 7},
      {"AUTOANCHO of a shape is read and dropped as before", "BANDA B CAMPO S FIGURA AUTOANCHO 99999", "", penWidth,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Must exist before the report is built, since the messages come while the definition is being
    // read.
    test::MessageCapture messages;
    const auto report = test::ReportFrom(c.definition);
    if (*c.message) {
      // Exactly one message: a refused size must not set off further complaints, such as margins
      // that no longer fit the paper. The assertion also guards the index on the next line.
      ASSERT_EQ(messages.Messages().size(), 1u);
      // rfind with position 0 can match only at the start, so this is a prefix test; anything else
      // gives npos.
      EXPECT_EQ(messages.Messages()[0].rfind(c.message, 0), 0u) << messages.Messages()[0];
    } else {
      // The streamed text is evaluated only when the expectation fails, so front() is never called
      // on an empty list.
      EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
    }
    // Sizes have gone from mm to points and back, which leaves binary rounding; hence a tolerance
    // and not equality.
    EXPECT_NEAR(c.value(*report), c.expected, 1e-6);
  }
}

// The process's locale set to Spanish while it lives, as a host at a till
// does with setlocale(LC_ALL, ""); the C locale comes back after.
class SpanishLocale {
 public:
  SpanishLocale() {
    // glibc's names, then the Windows runtime's.
    for (const char* name : {"es_ES.UTF-8", "es_ES.utf8", "Spanish_Spain.1252", "es-ES"}) {
      // setlocale returns null for a name that is not installed and changes nothing, so the next
      // one is tried. If none is found the locale stays as it was, and the test has to ask
      // WritesDecimalComma.
      if (std::setlocale(LC_ALL, name)) return;
    }
  }
  // Goes back to "C", the locale a program starts in, not to whatever was set before the
  // constructor ran.
  ~SpanishLocale() { std::setlocale(LC_ALL, "C"); }
  // A copy's destructor would reset the locale while the first object is still in use.
  SpanishLocale(const SpanishLocale&) = delete;
  SpanishLocale& operator=(const SpanishLocale&) = delete;
  // Asks the locale in force now, not the object, so it tells whether the constructor found a name
  // that took effect.
  static bool WritesDecimalComma() { return std::localeconv()->decimal_point[0] == ','; }
};

TEST(Limits, MessagesWriteNumbersTheSameUnderASpanishLocale) {
  const SpanishLocale spanish;
  // Without a decimal comma in force the checks below would pass and prove nothing, so the test
  // stops here.
  ASSERT_TRUE(SpanishLocale::WritesDecimalComma())
      << "no Spanish locale on this machine: scripts/install-deps.sh generates es_ES.UTF-8";
  {
    test::MessageCapture messages;
    // The report itself is dropped; only the messages matter. The paper is refused for its length,
    // 9000.5 over 5080, and the margin for 6000.25, so two messages come in the order of the
    // clauses.
    test::ReportFrom("PAPEL 0.5 9000.5 MARGEN 5 6000.25");
    // Compared whole, unlike the prefixes in the table above, so that a comma anywhere in a
    // number, or a change in the stated range, shows up.
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"ERROR: Tamano de papel fuera de rango: 0.5 x 9000.5 (el ancho, mayor que 0, "
                                        "y el largo, 0 para un rollo, hasta 5080 mm)",
                                        "ERROR: Margen superior fuera de rango: 6000.25 (de 0 a 5080 mm)"}));
  }
  // The texts that carry numbers are also called directly, with a fraction and a value large
  // enough for an exponent.
  EXPECT_EQ(texts::SizeInMm(80.5, 1e9), "80.5 x 1e+09 mm");
  EXPECT_EQ(texts::PrintServerTimedOut(2.5), "el servidor de impresoras no responde tras 2.5 s");
  // A Pascal host's NaN has its sign bit set.
  EXPECT_EQ(texts::SizeInMm(-std::nan(""), std::numeric_limits<double>::infinity()), "nan x inf mm");
}

}  // namespace
}  // namespace virelo
