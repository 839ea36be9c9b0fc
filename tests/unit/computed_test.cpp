// Computed fields: the exact decimal numbers and masks they print with, and
// their values on laid-out pages, read from the pages' text runs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/numbers.h"
#include "test_support.h"
#include "texts/texts.h"

namespace virelo {
namespace {

using engine::Decimal;
using engine::NumberMask;
using engine::ReadNumber;

std::string Formatted(const std::string& value, char decimal, const std::string& mask) {
  Decimal d;
  if (!ReadNumber(value, decimal, d)) return "<not a number>";
  return NumberMask(mask).Format(d, decimal);
}

struct FormatCase {
  const char* value;
  char decimal;
  const char* mask;
  const char* printed;
};

TEST(NumberMask, FormatsAndRoundsAsTheTableSays) {
  const FormatCase cases[] = {
      {"1003,75", ',', "#,##0.00", "1.003,75"},
      {"1003.75", '.', "#,##0.00", "1,003.75"},
      {"1.234.567,891", ',', "#,##0.00", "1.234.567,89"},
      {"1234567", ',', "#,##0", "1.234.567"},
      {"999", ',', "#,##0", "999"},
      {"2,345", ',', "0.00", "2,35"},      // half away from zero
      {"-2,345", ',', "0.00", "-2,35"},
      {"2,344999", ',', "0.00", "2,34"},
      {"9,995", ',', "0.00", "10,00"},      // the carry reaches the integer digits
      {"-0,004", ',', "0.00", "0,00"},      // no negative zero
      {"-5", ',', "#,##0.00;(#,##0.00)", "(5,00)"},
      {"5", ',', "#,##0.00;(#,##0.00)", "5,00"},
      {"0", ',', "0.00;-0.00;\"cero\"", "cero"},
      {"0,001", ',', "0.00;-0.00;\"cero\"", "cero"},  // zero once rounded
      {"1234,5", ',', "", "1234,5"},         // no mask: every decimal it has, no grouping
      {"1,0000005", ',', "", "1,000001"},    // read to six decimals, half away from zero
      {"0,5", ',', "#.##", ",5"},
      {"0", ',', "#", ""},
      {"12", ',', "000", "012"},
      {"3,14159", ',', "0.0#", "3,14"},
      {"3,1", ',', "0.0#", "3,1"},
      {"1234,5", ',', "\"EUR \"#,##0.00", "EUR 1.234,50"},
      {"7", ',', "0\" uds\"", "7 uds"},
      {"7", ',', "0\\%", "7%"},
      {"-1234.5", '.', "$#,##0.0", "-$1,234.5"},
      {"  42 ", ',', "0", "42"},
      {"+3", ',', "0.0", "3,0"},
      {"1.5", ',', "0", "15"},  // under DECIMAL ',' a point only groups
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(Formatted(c.value, c.decimal, c.mask), c.printed)
        << "'" << c.value << "' with DECIMAL '" << c.decimal << "' and mask '" << c.mask << "'";
  }
}

TEST(NumberMask, WhatDoesNotReadAsANumber) {
  const char* const bad[] = {"abc", "", "   ", "-", "12a", "1 000", "1,2,3", "1,5.000", "--1", "0x10"};
  for (const char* text : bad) {
    Decimal d = Decimal::FromInteger(7);
    EXPECT_FALSE(ReadNumber(text, ',', d)) << "'" << text << "'";
    EXPECT_EQ(NumberMask().Format(d, ','), "7") << "a value not read leaves the number as it was";
  }
  Decimal d;
  EXPECT_TRUE(ReadNumber(std::string(24, '9'), ',', d));
  EXPECT_FALSE(ReadNumber(std::string(25, '9'), ',', d));
}

TEST(Decimal, SumsOfAMillionValuesStayExact) {
  // Twelve integer digits and six decimals, a million times: past 2^63
  // millionths, where a 64-bit sum would have wrapped.
  Decimal big, cents, mixed;
  Decimal value, cent, negative;
  ASSERT_TRUE(ReadNumber("123456789012,345678", ',', value));
  ASSERT_TRUE(ReadNumber("0,01", ',', cent));
  ASSERT_TRUE(ReadNumber("-999999999999,999999", ',', negative));
  for (int i = 0; i < 1000000; ++i) {
    big.Add(value);
    cents.Add(cent);
    mixed.Add(i % 2 ? value : negative);
  }
  const NumberMask six("0.000000");
  EXPECT_EQ(six.Format(big, ','), "123456789012345678,000000");
  EXPECT_EQ(NumberMask("#,##0.00").Format(cents, ','), "10.000,00");
  // 500000 * (123456789012.345678 - 999999999999.999999)
  EXPECT_EQ(six.Format(mixed, ','), "-438271605493827160,500000");
  EXPECT_FALSE(big.Overflowed());
}

TEST(Decimal, ASumPastWhatItHoldsPrintsHashes) {
  Decimal sum;
  ASSERT_TRUE(ReadNumber(std::string(24, '9'), ',', sum));
  int doublings = 0;
  while (!sum.Overflowed() && doublings < 64) {
    const Decimal copy = sum;
    sum.Add(copy);
    ++doublings;
  }
  // 10^24 doubled past 2^128 millionths: the 29th doubling, past 32 integer digits.
  EXPECT_EQ(doublings, 29);
  EXPECT_EQ(NumberMask("#,##0.00").Format(sum, ','), "###");
  Decimal back;
  ASSERT_TRUE(ReadNumber("-1", ',', back));
  sum.Add(back);
  EXPECT_TRUE(sum.Overflowed()) << "an overflowed sum stays so";
}

TEST(Decimal, AverageRoundsHalfAwayFromZeroAtSixDecimals) {
  const auto average = [](std::vector<const char*> values) {
    Decimal sum, v;
    for (const char* text : values) {
      EXPECT_TRUE(ReadNumber(text, ',', v));
      sum.Add(v);
    }
    return NumberMask().Format(sum.DividedBy(static_cast<std::uint32_t>(values.size())), ',');
  };
  EXPECT_EQ(average({"1", "2"}), "1,5");
  EXPECT_EQ(average({"1", "0", "0"}), "0,333333");
  EXPECT_EQ(average({"2", "0", "0"}), "0,666667");
  EXPECT_EQ(average({"-2", "0", "0"}), "-0,666667");
  EXPECT_EQ(average({"0,000001", "0"}), "0,000001");
}

// ---- on the page

struct TextAt {
  std::string text;
  double x, baseline;
};
using Page = std::vector<TextAt>;

// Lays the report out through the path every output takes and keeps each page's runs.
std::vector<Page> LayOut(runtime::TQRep& report) {
  render::TextEngine text;
  std::vector<Page> pages;
  for (const render::DisplayPage& page : test::LayOutPages(report, text)) {
    Page& runs = pages.emplace_back();
    for (const render::Op& op : page.ops) {
      if (const auto* run = std::get_if<render::TextRun>(&op)) runs.push_back({run->utf8, run->x, run->baseline});
    }
  }
  return pages;
}

void Give(runtime::TQRep& report, const char* band, const char* item, const std::string& value) {
  const std::int32_t b = report.IndiceBanda(band);
  ASSERT_GE(b, 0) << band;
  const std::int32_t i = report.IndiceItem(b, item);
  ASSERT_GE(i, 0) << item;
  report.AlmaceneItem(b, i, value.c_str());
}

std::string Starting(const Page& page, const std::string& prefix) {
  for (const TextAt& r : page) {
    if (r.text.rfind(prefix, 0) == 0) return r.text.substr(prefix.size());
  }
  return "<none>";
}

std::string Money(const Decimal& d) { return NumberMask("#,##0.00").Format(d, ','); }

// Carried forward in the page header, running and page totals in the page
// footer, against the records each page actually shows. Rows of one, two or
// three lines break the pages unevenly; TOTPAG makes a counting pass first.
TEST(ComputedOnPages, CarriedForwardAndPageTotalsFollowTheRecordsOnEachPage) {
  auto report = test::ReportFrom(R"(MEDIDA MILIMETROS PAPEL 100 60 MARGEN 5 5 5 5
BANDA CAB ENCPAGINA ALTO 6
  CAMPO ANT CALCULO SUMA LINEA.IMPORTE FORMATO '"Anterior: "#,##0.00' ANCHO 60
  CAMPO TP SISTEMA VALOR 'de ' VALOR TOTPAG ANCHO 20 MARGEN 70 0
BANDA LINEA DETALLE ALTO 5
  CAMPO DESC ANCHO 40 EXPANDE VERTICAL
  CAMPO IMPORTE ANCHO 30 MARGEN 50 0 JUSTIFICACION DERECHA
BANDA PIE PIEPAGINA ALTO 6
  CAMPO SIGUE CALCULO SUMA LINEA.IMPORTE FORMATO '"Sigue: "#,##0.00' ANCHO 45
  CAMPO PAG CALCULO SUMA LINEA.IMPORTE REINICIA PAGINA FORMATO '"Pagina: "#,##0.00' ANCHO 45 MARGEN 45 0
BANDA TOT RESUMEN ALTO 6
  CAMPO TOTAL CALCULO SUMA LINEA.IMPORTE FORMATO '"Total: "#,##0.00' ANCHO 45
  CAMPO N CALCULO CUENTA LINEA FORMATO '"Lineas: "0' ANCHO 40 MARGEN 45 0
)");
  std::map<std::string, std::string> amountOf;  // by description
  for (int i = 1; i <= 23; ++i) {
    std::string desc = "art" + std::to_string(i);
    for (int extra = 0; extra < i % 3; ++extra) desc += "\nmas";
    const std::string amount = std::to_string(i * 37) + "," + (i % 10 == 0 ? "05" : std::to_string(10 + i));
    Give(*report, "LINEA", "DESC", desc);
    Give(*report, "LINEA", "IMPORTE", amount);
    amountOf["art" + std::to_string(i)] = amount;
  }
  const std::vector<Page> pages = LayOut(*report);
  ASSERT_GE(pages.size(), 4u);
  Decimal before;
  int rows = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    Decimal onPage;
    for (const TextAt& r : pages[p]) {
      if (r.text.rfind("art", 0) != 0) continue;
      Decimal amount;
      ASSERT_TRUE(ReadNumber(amountOf.at(r.text), ',', amount));
      onPage.Add(amount);
      ++rows;
    }
    EXPECT_EQ(Starting(pages[p], "Anterior: "), Money(before)) << "page " << p + 1;
    Decimal through = before;
    through.Add(onPage);
    EXPECT_EQ(Starting(pages[p], "Sigue: "), Money(through)) << "page " << p + 1;
    EXPECT_EQ(Starting(pages[p], "Pagina: "), Money(onPage)) << "page " << p + 1;
    before = through;
  }
  EXPECT_EQ(rows, 23);
  EXPECT_EQ(Starting(pages.back(), "Total: "), Money(before));
  EXPECT_EQ(Starting(pages.back(), "Lineas: "), "23");
}

// A summary that does not fit below the last row goes to the next page and
// takes its value there; the footer it left shows what its own page holds.
TEST(ComputedOnPages, ABandMovedToTheNextPageTakesTheValueItHasThere) {
  auto report = test::ReportFrom(R"(MEDIDA MILIMETROS PAPEL 100 40 MARGEN 5 5 5 5
BANDA LINEA DETALLE ALTO 6
  CAMPO IMPORTE ANCHO 30
  CAMPO ACUM CALCULO SUMA LINEA.IMPORTE FORMATO '"acum "0' ANCHO 30 MARGEN 40 0
BANDA PIE PIEPAGINA ALTO 6
  CAMPO PAG CALCULO CUENTA LINEA REINICIA PAGINA FORMATO '"filas "0' ANCHO 40
BANDA TOT RESUMEN ALTO 12
  CAMPO TOTAL CALCULO SUMA LINEA.IMPORTE FORMATO '"total "0' ANCHO 40
  CAMPO N CALCULO CUENTA LINEA REINICIA PAGINA FORMATO '"en pagina "0' ANCHO 40 MARGEN 0 6
)");
  // 24 mm of body: four rows fill the first page, and the summary follows on the second.
  for (const char* v : {"1", "2", "3", "4"}) Give(*report, "LINEA", "IMPORTE", v);
  const std::vector<Page> pages = LayOut(*report);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Starting(pages[0], "filas "), "4");
  EXPECT_EQ(Starting(pages[1], "total "), "10");
  EXPECT_EQ(Starting(pages[1], "en pagina "), "0");
  EXPECT_EQ(Starting(pages[1], "filas "), "0");
  // A row's own running total counts the row.
  std::vector<std::string> running;
  for (const TextAt& r : pages[0]) {
    if (r.text.rfind("acum ", 0) == 0) running.push_back(r.text);
  }
  EXPECT_EQ(running, (std::vector<std::string>{"acum 1", "acum 3", "acum 6", "acum 10"}));
}

