// Checking definitions: each mistake a user makes, found where it stands;
// and the reader reads the same with an observer as without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "definition/RepParser.h"
#include "definition/observer.h"
#include "library/check.h"
#include "library/check_codes.h"
#include "library/describe.h"
#include "platform/random.h"
#include "runtime/RepDef.h"
#include "test_support.h"

namespace virelo::library {
namespace {

using nlohmann::json;

// One row pairs a definition text with the finding the checker must report for it. CheckTable
// writes the text to a temporary file, runs CheckDefinition on it, compares the number of
// findings, then looks up the expected one by line, column and code. In a row that expects two
// findings just one is pinned down; the other is only counted.
struct Mistake {
  const char* why;
  const char* definition;
  int findings;  // how many in all; 0 for a definition that checks clean
  // Both count from 1, and the column is that of the word at fault, not of its section. In "
  // CAMPO PRECIO ANCH 50", CAMPO starts at 3, PRECIO at 9 and ANCH at 16, so the first row says 2,
  // 16. Rows with 0 findings put zeros here, which are not read.
  int line, column;
  const char* severity;
  const char* code;
  // Left empty it accepts whatever message comes, since searching for an empty string succeeds at
  // position 0.
  const char* saying = "";     // a part of the finding's message
  // An empty string is found in any message, so here empty has to mean "do not look"; the test
  // checks for that before it searches.
  const char* notSaying = "";  // a part it must not have
};

// EveryFixture feeds these same texts to the observer test, so a new row is read there as well,
// both with and without an observer. The row's place in the table becomes its test name: a row put
// in the middle renumbers those below it. The texts are C strings, which is why names holding a
// NUL have a test of their own.
constexpr Mistake kMistakes[] = {
    {"misspelt field clause, suggested from the field's own clauses",
     "BANDA VENTA DETALLE ALTO 5\n  CAMPO PRECIO ANCH 50 ALTO 5\n", 1, 2, 16, "warning", "unknown-clause",
     "unknown clause 'ANCH' in field PRECIO; did you mean 'ANCHO'?"},
    {"misspelt header clause, its argument not reported again", "TITUL 'Ventas'\n", 1, 1, 1, "warning",
     "unknown-clause", "did you mean 'TITULO'?"},
    {"misspelt band clause", "BANDA VENTA DETALLE\n  FUENTA ARIAL 10\n  ALTO 5\n", 1, 2, 3, "warning",
     "unknown-clause", "did you mean 'FUENTE'?"},
    {"a clause of another section gets no suggestion from it", "BANDA VENTA DETALLE\n  MARGN 0 0\n  ALTO 5\n", 1, 2,
     3, "warning", "unknown-clause", "in band VENTA", "did you mean"},
    {"misspelt band type: a title band", "BANDA VENTA DETALE\n  ALTO 5\n", 1, 1, 13, "error", "unknown-band-type",
     "did you mean 'DETALLE'?"},
    {"a type word taken for the name: a title band", "BANDA DETALLE\n  ALTO 5\n", 1, 1, 7, "warning", "type-as-name"},
    {"BANDAS: the summary field lands in the detail band",
     "BANDA VENTA DETALLE\n  ALTO 5\n  CAMPO IMPORTE MARGEN 0 0 ANCHO 20 ALTO 5\nBANDAS R RESUMEN\n  ALTO 5\n"
     "  CAMPO TOTAL MARGEN 0 0 ANCHO 20 ALTO 5\n",
     1, 4, 1, "error", "misspelt-section", "did you mean 'BANDA'?"},
    {"colour after the styles stays black", "FUENTE ARIAL 11 NEGRITA COLOR AZUL\n", 2, 1, 31, "warning",
     "font-order", "'AZUL'"},
    {"a word for the number of columns", "COLUMNAS TRES\n", 1, 1, 10, "error", "bad-number", "1 column"},
    {"a paper the table does not have", "PAPEL A7\n", 1, 1, 7, "error", "unknown-word", "unknown paper 'A7'"},
    {"a unit the table does not have", "MEDIDA METROS\n", 1, 1, 8, "error", "unknown-word", "falls back to inches"},
    {"an exponent is no number", "BANDA VENTA DETALLE\n  ALTO 1e3\n", 1, 2, 8, "error", "bad-number", "'1E3'"},
    {"a number with two points stops the reading", "BANDA VENTA DETALLE\n  ALTO 1.2.3\n", 1, 2, 8, "error",
     "read-error", "the reading stops here"},
    {"an unclosed quote swallows the file", "TITULO 'Ventas\nBANDA VENTA DETALLE\n  ALTO 5\n", 1, 1, 8, "error",
     "unclosed-quote"},
    {"an unclosed comment swallows the file", "/* cabecera\nBANDA VENTA DETALLE ALTO 5\n", 1, 1, 1, "error",
     "unclosed-comment"},
    {"a group header no sub-detail names", "BANDA DEPTO ENCGRUPO\n  ALTO 5\nBANDA VENTA DETALLE\n  ALTO 5\n", 1, 1, 7,
     "error", "band-never-prints", "ENCABEZADO"},
    {"group bands named by their sub-detail print",
     "BANDA DEPTO ENCGRUPO ALTO 5\nBANDA SUBTOTAL PIEGRUPO ALTO 5\n"
     "BANDA LINEAS SUBDETALLE ALTO 5 ENCABEZADO DEPTO PIE SUBTOTAL\n",
     0, 0, 0, "", ""},
    {"PIE naming a band declared further down",
     "BANDA LINEAS SUBDETALLE ALTO 5 PIE SUBTOTAL\nBANDA SUBTOTAL PIEGRUPO ALTO 5\n", 2, 1, 36, "error",
     "band-link-unknown", "further down"},
    {"MASTER naming a band declared further down", "BANDA NOTA HIJA ALTO 5 MASTER VENTA\nBANDA VENTA DETALLE ALTO 5\n",
     2, 1, 31, "error", "band-link-unknown", "further down"},
    {"ENCABEZADO in a band that has no header link",
     "BANDA CABECERA ENCPAGINA ALTO 5\nBANDA VENTA DETALLE ALTO 5 ENCABEZADO CABECERA\n", 1, 2, 28, "warning",
     "link-ignored"},
    {"JUNTO and REPITE where they act check clean",
     "BANDA DEPTO DETALLE ALTO 5 JUNTO\nBANDA TITULOS ENCGRUPO ALTO 5 JUNTO REPITE\n"
     "BANDA VENTA SUBDETALLE ALTO 5 ENCABEZADO TITULOS JUNTO\n",
     0, 0, 0, "", ""},
    {"REPITE on a band a sub-detail names further down acts: it is a group header by then",
     "BANDA TITULOS ALTO 5 REPITE\nBANDA VENTA SUBDETALLE ALTO 5 ENCABEZADO TITULOS\n", 0, 0, 0, "", ""},
    {"REPITE on a detail band", "BANDA VENTA DETALLE ALTO 5 REPITE\n", 1, 1, 28, "warning", "band-clause-ignored",
     "REPITE does nothing in band VENTA (DETALLE): it repeats a group header"},
    {"REPITE on a group footer", "BANDA RAYA PIEGRUPO ALTO 5 REPITE\nBANDA VENTA SUBDETALLE ALTO 5 PIE RAYA\n", 1, 1,
     28, "warning", "band-clause-ignored", "(PIEGRUPO)"},
    {"JUNTO on a page footer", "BANDA PIE PIEPAGINA ALTO 5 JUNTO\n", 1, 1, 28, "warning", "band-clause-ignored",
     "page headers and footers"},
    {"JUNTO with ALPIE", "BANDA TOTAL RESUMEN ALPIE JUNTO ALTO 5\n", 1, 1, 27, "warning", "band-clause-ignored",
     "with ALPIE"},
    {"misspelt JUNTO", "BANDA VENTA DETALLE ALTO 5 JUNTOS\n", 1, 1, 28, "warning", "unknown-clause",
     "did you mean 'JUNTO'?"},
    {"only the first title band prints", "BANDA T1 TITULO ALTO 5\nBANDA T2 TITULO ALTO 5\n", 1, 2, 7, "error",
     "band-never-prints", "first TITULO"},
    {"a field beyond the printable width",
     "MEDIDA MILIMETROS\nPAPEL A4\nMARGEN 10 10 10 10\nBANDA VENTA DETALLE\n  ALTO 5\n"
     "  CAMPO IMPORTE MARGEN 180 0 ANCHO 30 ALTO 5\n",
     1, 6, 30, "warning", "field-outside-page", "cut off"},
    {"a field below its band", "MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 5\n  CAMPO IMPORTE MARGEN 0 3 ANCHO 30 ALTO 5\n",
     1, 4, 37, "warning", "field-outside-band"},
    {"a band taller than the page", "MEDIDA MILIMETROS\nPAPEL A5\nBANDA VENTA DETALLE\n  ALTO 300\n", 1, 4, 3, "error",
     "band-taller-than-page", "190.0 mm fit"},
    {"an EAN-13 too narrow to scan",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 20\n  CAMPO EAN BARRAS TIPO EAN13 MARGEN 0 0 ANCHO 20 ALTO 15\n",
     1, 4, 42, "warning", "barcode-too-narrow"},
    {"an EAN-13 wide enough scans",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 20\n  CAMPO EAN BARRAS TIPO EAN13 MARGEN 0 0 ANCHO 40 ALTO 15\n",
     0, 0, 0, "", ""},
    {"Code 128 at one pixel per character",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 20\n  CAMPO TICKET BARRAS TIPO CODIGO128 AUTOANCHO 1 ALTO 15\n",
     1, 4, 38, "warning", "barcode-too-narrow", "raise AUTOANCHO"},
    {"the 2-D types, their level and LEGIBLE check clean",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 30\n"
     "  CAMPO Q BARRAS TIPO QR CORRECCION H MARGEN 0 0 ANCHO 25 ALTO 25\n"
     "  CAMPO D BARRAS TIPO DATAMATRIX MARGEN 30 0 ANCHO 20 ALTO 20\n"
     "  CAMPO P BARRAS TIPO PDF417 MARGEN 55 0 ANCHO 60 ALTO 20\n"
     "  CAMPO G BARRAS TIPO GS1128 LEGIBLE AUTOANCHO 10 MARGEN 120 0 ALTO 20\n",
     0, 0, 0, "", ""},
    {"an error-correction level the table does not have",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE ALTO 30\n  CAMPO Q BARRAS TIPO QR CORRECCION K ANCHO 25 ALTO 25\n", 1, 3,
     37, "error", "unknown-word", "unknown error-correction level 'K' in field Q: the level stays as it was"},
    {"misspelt LEGIBLE",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE ALTO 20\n  CAMPO C BARRAS TIPO CODIGO128 LEGIBEL ANCHO 60 ALTO 15\n", 1, 3, 33, "warning", "unknown-clause", "did you mean 'LEGIBLE'?"},
    {"a barcode type the table does not have",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE ALTO 20\n  CAMPO EAN BARRAS TIPO EAN14 ANCHO 40 ALTO 15\n", 1, 3, 25,
     "error", "unknown-word", "did you mean 'EAN13'?"},
    {"a misspelt field kind: a text field", "MEDIDA MILIMETROS\nBANDA VENTA DETALLE ALTO 20\n  CAMPO EAN BARAS TIPO EAN13 ANCHO 40 ALTO 15\n",
     1, 3, 13, "error", "unknown-field-kind", "did you mean 'BARRAS'?"},
    {"a shape the table does not have",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE ALTO 5\n  CAMPO RAYA FIGURA TIPO LINEA ANCHO 30 ALTO 1\n", 1, 3, 26,
     "error", "unknown-word", "unknown shape 'LINEA'"},
    {"a pen style after the width",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE ALTO 5\n  CAMPO CAJA FIGURA TIPO RECTANGULO PLUMA 2 RAYAS ANCHO 30 ALTO 4\n",
     1, 3, 45, "warning", "pen-order"},
    {"VALOR with a word no system word prints the time",
     "MEDIDA MILIMETROS\nBANDA PIE PIEPAGINA\n  ALTO 5\n  CAMPO PAGINAS SISTEMA VALOR FECHAS ANCHO 30 ALTO 5\n", 1, 4, 31,
     "error", "unknown-system-word", "in front of the time; did you mean 'FECHA'?"},
    {"a text in front of a system word is no mistake",
     "MEDIDA MILIMETROS\nBANDA PIE PIEPAGINA\n  ALTO 5\n  CAMPO PAGINA SISTEMA VALOR 'Página ' VALOR NUMPAG ANCHO 30 ALTO 5\n",
     0, 0, 0, "", ""},
    {"FORMATO on a constant: nothing formats it",
     "MEDIDA MILIMETROS\nBANDA PIE PIEPAGINA\n  ALTO 5\n  CAMPO NOTA CONSTANTE VALOR 'Total' FORMATO '#,##0.00' ANCHO 30 ALTO 5\n",
     1, 4, 38, "warning", "format-fixed", "handed to the host"},
    {"a second FORMATO never reaches the host",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 5\n  CAMPO IMPORTE FORMATO '#0.00' FORMATO '0' ANCHO 30 ALTO 5\n",
     1, 4, 33, "warning", "format-repeated"},
    {"an unquoted format starts a comment",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5 FORMATO #,##0.00\n", 1, 4, 41,
     "error", "comment-as-value", "quote the value"},
    {"an alignment the table does not have",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5 JUSTIFICACION CENTER\n", 1, 4,
     47, "warning", "unknown-word", "falls back to left"},
    {"a field name used twice", "MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\n"
     "  CAMPO IMPORTE ANCHO 30 ALTO 5\n",
     1, 5, 9, "error", "name-in-use", "dropped"},
    {"ALTO without its number", "BANDA VENTA DETALLE\n  ALTO\nBANDA TOTAL RESUMEN\n  ALTO 5\n", 1, 2, 3, "warning",
     "missing-number"},
    {"an unknown colour after FUENTE, suggested from the colours", "FUENTE ARIAL 10 AZULL\n", 1, 1, 17, "warning",
     "unknown-word", "did you mean 'AZUL'?"},
    {"a number no clause takes", "MARGEN 10 10 10 10 10\n", 1, 1, 20, "warning", "stray-number", "after MARGEN"},
    {"computed fields of every operation and reset check clean",
     "MEDIDA MILIMETROS DECIMAL '.'\nBANDA L DETALLE ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\n"
     "BANDA G ENCGRUPO ALTO 5\n  CAMPO N CALCULO ULTIMO L.IMPORTE ANCHO 30 ALTO 5\n"
     "BANDA P PIEGRUPO ALTO 5\n  CAMPO S CALCULO PROMEDIO V.PRECIO REINICIA GRUPO ANCHO 30 ALTO 5\n"
     "BANDA V SUBDETALLE ENCABEZADO G PIE P ALTO 5\n  CAMPO PRECIO ANCHO 30 ALTO 5\n"
     "BANDA R RESUMEN ALTO 10\n  CAMPO T CALCULO SUMA V.PRECIO REINICIA INFORME FORMATO '#,##0.00' ANCHO 30 ALTO 5\n"
     "  CAMPO C CALCULO CUENTA L ANCHO 30 ALTO 5 MARGEN 40 0\n  CAMPO M CALCULO MAXIMO L.IMPORTE ANCHO 30 ALTO 5 MARGEN 0 5\n"
     "BANDA PIE PIEPAGINA ALTO 5\n  CAMPO X CALCULO MINIMO L.IMPORTE REINICIA PAGINA ANCHO 30 ALTO 5\n",
     0, 0, 0, "", ""},
    {"a computed field reading a band the report lacks",
     "MEDIDA MILIMETROS\nBANDA L DETALLE ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\nBANDA R RESUMEN ALTO 5\n"
     "  CAMPO T CALCULO SUMA VENTA.IMPORTE ANCHO 30 ALTO 5\n",
     1, 5, 19, "error", "computed-source",
     "no band VENTA"},
    {"a computed field reading a band without records",
     "MEDIDA MILIMETROS\nBANDA L DETALLE ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\nBANDA R RESUMEN ALTO 5\n"
     "  CAMPO T CALCULO SUMA R.T ANCHO 30 ALTO 5\n",
     1, 5, 19, "error", "computed-source",
     "only detail and sub-detail bands have records"},
    {"a sum of a band without its item",
     "MEDIDA MILIMETROS\nBANDA L DETALLE ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\nBANDA R RESUMEN ALTO 5\n"
     "  CAMPO T CALCULO SUMA L ANCHO 30 ALTO 5\n",
     1, 5, 19, "error", "computed-source", "only CUENTA counts"},
    {"a computed field reading an item its band lacks",
     "MEDIDA MILIMETROS\nBANDA L DETALLE ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\nBANDA R RESUMEN ALTO 5\n"
     "  CAMPO T CALCULO SUMA L.PRECIO ANCHO 30 ALTO 5\n",
     1, 5, 19, "error", "computed-source", "has no item PRECIO"},
    {"an operation the table does not have",
     "MEDIDA MILIMETROS\nBANDA L DETALLE ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\nBANDA R RESUMEN ALTO 5\n"
     "  CAMPO T CALCULO SUMAR L.IMPORTE ANCHO 30 ALTO 5\n",
     1, 5, 19, "error", "unknown-word",
     "CALCULO falls back to SUMA; did you mean 'SUMA'?"},
    {"a reset the table does not have",
     "MEDIDA MILIMETROS\nBANDA L DETALLE ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\nBANDA R RESUMEN ALTO 5\n"
     "  CAMPO T CALCULO SUMA L.IMPORTE REINICIA PAGINAS ANCHO 30 ALTO 5\n",
     1, 5, 43, "error", "unknown-word",
     "did you mean 'PAGINA'?"},
    {"REINICIA GRUPO outside any group never resets",
     "MEDIDA MILIMETROS\nBANDA L DETALLE ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\nBANDA R RESUMEN ALTO 5\n"
     "  CAMPO T CALCULO SUMA L.IMPORTE REINICIA GRUPO ANCHO 30 ALTO 5\n",
     1, 5, 34, "warning", "reset-never"},
    {"REINICIA on a plain field",
     "MEDIDA MILIMETROS\nBANDA L DETALLE ALTO 5\n  CAMPO IMPORTE ANCHO 30 ALTO 5\nBANDA R RESUMEN ALTO 5\n"
     "  CAMPO T REINICIA PAGINA ANCHO 30 ALTO 5\n",
     1, 5, 11, "warning",
     "reset-not-computed"},
    {"a decimal separator that is neither comma nor point", "DECIMAL ';'\n", 1, 1, 9, "error", "unknown-word",
     "DECIMAL takes ',' or '.'"},
    {"a decimal comma: the point is '.', and what the clause read", "BANDA VENTA DETALLE\n  ALTO 4,5\n", 1, 2, 8,
     "error", "decimal-comma", "'4,5' after ALTO in band VENTA reads as 4: the decimal point is '.', so write 4.5"},
    {"a decimal comma in one of MARGEN's numbers", "MARGEN 10 12,5 10 10\n", 1, 1, 11, "error", "decimal-comma",
     "reads as 12"},
    {"a comma between words is no decimal comma", "BANDA VENTA DETALLE ALTO 5 , JUNTO\n", 1, 1, 28, "warning",
     "unknown-clause", "','", "decimal"},
    {"punctuation in a word is not counted for the suggestion",
     "MEDIDA MILIMETROS\nBANDA VENTA DETALLE ALTO 20\n  CAMPO EAN BARRAS TIPO EAN-13 ANCHO 40 ALTO 15\n", 1, 3, 25,
     "error", "unknown-word", "unknown barcode type 'EAN-13' in field EAN: it stays Code 39; did you mean 'EAN13'?"},
    {"a clause written with a hyphen", "BANDA VENTA DETALLE ALTO 5\n  CAMPO C BARRAS TIPO QR AUTO-ANCHO 3 ALTO 5\n", 1, 2, 26,
     "warning", "unknown-clause", "'AUTO-ANCHO' in field C; did you mean 'AUTOANCHO'?"},
    {"the arguments of an unknown word stay quiet, a slip of a clause among them is shown",
     "BANDA VENTA DETALLE ALTO 5 QQQQ ZZZZ 7 JUNTOS\n", 2, 1, 40, "warning", "unknown-clause",
     "'JUNTOS' in band VENTA; did you mean 'JUNTO'?"},
    {"a roll (length 0) has room for bands of any reasonable height",
     "MEDIDA MILIMETROS\nPAPEL 80 0\nMARGEN 3 3 3 3\nBANDA VENTA DETALLE ALTO 400\n"
     "  CAMPO ARTICULO ANCHO 70 ALTO 5\n",
     0, 0, 0, "", ""},
    {"a roll whose side margins leave no room", "MEDIDA MILIMETROS\nPAPEL 80 0\nMARGEN 40 0 40 0\n", 1, 3, 1, "error",
     "no-room", "(80.0 mm roll)"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Mistake. With it a failing row shows its reason in words; without it the parameter would be
// printed as raw bytes.
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.why; }

// Holds no state of its own; it only hands one row to the test through GetParam.
class CheckTable : public ::testing::TestWithParam<Mistake> {};

// The count is compared first, so a mistake that starts to cause a second, follow-on finding fails
// here even when the expected one is still present. Only then is the expected finding looked up
// and its severity, message and explanation compared.
TEST_P(CheckTable, FindsTheMistakeWhereItStands) {
  const Mistake& m = GetParam();
  const std::string path = test::TempFile("check.rep", m.definition);
  // Has to exist before CheckDefinition runs, since it can only collect message boxes shown while
  // it is alive.
  test::MessageCapture messages;
  const json result = json::parse(CheckDefinition(path.c_str()));
  EXPECT_TRUE(messages.Messages().empty()) << "a check shows no message box";
  const json& findings = result["findings"];
  // An assertion that ends the test: with the wrong number of findings the later comparisons would
  // add only noise. The cast keeps the comparison between two signed numbers.
  ASSERT_EQ(static_cast<int>(findings.size()), m.findings) << findings.dump(2);
  // A clean row has nothing to look up, and its severity and code are empty strings that would
  // match no finding.
  if (m.findings == 0) return;
  // Points into result, which is const and lives to the end of the test, so the pointer stays
  // valid after the loop.
  const json* hit = nullptr;
  for (const json& f : findings) {
    // Line, column and code must all agree, because one text can give two findings, such as an
    // unknown link and the band that then never prints. The loop does not stop at a hit, so the
    // last match would be taken.
    if (f["line"] == m.line && f["column"] == m.column && f["code"] == m.code) hit = &f;
  }
  // Must end the test on failure, since the lines below dereference hit.
  ASSERT_NE(hit, nullptr) << "no " << m.code << " at " << m.line << ":" << m.column << " in " << findings.dump(2);
  EXPECT_EQ((*hit)["severity"], m.severity);
  const std::string message = (*hit)["message"];
  EXPECT_NE(message.find(m.saying), std::string::npos) << message;
  if (*m.notSaying) {
    EXPECT_EQ(message.find(m.notSaying), std::string::npos) << message;
  }
  // Looked at for the expected finding only; the text itself is not compared, just that there is
  // some.
  EXPECT_FALSE((*hit)["explanation"].get<std::string>().empty());
}

INSTANTIATE_TEST_SUITE_P(Mistakes, CheckTable, ::testing::ValuesIn(kMistakes),
                         [](const ::testing::TestParamInfo<Mistake>& info) {
                           // Test names may hold only letters, digits and underscores, and the
                           // sentences in why have spaces and punctuation. The index gives a valid
                           // and unique name, and PrintTo supplies the sentence.
                           return "row" + std::to_string(info.index);
                         });

// Two tokens too long for the reader, one quoted and one bare, must give one finding each, and the
// message must name the length kept: 253 for the quoted title, 255 for the bare band name.
TEST(Check, ATokenLongerThanTheReaderKeepsIsCut) {
  // The name is 256 letters, just one more than the 255 its message has to mention, so it tests
  // the edge; the 300 letters of the title are well past theirs. The title's finding is expected
  // at column 8, where the opening quote stands after "TITULO ".
  const std::string path = test::TempFile(
      "long.rep", "TITULO '" + std::string(300, 'x') + "'\nBANDA " + std::string(256, 'B') + " DETALLE ALTO 1\n");
  // Copied by value on purpose: the parsed document is a temporary that is gone after this
  // statement, and a reference into it would dangle.
  const json findings = json::parse(CheckDefinition(path.c_str()))["findings"];
  ASSERT_EQ(findings.size(), 2u) << findings.dump(2);
  EXPECT_EQ(findings[0]["code"], "text-cut");
  EXPECT_EQ(findings[0]["column"], 8);
  EXPECT_NE(findings[0]["message"].get<std::string>().find("253"), std::string::npos);
  EXPECT_EQ(findings[1]["line"], 2);
  EXPECT_NE(findings[1]["message"].get<std::string>().find("255"), std::string::npos);
}

// A NUL cannot be written in the table's C strings: its own case. Each name
// is flagged where it stands, and every message shows it escaped.
TEST(Check, NamesHoldingNulBytesAreFlaggedAndShownEscaped) {
  using namespace std::string_literals;
  // The s suffix takes the length from the literal, so the text goes on past the NUL bytes; built
  // from a plain C string it would end after "BANDA V". A \0 escape also takes in octal digits
  // that follow it, so the letter after it should not become a digit from 0 to 7.
  const std::string text = "BANDA V\0X DETALLE ALTO 5\n  CAMPO A\0B ANCHO 5 ALTO 9\n"s;
  const std::string path = test::TempFile("names.rep", text);  // nul.rep is the NUL device on Windows
  const json result = json::parse(CheckDefinition(path.c_str()));
  // Gathers position and code in the order reported, so one comparison at the end proves that the
  // expected findings came, in that order, and that no others did.
  std::vector<std::tuple<int, int, std::string>> found;
  for (const json& f : result["findings"]) {
    const std::string message = f["message"];
    EXPECT_EQ(message.find('\0'), std::string::npos) << "a raw NUL in: " << f.dump();
    found.emplace_back(f["line"], f["column"], f["code"]);
    if (f["code"] == "name-nul") {
      EXPECT_EQ(f["severity"], "error");
      EXPECT_NE(message.find(f["line"] == 1 ? "band name 'V\\x00X'" : "field name 'A\\x00B'"), std::string::npos)
          << message;
    }
    // The field is 9 high in a band of 5, a mistake put in so that a message that is not about the
    // names also has to show both of them, escaped in the same way.
    if (f["code"] == "field-outside-band") {
      EXPECT_NE(message.find("field A\\x00B reaches 9.0"), std::string::npos) << message;
      EXPECT_NE(message.find("down band V\\x00X"), std::string::npos) << message;
    }
  }
  // The NUL counts as one column. In "  CAMPO A\0B ANCHO 5 ALTO 9" the name takes 9 to 11, ANCHO
  // starts at 13, its 5 is at 19 and ALTO is at 21, where the height is flagged.
  const std::vector<std::tuple<int, int, std::string>> want = {
      {1, 7, "name-nul"}, {2, 9, "name-nul"}, {2, 21, "field-outside-band"}};
  EXPECT_EQ(found, want) << result["findings"].dump(2);
  // The description keeps the names whole, for tools that read the JSON.
  ASSERT_EQ(result["bands"].size(), 1u);
  EXPECT_EQ(result["bands"][0]["name"], "V\0X"s);
}

// A path that cannot be opened must still give JSON that parses, with the failure as its single
// finding, so a caller needs no second way to learn of errors. The directory is missing too, which
// keeps a stray file from making the test pass or fail by chance.
TEST(Check, AMissingFileIsAFindingNotAFailure) {
  const json result = json::parse(CheckDefinition("/nonexistent/dir/none.rep"));
  ASSERT_EQ(result["findings"].size(), 1u);
  EXPECT_EQ(result["findings"][0]["code"], "unreadable");
  EXPECT_EQ(result["findings"][0]["severity"], "error");
}

// DEPTO is a group header that no sub-detail names, so it must be described as not printing, while
// the detail band prints. ARTICULO has no VALOR and must be marked as printing its name; FIJO has
// one and must not be.
TEST(Check, DescribesWhichBandsPrintAndWhichFieldsPrintTheirName) {
  const std::string path = test::TempFile(
      "shape.rep",
      "BANDA DEPTO ENCGRUPO ALTO 1\nBANDA VENTA DETALLE ALTO 1\n"
      "  CAMPO ARTICULO ANCHO 1 ALTO 1\n  CAMPO FIJO VALOR 'x' ANCHO 1 ALTO 1\n"
      "  CAMPO EAN BARRAS TIPO EAN13 ANCHO 2 ALTO 1\n");
  const json bands = json::parse(CheckDefinition(path.c_str()))["bands"];
  ASSERT_EQ(bands.size(), 2u);
  // Returns a copy, so the result can be used after the call. ADD_FAILURE records a missing band
  // without a return statement, which the ASSERT macros would need and which a function returning
  // a value does not allow. The empty object then makes the caller's get<bool> throw, which also
  // fails the test.
  const auto band = [&](const char* name) {
    for (const json& b : bands) {
      if (b["name"] == name) return b;
    }
    ADD_FAILURE() << "no band " << name;
    return json::object();
  };
  EXPECT_FALSE(band("DEPTO")["prints"].get<bool>());
  EXPECT_TRUE(band("VENTA")["prints"].get<bool>());
  const json items = band("VENTA")["items"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0]["printsName"].get<bool>());
  EXPECT_FALSE(items[1]["printsName"].get<bool>());
  EXPECT_EQ(items[2]["barType"], "EAN13");
  // Items carry the place of the field's name, not of the word CAMPO: EAN is on the fifth line of
  // the text, after two spaces and "CAMPO ", so at column 9.
  EXPECT_EQ(items[2]["line"], 5);
  EXPECT_EQ(items[2]["column"], 9);
}

// A type word the reader takes comes back from the checker as that word, and
// the description names every type apart: the reader, the checker and the
// engine agree on each band and barcode type.
TEST(Check, TypeWordsComeBackAsTheWordsThatMadeThem) {
  // The words come from the reader's own tables, so a word added there is tested without a change
  // here. Both lists must hold something, or the loops below would pass without comparing
  // anything.
  const auto bandWords = definition::TableWords(definition::WordTable::BandType);
  const auto barWords = definition::TableWords(definition::WordTable::BarType);
  ASSERT_FALSE(bandWords.empty());
  ASSERT_FALSE(barWords.empty());
  std::string text;
  for (std::size_t i = 0; i < bandWords.size(); ++i) {
    // Numbered names, T0, T1 and so on, keep the bands apart: a name used twice would not survive
    // the reading as written, and the lookups below go by name.
    text += "BANDA T" + std::to_string(i) + " " + std::string(bandWords[i]) + " ALTO 5\n";
  }
  // Comes after the other bands so that the barcode fields that follow belong to it, in the order
  // of barWords; the item at index i is then the field made from word i.
  text += "BANDA CODIGOS DETALLE ALTO 5\n";
  for (std::size_t i = 0; i < barWords.size(); ++i) {
    text += "  CAMPO K" + std::to_string(i) + " BARRAS TIPO " + std::string(barWords[i]) + "\n";
  }
  const std::string path = test::TempFile("types.rep", text);
  const json checked = json::parse(CheckDefinition(path.c_str()))["bands"];
  // The same text goes a second way, through a report and DescribeReport instead of the checker.
  // The checker must answer with the word itself; the description may use another name, which must
  // only be known and unlike the others.
  const auto report = test::ReportFrom(text);
  const json described = json::parse(DescribeReport(*report))["bands"];
  const auto named = [](const json& bands, const std::string& name) {
    for (const json& b : bands) {
      if (b["name"] == name) return b;
    }
    ADD_FAILURE() << "no band " << name;
    return json::object();
  };

  // A set drops repeats, so its size equals the number of words only if no two words were
  // described by the same name.
  std::set<std::string> names;
  for (std::size_t i = 0; i < bandWords.size(); ++i) {
    SCOPED_TRACE(bandWords[i]);
    const std::string band = "T" + std::to_string(i);
    EXPECT_EQ(named(checked, band)["type"], bandWords[i]);
    const std::string name = named(described, band)["type"];
    EXPECT_NE(name, "?");
    names.insert(name);
  }
  EXPECT_EQ(names.size(), bandWords.size()) << "two band words make one type";

  const json checkedItems = named(checked, "CODIGOS")["items"];
  const json describedItems = named(described, "CODIGOS")["items"];
  // Both counts have to be right before the loop indexes the arrays; reading a const JSON array
  // past its end is undefined.
  ASSERT_EQ(checkedItems.size(), barWords.size());
  ASSERT_EQ(describedItems.size(), barWords.size());
  // The set is used again for the barcode types, and band names left in it would spoil the count.
  names.clear();
  for (std::size_t i = 0; i < barWords.size(); ++i) {
    SCOPED_TRACE(barWords[i]);
    EXPECT_EQ(checkedItems[i]["barType"], barWords[i]);
    const std::string name = describedItems[i]["barType"];
    EXPECT_NE(name, "?");
    names.insert(name);
  }
  EXPECT_EQ(names.size(), barWords.size()) << "two barcode words make one type";
}

// The restricted Damerau-Levenshtein distance, measured in full.
std::size_t ReferenceDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j letters of b, so the
  // answer ends up in the last cell. The extra row and column stand for the empty prefix.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Reaching the empty string from i letters takes i deletions; the next line does the same for
  // insertions.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two neighbours swapped cost one edit instead of two: for SUAM and SUMA the last cell takes
      // d[2][2] + 1 = 1. Building on the cell from before the pair means the pair is not edited
      // again, which is the restricted form: CA to ABC costs 3, not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Drops punctuation before measuring, so EAN-13 becomes EAN13 and lies at distance 0 from the
// table's word. The cast is needed because isalnum is undefined for a negative char, which a byte
// above 127 can be.
std::string Letters(std::string_view word) {
  std::string out;
  for (char c : word) {
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The first nearest word, every word measured: what the quick search must answer.
std::string ReferenceNearest(const std::string& word, const std::vector<std::string_view>& words) {
  const std::string bare = Letters(word);
  // Counted on the bare letters: four or fewer allow one edit, five or more allow two. ANCH has
  // four, and ANCHO is one insertion away, so it is still suggested.
  const std::size_t limit = bare.size() >= 5 ? 2 : 1;
  std::string best;
  // One above the limit, so a word exactly at the limit can still become the first best.
  std::size_t bestDistance = limit + 1;
  for (std::string_view w : words) {
    // Compares the words as written, not their letters: a word is not suggested for itself, but
    // EAN13 is still offered for EAN-13.
    if (w == word) continue;
    const std::size_t d = ReferenceDistance(bare, Letters(w));
    // The second test refuses a word when the edits would replace all that was typed: K is one
    // edit from H, but K has only one letter, so nothing of it would be left. Distance 0 passes
    // regardless of length.
    if (d > limit || (d > 0 && d >= bare.size())) continue;
    // Strictly less, so of two words equally near the earlier one in the table stays. The quick
    // search has to settle ties the same way.
    if (d < bestDistance) best = w, bestDistance = d;
  }
  return best;
}

// Slips of every table's words (letters changed, dropped, doubled, swapped,
// punctuation put in) and random words: the search skips words by length and
// letters, and stops early, and must still answer what measuring all would.
TEST(Check, SuggestionsAreTheNearestWordsMeasuredInFull) {
  std::vector<std::vector<std::string_view>> tables;
  for (auto section : {definition::Section::Header, definition::Section::Band, definition::Section::TextField,
                       definition::Section::GraphicField}) {
    tables.push_back(definition::SectionWords(section));
  }
  // Walks the enumeration by number from 0 up to DecimalSeparator, so a table numbered after that
  // one would not be tried until the bound is moved.
  for (int t = 0; t <= static_cast<int>(definition::WordTable::DecimalSeparator); ++t) {
    tables.push_back(definition::TableWords(static_cast<definition::WordTable>(t)));
  }
  // A fixed seed makes the same slips on each run, so a failure can be repeated; SCOPED_TRACE
  // names the word it failed on.
  platform::RandSeed(25);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";
  // The result is used as an index, so n must not be 0. The callers see to that: an empty table
  // goes to the random branch, and the edit loop stops once the word is empty.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(platform::Random(static_cast<int>(n))); };
  int compared = 0, suggested = 0;
  for (const auto& words : tables) {
    // Built once per table and used for all 400 rounds; below, the search is asked both through
    // this list and through the plain words, and the two must agree with the reference.
    const check::WordList list(words);
    for (int round = 0; round < 400; ++round) {
      std::string word;
      // Every fourth round uses a random word of 1 to 12 characters, mostly to test that nothing
      // is suggested. An empty table has no word to damage, so it always comes here.
      if (round % 4 == 3 || words.empty()) {
        for (std::size_t n = 1 + pick(12); n > 0; --n) word += alphabet[pick(alphabet.size())];
      } else {
        word = std::string(words[pick(words.size())]);
        // One to three edits, so some slips land past the limit of two and must get no suggestion.
        // Deleting can empty a short word, which ends the edits early.
        for (std::size_t edits = 1 + pick(3); edits > 0 && !word.empty(); --edits) {
          const std::size_t at = pick(word.size());
          switch (pick(4)) {
            case 0: word[at] = alphabet[pick(alphabet.size())]; break;
            case 1: word.erase(at, 1); break;
            case 2: word.insert(at, 1, alphabet[pick(alphabet.size())]); break;
            default:
              // At the last letter there is no neighbour and nothing changes, so a slip may still
              // equal its table word. Both searches must then pass over that word and answer with
              // another one or none.
              if (at + 1 < word.size()) std::swap(word[at], word[at + 1]);
          }
        }
      }
      SCOPED_TRACE(word);
      const std::string want = ReferenceNearest(word, words);
      EXPECT_EQ(std::string(check::Nearest(word, list).word), want);
      EXPECT_EQ(std::string(check::Nearest(word, words).word), want);
      ++compared;
      if (!want.empty()) ++suggested;
    }
  }
  // Comparing two empty answers proves little, so more than a quarter of the rounds must have had
  // a real suggestion.
  EXPECT_GT(suggested, compared / 4) << "too few slips near enough to suggest: the case proves little";
}

// Hears everything, so every observer call site runs.
class Recorder : public definition::ReadObserver {
 public:
  // One count shared by the hooks below. The test asks only that it is above 0 for a text, not
  // which hook was called.
  int calls = 0;
  void BandStarted(const engine::TQRCustomBand&, definition::ReadPosition) override { ++calls; }
  void FieldStarted(std::string_view, definition::Section, definition::ReadPosition) override { ++calls; }
  void ClauseRead(definition::Section, std::string_view, definition::ReadPosition) override { ++calls; }
  void UnknownClause(definition::Section, std::string_view, definition::ReadPosition) override { ++calls; }
  void UnknownWord(definition::WordTable, std::string_view, definition::ReadPosition) override { ++calls; }
  void NumberNotRead(std::string_view, definition::ReadPosition) override { ++calls; }
  void CommentAsValue(std::string_view, definition::ReadPosition) override { ++calls; }
  void UnclosedQuote(definition::ReadPosition) override { ++calls; }
  void TokenCut(std::size_t, definition::ReadPosition) override { ++calls; }
  void UnclosedComment(definition::ReadPosition) override { ++calls; }
  void BandNotFound(std::string_view, std::string_view, definition::ReadPosition) override { ++calls; }
  void LinkIgnored(std::string_view, definition::ReadPosition) override { ++calls; }
  void NameInUse(bool, std::string_view, definition::ReadPosition) override { ++calls; }
};

// What a host can see of one reading: the report, the messages and the error.
struct Reading {
  std::string description;
  std::vector<std::string> messages;
  // Stays empty when the reading ended without an exception.
  std::string error;
};

// Reads the text from scratch with its own report and reader, so two calls share nothing but the
// random generator, which is seeded anew. The observer may be null; otherwise it must outlive the
// call.
Reading Read(const std::string& text, definition::ReadObserver* observer) {
  Reading reading;
  test::MessageCapture messages;
  platform::RandSeed(7);  // a band renamed for a name in use gets the same name both times
  runtime::TQRep report;
  definition::LectorDefinicion reader(text, "fixture.rep");
  // Set before the reading starts, or the first calls would be missed.
  reader.observer = observer;
  try {
    // A reading that throws is a result like any other: the text of the error is kept, and
    // whatever the report holds by then is still described, so both readings are also compared on
    // broken definitions.
    definition::CargueDefinicion(report, reader);
  } catch (const std::exception& e) {
    reading.error = e.what();
  }
  reading.description = DescribeReport(report);
  // Taken while the capture is still alive; it ends with this function.
  reading.messages = messages.Messages();
  return reading;
}

// Gives pairs of a name for the trace and a definition text: the rows of the table, two written
// out here, and the .rep files found under examples and tests.
std::vector<std::pair<std::string, std::string>> EveryFixture() {
  std::vector<std::pair<std::string, std::string>> fixtures;
  for (const Mistake& m : kMistakes) fixtures.emplace_back(m.why, m.definition);
  // Two duplicate bands and a refused field: messages the observer must not change.
  fixtures.emplace_back("names in use", "BANDA A DETALLE ALTO 1\nBANDA A TITULO\nCAMPO A ALTO 2\nCAMPO A\n");
  fixtures.emplace_back("long tokens", "TITULO '" + std::string(300, 'x') + "'\nBANDA " + std::string(256, 'B') + "\n");
  // Goes two levels up from the fixtures directory to reach the root, so it depends on where that
  // directory lies and on its path having no trailing slash.
  const std::filesystem::path root = std::filesystem::path(VIRELO_FIXTURES).parent_path().parent_path();
  for (const char* dir : {"examples", "tests"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / dir)) {
      if (entry.path().extension() != ".rep") continue;
      // Binary mode hands the reader the bytes as stored; text mode on Windows would change line
      // endings before the reader saw them.
      std::ifstream in(entry.path(), std::ios::binary);
      fixtures.emplace_back(entry.path().string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  return fixtures;
}

// Each text is read twice, first without and then with an observer, and what a host could see must
// be the same: description, messages in order, and error.
TEST(Check, TheReaderReadsTheSameWithAnObserver) {
  const auto fixtures = EveryFixture();
  // Two more texts than the table are always there, so passing 5 extra takes at least four .rep
  // files. Without this a wrong root with empty directories would leave the real definitions
  // untested unnoticed.
  ASSERT_GT(fixtures.size(), std::size(kMistakes) + 5) << "the repository's .rep files were not found";
  for (const auto& [name, text] : fixtures) {
    SCOPED_TRACE(name);
    // New for each text, so the count checked at the end belongs to this text alone.
    Recorder recorder;
    const Reading plain = Read(text, nullptr);
    const Reading observed = Read(text, &recorder);
    EXPECT_EQ(observed.description, plain.description);
    EXPECT_EQ(observed.messages, plain.messages);
    EXPECT_EQ(observed.error, plain.error);
    EXPECT_GT(recorder.calls, 0) << "the observer heard nothing";
  }
}

}  // namespace
}  // namespace virelo::library
