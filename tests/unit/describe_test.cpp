// The report's description is written as it is made, not built as a tree and
// printed: its text must still be the JSON library's own print of it (two
// spaces a level, keys in byte order, the library's numbers and escapes),
// which hosts have read from the start, and a caller's buffer gets as much
// of it as fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/describe.h"
#include "runtime/RepDef.h"
#include "test_support.h"

namespace virelo::library {
namespace {

using nlohmann::json;

// Sub-details with their header, footer and master, child bands with and
// without a parent, and the band clauses the description shows.
constexpr char kLinks[] =
    "MEDIDA CARACTERES\nBANDA D DETALLE\nBANDA H ENCGRUPO\nBANDA P PIEGRUPO\n"
    "BANDA S SUBDETALLE ENCABEZADO H PIE P AVANCE COLUMNA PAGINA ALPIE\nBANDA S2 SUBDETALLE MASTER S\n"
    "BANDA C HIJA MASTER S2\nBANDA C2 HIJA\nBANDA R RESUMEN FUENTE ARIAL 12 AZUL NEGRITA ITALICA SUBRAYADO\n";

// Every kind of item, with texts that need escapes or are not UTF-8.
constexpr char kItems[] =
    "BANDA B DETALLE\n"
    "  CAMPO T VALOR 'tab\there \"quoted\" back\\slash' FORMATO 'a' FORMATO 'b' TIPO N JUSTIFICACION DERECHA\n"
    "  CAMPO U VALOR '\x01\x08\x0c\r\x1f\x7f' EXPANDE HORIZONTAL VERTICAL PARTIR FUENTE COURIER 8\n"
    "  CAMPO V VALOR 'caf\xe9 \x80 \x81' FORMATO 'd\xed" "a'\n"
    "  CAMPO W VALOR 'caf\xc3\xa9 \xf0\x9f\x98\x80'\n"
    "  CAMPO S SISTEMA VALOR 'P\xe1gina ' VALOR NUMPAG\n"
    "  CAMPO K CONSTANTE VALOR 'two\nlines' JUSTIFICACION CENTRO\n"
    "  CAMPO F FIGURA TIPO CIRCULO PLUMA MARCO 3 PURPURA\n"
    "  CAMPO G FIGURA TIPO LINEAVER PLUMA TRANSPARENTE\n"
    "  CAMPO E BARRAS TIPO EAN13 AUTOANCHO 3\n"
    "  CAMPO Q BARRAS TIPO POSTNET\n"
    "  CAMPO I IMAGEN CENTRADO AUTOAJUSTE AUTODIMENSION\n"
    "  CAMPO J IMAGEN\n"
    "  CAMPO C CALCULO PROMEDIO B.T REINICIA PAGINA FORMATO '#,##0.00'\n";

const char* const kDefinitions[] = {
    "",
    "TITULO 'x' MEDIDA PULGADAS PAPEL DEFAULT",
    // Numbers in each of the library's forms: whole, fractions, exponents both ways.
    "MEDIDA PUNTOS PAPEL 100.7 33.3333 MARGEN 1 2 3 4 COLUMNAS 3 FUENTE 'Liberation Serif' 11 ROJO MARCADO\n"
    "BANDA A ALTO 7.77 CAMPO X MARGEN 1.1 2.2 ANCHO 3.3 ALTO 0.0001\n"
    "BANDA B ALTO 123456789012 CAMPO Y ANCHO 0.00000123 ALTO 1000000000000000000000\n",
    "MEDIDA ESTANDAR BANDA A ALTO 0.000001 CAMPO Z ANCHO 3 ALTO .1",
    kLinks,
    kItems,
};

std::vector<std::pair<std::string, std::string>> Definitions() {
  std::vector<std::pair<std::string, std::string>> all;
  for (const char* d : kDefinitions) all.emplace_back(std::string("in memory: ") + d, d);
  const std::filesystem::path root = std::filesystem::path(VIRELO_FIXTURES).parent_path().parent_path();
  for (const char* folder : {"examples", "tests/fixtures/render", "tests/fixtures/inspect", "bench"}) {
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      if (entry.path().extension() != ".rep") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      all.emplace_back(entry.path().string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  return all;
}

TEST(Describe, IsTheJsonLibrarysOwnPrint) {
  test::MessageCapture messages;
  const auto definitions = Definitions();
  ASSERT_GT(definitions.size(), 20u);
  for (const auto& [name, definition] : definitions) {
    const auto report = test::ReportFrom(definition);
    const std::string text = DescribeReport(*report);
    json parsed;
    ASSERT_NO_THROW(parsed = json::parse(text)) << name;
    EXPECT_EQ(parsed.dump(2), text) << name;
  }
}

// A computed field is described as the definition writes its computation.
TEST(Describe, ComputedFieldsShowTheirComputation) {
  const auto report = test::ReportFrom(
      "BANDA L DETALLE\n  CAMPO IMPORTE\nBANDA R RESUMEN\n  CAMPO T CALCULO SUMA L.IMPORTE REINICIA GRUPO\n"
      "  CAMPO N CALCULO CUENTA L FORMATO '0'\n");
  const json items = json::parse(DescribeReport(*report))["bands"][1]["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["kind"], "computed");
  EXPECT_EQ(items[0]["computation"], "SUMA L.IMPORTE REINICIA GRUPO");
  EXPECT_EQ(items[1]["computation"], "CUENTA L");
  EXPECT_EQ(items[1]["format"], "0");
  EXPECT_FALSE(json::parse(DescribeReport(*report)).contains("decimal")) << "the default is not described";
  EXPECT_EQ(json::parse(DescribeReport(*test::ReportFrom("DECIMAL '.'")))["decimal"], ".");
}

// Texts arrive as written when they are UTF-8, else read as Windows-1252.
TEST(Describe, TextsAreUtf8AsWrittenOrFromWindows1252) {
  test::MessageCapture messages;
  const auto report = test::ReportFrom(kItems);
  const json items = json::parse(DescribeReport(*report))["bands"][0]["items"];
  const auto item = [&](const std::string& name) {
    for (const json& i : items) {
      if (i["name"] == name) return i;
    }
    return json();
  };
  EXPECT_EQ(item("T")["caption"], "tab\there \"quoted\" back\\slash");
  EXPECT_EQ(item("T")["format"], "a");
  EXPECT_EQ(item("T")["lines"], json::array({"FORMATO=a", "FORMATO=b", "TIPO=N"}));
  EXPECT_EQ(item("U")["caption"], "\x01\x08\x0c\r\x1f\x7f");
  EXPECT_EQ(item("V")["caption"], "caf\xc3\xa9 \xe2\x82\xac \xc2\x81");
  EXPECT_EQ(item("V")["format"], "d\xc3\xad" "a");
  EXPECT_EQ(item("W")["caption"], "caf\xc3\xa9 \xf0\x9f\x98\x80");
  EXPECT_EQ(item("S")["text"], "P\xc3\xa1gina ");
  EXPECT_EQ(item("K")["expression"], "'two\nlines'");
}

// JUNTO and REPITE show only where they are given: a definition without them
// is described as it was before they existed.
TEST(Describe, KeepAndRepeatOnlyWhereGiven) {
  const auto report = test::ReportFrom(
      "BANDA D DETALLE JUNTO\nBANDA H ENCGRUPO REPITE\nBANDA S SUBDETALLE ENCABEZADO H\n");
  const json bands = json::parse(DescribeReport(*report))["bands"];
  ASSERT_EQ(bands.size(), 3u);
  for (const json& band : bands) {
    SCOPED_TRACE(band["name"].get<std::string>());
    EXPECT_EQ(band.contains("keepWithNext"), band["name"] == "D");
    EXPECT_EQ(band.contains("repeatOnNewPage"), band["name"] == "H");
    if (band.contains("keepWithNext")) {
      EXPECT_EQ(band["keepWithNext"], true);
    }
    if (band.contains("repeatOnNewPage")) {
      EXPECT_EQ(band["repeatOnNewPage"], true);
    }
  }
}

// The buffer gets the start of the text, never a byte past its capacity,
// and the full length comes back whatever the capacity.
TEST(Describe, FillsABufferUpToItsCapacity) {
  test::MessageCapture messages;
  const auto report = test::ReportFrom(kLinks);
  const std::string full = DescribeReport(*report);
  ASSERT_GT(full.size(), 100u);
  for (const std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{37}, full.size() / 2,
                                     full.size() - 1, full.size(), full.size() + 1}) {
    std::string buffer(full.size() + 8, '#');
    EXPECT_EQ(DescribeReport(*report, buffer.data(), capacity), full.size()) << capacity;
    const std::size_t written = std::min(capacity, full.size());
    EXPECT_EQ(buffer.substr(0, written), full.substr(0, written)) << capacity;
    EXPECT_EQ(buffer.find_first_not_of('#', written), std::string::npos) << capacity;
  }
  EXPECT_EQ(DescribeReport(*report, nullptr, 0), full.size());
}

}  // namespace
}  // namespace virelo::library