// Group subtotals and counts restart under each master record; the group
// header shows the master's name; the summary takes every record.
TEST(ComputedOnPages, GroupSubtotalsCountsAndTheMastersValueInTheHeader) {
  auto report = test::ReportFrom(R"(MEDIDA MILIMETROS PAPEL 120 200 MARGEN 5 5 5 5 DECIMAL '.'
BANDA DEPTO DETALLE ALTO 5
  CAMPO NOMBRE ANCHO 60
BANDA ENC ENCGRUPO ALTO 5
  CAMPO TIT CALCULO ULTIMO DEPTO.NOMBRE ANCHO 60 MARGEN 5 0
BANDA PIEG PIEGRUPO ALTO 5
  CAMPO SUB CALCULO SUMA EMP.SUELDO REINICIA GRUPO FORMATO '"Subtotal "#,##0.00' ANCHO 50 MARGEN 5 0
  CAMPO CNT CALCULO CUENTA EMP REINICIA GRUPO FORMATO '0" personas"' ANCHO 40 MARGEN 60 0
BANDA EMP SUBDETALLE ENCABEZADO ENC PIE PIEG ALTO 5
  CAMPO PERSONA ANCHO 40 MARGEN 5 0
  CAMPO SUELDO ANCHO 30 MARGEN 50 0 JUSTIFICACION DERECHA
BANDA TOT RESUMEN ALTO 15
  CAMPO TOTAL CALCULO SUMA EMP.SUELDO FORMATO '"Total "#,##0.00' ANCHO 50
  CAMPO MEDIA CALCULO PROMEDIO EMP.SUELDO FORMATO '"Media "0.00' ANCHO 50 MARGEN 0 5
  CAMPO MIN CALCULO MINIMO EMP.SUELDO FORMATO '"Min "0.00' ANCHO 30 MARGEN 0 10
  CAMPO MAX CALCULO MAXIMO EMP.SUELDO FORMATO '"Max "0.00' ANCHO 30 MARGEN 40 10
)");
  const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> depts = {
      {"Ventas", {{"Ana", "1,200.50"}, {"Luis", "980.25"}, {"Eva", "1,010"}}},
      {"Almacen", {}},  // no records: neither header nor footer
      {"Caja", {{"Rosa", "1,500.75"}}},
  };
  for (const auto& [dept, people] : depts) {
    Give(*report, "DEPTO", "NOMBRE", dept);
    for (const auto& [name, pay] : people) {
      Give(*report, "EMP", "PERSONA", name);
      Give(*report, "EMP", "SUELDO", pay);
    }
  }
  const std::vector<Page> pages = LayOut(*report);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> texts;
  for (const TextAt& r : pages[0]) texts.push_back(r.text);
  const std::vector<std::string> expected = {
      "Ventas", "Ventas", "Ana", "1,200.50", "Luis", "980.25", "Eva", "1,010", "Subtotal 3,190.75", "3 personas",
      "Almacen", "Caja", "Caja", "Rosa", "1,500.75", "Subtotal 1,500.75", "1 personas",
      "Total 4,691.50", "Media 1172.88", "Min 980.25", "Max 1500.75"};
  EXPECT_EQ(texts, expected);
  // The header's name stands indented under its master's, where its field is.
  ASSERT_GE(pages[0].size(), 2u);
  EXPECT_NEAR(pages[0][1].x - pages[0][0].x, 5 * engine::kPointsPerMm, 0.01);
  EXPECT_NEAR(pages[0][1].baseline - pages[0][0].baseline, 5 * engine::kPointsPerMm, 0.01);
}

// A value that does not read as a number is left out, with one notice for
// the first; a computed field takes no value from the host.
TEST(ComputedOnPages, ValuesThatAreNoNumbersAreLeftOutWithOneNotice) {
  auto report = test::ReportFrom(R"(MEDIDA MILIMETROS PAPEL 100 80 MARGEN 5 5 5 5
BANDA LINEA DETALLE ALTO 5
  CAMPO IMPORTE ANCHO 30
BANDA TOT RESUMEN ALTO 5
  CAMPO TOTAL CALCULO SUMA LINEA.IMPORTE FORMATO '0.00' ANCHO 30
  CAMPO MEDIA CALCULO PROMEDIO LINEA.IMPORTE ANCHO 30 MARGEN 30 0
  CAMPO N CALCULO CUENTA LINEA.IMPORTE ANCHO 20 MARGEN 60 0
)");
  test::MessageCapture messages;
  for (const char* v : {"1,50", "n/a", "2,50", "", "12 kg", "3"}) Give(*report, "LINEA", "IMPORTE", v);
  const std::int32_t tot = report->IndiceBanda("TOT");
  report->AlmaceneItem(tot, report->IndiceItem(tot, "TOTAL"), "999");
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0], texts::ComputedItem(tot, 0));
  const std::vector<Page> pages = LayOut(*report);
  ASSERT_EQ(pages.size(), 1u);
  // Empty values are no numbers either, but are left out without a word; CUENTA of an item counts the filled ones.
  EXPECT_EQ(Starting(pages[0], "7"), ",00");
  EXPECT_EQ(pages[0].back().text, "5");
  EXPECT_EQ(Starting(pages[0], "2,33"), "3333");
  ASSERT_EQ(messages.Messages().size(), 2u);
  EXPECT_EQ(messages.Messages()[1], texts::NotANumber("n/a", "LINEA", "IMPORTE"));
}

// A computed field of a detail band refuses its value on the store's fast
// path too: after its band's other items are known.
TEST(ComputedOnPages, TheHostCannotGiveADetailsComputedFieldAValue) {
  auto report = test::ReportFrom(R"(MEDIDA MILIMETROS PAPEL 100 80 MARGEN 5 5 5 5
BANDA LINEA DETALLE ALTO 5
  CAMPO IMPORTE ANCHO 30
  CAMPO ACUM CALCULO SUMA LINEA.IMPORTE ANCHO 30 MARGEN 40 0
  CAMPO NOTA ANCHO 20 MARGEN 70 0
)");
  test::MessageCapture messages;
  for (int round = 0; round < 2; ++round) {
    Give(*report, "LINEA", "IMPORTE", "2");
    Give(*report, "LINEA", "ACUM", "999");
    Give(*report, "LINEA", "NOTA", "ok");
  }
  EXPECT_EQ(messages.Messages().size(), 2u);
  const std::vector<Page> pages = LayOut(*report);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> texts;
  for (const TextAt& r : pages[0]) texts.push_back(r.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"2", "2", "ok", "2", "4", "ok"}));
}

// Bands kept with the next, repeated group headers and labels across all
// count where they land: a repeated header carries its group's sum so far,
// and cells across a row count as the rows down a column do.
TEST(ComputedOnPages, KeptRepeatedAndAcrossBandsCountWhereTheyLand) {
  {
    auto report = test::ReportFrom(R"(MEDIDA MILIMETROS PAPEL 100 40 MARGEN 5 5 5 5
BANDA DEPTO DETALLE ALTO 5 JUNTO
  CAMPO NOMBRE ANCHO 60
BANDA ENC ENCGRUPO ALTO 5 JUNTO REPITE
  CAMPO LLEVA CALCULO SUMA V.IMPORTE REINICIA GRUPO FORMATO '"llevamos "0' ANCHO 60
BANDA PIEG PIEGRUPO ALTO 5
  CAMPO SUB CALCULO SUMA V.IMPORTE REINICIA GRUPO FORMATO '"sub "0' ANCHO 60
BANDA V SUBDETALLE ENCABEZADO ENC PIE PIEG ALTO 5
  CAMPO IMPORTE ANCHO 30
)");
    Give(*report, "DEPTO", "NOMBRE", "A");
    for (int i = 1; i <= 8; ++i) Give(*report, "V", "IMPORTE", std::to_string(i));
    // 30 mm of body, six bands a page: the master, its header and four sales, then the rest under the repeat.
    const std::vector<Page> pages = LayOut(*report);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Starting(pages[0], "llevamos "), "0");
    EXPECT_EQ(Starting(pages[1], "llevamos "), "10");
    EXPECT_EQ(Starting(pages[1], "sub "), "36");
  }
  {
    auto report = test::ReportFrom(R"(MEDIDA MILIMETROS PAPEL 90 40 MARGEN 0 5 0 5 COLUMNAS 3 ORDEN HORIZONTAL
BANDA E DETALLE ALTO 10
  CAMPO C ANCHO 28
  CAMPO R CALCULO CUENTA E FORMATO '"n"0' ANCHO 28 MARGEN 0 5
BANDA T RESUMEN ALTO 5
  CAMPO TOT CALCULO CUENTA E FORMATO '"total "0' ANCHO 80
BANDA PIE PIEPAGINA ALTO 5
  CAMPO PP CALCULO CUENTA E REINICIA PAGINA FORMATO '"en pagina "0' ANCHO 80
)");
    for (int i = 1; i <= 10; ++i) Give(*report, "E", "C", "L" + std::to_string(i));
    // Two rows of three labels a page.
    const std::vector<Page> pages = LayOut(*report);
    ASSERT_EQ(pages.size(), 2u);
    std::vector<std::string> counts;
    for (const Page& page : pages) {
      for (const TextAt& r : page) {
        if (r.text.rfind("n", 0) == 0) counts.push_back(r.text);
      }
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10"}));
    EXPECT_EQ(Starting(pages[0], "en pagina "), "6");
    EXPECT_EQ(Starting(pages[1], "en pagina "), "4");
    EXPECT_EQ(Starting(pages[1], "total "), "10");
  }
}

}  // namespace
}  // namespace virelo
