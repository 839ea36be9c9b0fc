// The value readers shared by every section of the definition language.
//
// Each row's input starts with the token that is current when the reader is
// called (the clause's keyword for readers that read first), as in a section loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "definition/RepParser.h"
#include "platform/errors.h"
#include "test_support.h"

namespace virelo::definition {
namespace {

using namespace virelo::platform;

// The token the reader holds once the input is used up: a string of one 0x1A character.
const std::string kEnd(1, '\x1a');

struct Primed {
  // Reads the first token at once, so each reader under test starts as it would in a section loop.
  // The text member must stay declared before the reader, because members are initialised in
  // declaration order and the reader is built from it.
  explicit Primed(const std::string& input) : text(input), r(text) { SigPalabra(r); }
  std::string text;
  LectorDefinicion r;
};

// LeaTexto moves to the next token, returns it whatever it is, and moves on once more. Checking
// the current token afterwards proves that exactly one value was taken.
TEST(Readers, LeaTexto) {
  struct Case {
    const char* reason;
    std::string input;
    std::string value, current;
  };
  // The literal is split after \xED because a hex escape takes in all the hex digits that follow
  // it, and the letter a is one.
  const std::vector<Case> cases = {
      {"a quoted text keeps its case and spaces", "TITULO 'Ventas del d\xED" "a' X", "Ventas del d\xED" "a", "X"},
      {"a word is upper-cased", "TITULO ventas X", "VENTAS", "X"},
      {"a number or keyword is text too", "TITULO BANDA X", "BANDA", "X"},
      {"a comment in place of the value gives its marker", "TITULO -- nota\nX", "--", "X"},
      {"at the last token the value is the end-mark token", "TITULO", kEnd, kEnd},
      {"the empty quoted string", "TITULO '' X", "", "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Primed p(c.input);
    EXPECT_EQ(LeaTexto(p.r), c.value);
    EXPECT_EQ(p.r.token, c.current);
  }
}

// LeaEntero moves to the next token and looks at it. A number is converted and consumed; anything
// else returns the default and stays current, so that a section loop can read it as the next
// clause.
TEST(Readers, LeaEntero) {
  struct Case {
    const char* reason;
    std::string input;
    std::int32_t value;
    std::string current;
  };
  const std::vector<Case> cases = {
      {"a number is taken, the next token stays", "COLUMNAS 2 3", 2, "3"},
      {"no number: the default, the token stays", "COLUMNAS ALTO", 7, "ALTO"},
      {"at the end of input: the default", "COLUMNAS", 7, kEnd},
      {"leading zeros", "COLUMNAS 007 X", 7, "X"},
      {"the largest value", "COLUMNAS 2147483647", 2147483647, kEnd},
      {"a quoted number is a number", "COLUMNAS '12' X", 12, "X"},
      {"a sign is a token of its own", "COLUMNAS -5", 7, "-"},
      {"a comment takes the place of the value", "COLUMNAS REM 5\n6", 7, "REM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Primed p(c.input);
    // The default 7 is also the value of the row with leading zeros; there the current token X,
    // not 007, shows that the number was really read.
    EXPECT_EQ(LeaEntero(p.r, 7), c.value);
    EXPECT_EQ(p.r.token, c.current);
  }
}

// LeaReal follows the same pattern as LeaEntero but has no default to pass: a token that is no
// number gives 0 and stays current. A full stop alone also gives 0 but is consumed, so only the
// current token tells the two apart.
TEST(Readers, LeaReal) {
  struct Case {
    const char* reason;
    std::string input;
    double value;
    std::string current;
  };
  const std::vector<Case> cases = {
      {"a decimal number", "ALTO 12.5 X", 12.5, "X"},
      {"a full stop alone is 0 and is consumed", "ALTO . X", 0.0, "X"},
      {"leading full stop", "ALTO .5", 0.5, kEnd},
      {"trailing full stop", "ALTO 5. X", 5.0, "X"},
      {"a word is no number: 0, the word stays", "ALTO ALTO", 0.0, "ALTO"},
      {"at the end of input", "ALTO", 0.0, kEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Primed p(c.input);
    EXPECT_DOUBLE_EQ(LeaReal(p.r), c.value);
    EXPECT_EQ(p.r.token, c.current);
  }
}

// A number token that does not convert ends the reading with the platform's message.
TEST(Readers, ConversionErrors) {
  struct Case {
    const char* reason;
    std::string input;
    std::function<void(LectorDefinicion&)> read;
    std::string message;
  };
  // Target for the margin row, whose lambda captures it by reference, so it has to outlive the
  // table. Its contents are not checked.
  Margins m{};
  const std::vector<Case> cases = {
      {"a full stop in an integer", "X 2.5", [](auto& r) { LeaEntero(r, 1); }, "'2.5' is not a valid integer value"},
      {"the empty quoted string passes as a number", "X ''", [](auto& r) { LeaEntero(r, 1); },
       "'' is not a valid integer value"},
      {"a full stop alone is no integer", "X .", [](auto& r) { LeaEntero(r, 1); }, "'.' is not a valid integer value"},
      {"one past the largest integer", "X 2147483648", [](auto& r) { LeaEntero(r, 1); },
       "'2147483648' is not a valid integer value"},
      {"two full stops in a real", "X 1.2.3", [](auto& r) { LeaReal(r); }, "'1.2.3' is not a valid floating point value"},
      {"the empty quoted string as a real", "X \"\"", [](auto& r) { LeaReal(r); },
       "'' is not a valid floating point value"},
      {"a font size", "FUENTE ARIAL 2.5", [](auto& r) { LeaFuente(r); }, "'2.5' is not a valid integer value"},
      {"a later margin", "MARGEN 10 1.2.3", [&m](auto& r) { LeaMargenes(r, m); },
       "'1.2.3' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Primed p(c.input);
    try {
      c.read(p.r);
      // Reached only when the reader returns normally. An exception of another type is not caught
      // here and fails the test through the framework.
      ADD_FAILURE() << "no conversion error";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Unlike the number readers, LeaColor examines the token that is already current, so the rows have
// no keyword in front. A known word is consumed; any other token gives black and stays.
TEST(Readers, LeaColor) {
  struct Case {
    const char* reason;
    std::string input;
    TColor value;
    std::string current;
  };
  // Colours hold red in the lowest byte and blue in the highest, the reverse of 0xRRGGBB: MARRON
  // is 0x000080, a dark red. Black is both the value of NEGRO and the fallback, so those rows
  // differ only in the token left current.
  const std::vector<Case> cases = {
      {"NEGRO", "NEGRO X", clBlack, "X"},
      {"VERDE", "VERDE X", 0x008000, "X"},
      {"ROJO is red in the lowest byte", "ROJO X", 0x0000FF, "X"},
      {"AZUL is blue in the highest byte", "AZUL X", 0xFF0000, "X"},
      {"BLANCO", "BLANCO X", 0xFFFFFF, "X"},
      {"AMARILLO", "AMARILLO X", 0x00FFFF, "X"},
      {"GRIS", "GRIS X", 0x808080, "X"},
      {"MARRON", "MARRON X", 0x000080, "X"},
      {"PURPURA", "PURPURA X", 0x800080, "X"},
      {"Rojo unquoted is upper-cased", "Rojo X", clRed, "X"},
      {"Rojo quoted keeps its case: black, the token stays", "'Rojo' X", clBlack, "Rojo"},
      {"ROJO quoted in capitals is the colour", "'ROJO' X", clRed, "X"},
      {"NEGRO is consumed like any colour", "NEGRO ROJO", clBlack, "ROJO"},
      {"not a colour word", "ROJA X", clBlack, "ROJA"},
      {"at the end of input", "", clBlack, kEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Primed p(c.input);
    EXPECT_EQ(LeaColor(p.r), c.value);
    EXPECT_EQ(p.r.token, c.current);
  }
}

// LeaEstilo also starts at the current token. It adds one bit for each style word and stops at the
// first other token, so order and repeats do not matter and an empty list gives 0.
TEST(Readers, LeaEstilo) {
  struct Case {
    const char* reason;
    std::string input;
    TFontStyles value;
    std::string current;
  };
  // The row with the literal 8 pins the numeric value of the MARCADO bit, which a comparison with
  // the named constant alone would not do.
  const std::vector<Case> cases = {
      {"no style word: the empty set", "X", 0, "X"},
      {"bold and italic", "NEGRITA ITALICA X", fsBold | fsItalic, "X"},
      {"any order, repeats, to the end", "SUBRAYADO MARCADO negrita SUBRAYADO", fsUnderline | fsStrikeOut | fsBold,
       kEnd},
      {"each word's own bit", "MARCADO X", 8, "X"},
      {"a non-style word stops the list", "ITALICA ROJO NEGRITA", fsItalic, "ROJO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Primed p(c.input);
    EXPECT_EQ(LeaEstilo(p.r), c.value);
    EXPECT_EQ(p.r.token, c.current);
  }
}

// LeaFuente takes the name, then an optional size, an optional colour and any style words, in that
// fixed order. In FUENTE ARIAL ROJO 10 the token ROJO is no number, so the size falls back to 8,
// the colour becomes red, and 10 is no style word and stays current.
TEST(Readers, LeaFuente) {
  struct Case {
    const char* reason;
    std::string input;
    TFont font;
    std::string current;
  };
  const std::vector<Case> cases = {
      {"a name alone: 8 points, black, no style", "FUENTE ARIAL TITULO", {"ARIAL", 8, clBlack, 0}, "TITULO"},
      {"the full clause", "FUENTE 'Courier New' 10 AZUL NEGRITA SUBRAYADO X",
       {"Courier New", 10, clBlue, fsBold | fsUnderline}, "X"},
      {"a colour before the size ends the size", "FUENTE ARIAL ROJO 10", {"ARIAL", 8, clRed, 0}, "10"},
      {"size and style without a colour", "FUENTE ARIAL 12 NEGRITA", {"ARIAL", 12, clBlack, fsBold}, kEnd},
      {"a style before the colour ends the clause", "FUENTE ARIAL 9 ITALICA VERDE", {"ARIAL", 9, clBlack, fsItalic},
       "VERDE"},
      {"the name is the next token whatever it is", "FUENTE 12 ROJO", {"12", 8, clRed, 0}, kEnd},
      {"at the end of input the name is the end-mark token", "FUENTE", {kEnd, 8, clBlack, 0}, kEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Primed p(c.input);
    const TFont font = LeaFuente(p.r);
    EXPECT_EQ(font.Name, c.font.Name);
    EXPECT_EQ(font.Size, c.font.Size);
    EXPECT_EQ(font.Color, c.font.Color);
    EXPECT_EQ(font.Style, c.font.Style);
    EXPECT_EQ(p.r.token, c.current);
  }
}

// LeaMargenes overwrites up to four entries in place and stops at the first token that is no
// number. MARGEN .5 5. therefore changes the first two entries and leaves 3 and 4 alone.
TEST(Readers, LeaMargenes) {
  struct Case {
    const char* reason;
    std::string input;
    Margins value;
    std::string current;
  };
  // Every row starts from {1, 2, 3, 4}: entries not reached keep them.
  const std::vector<Case> cases = {
      {"a comma ends the list after entry 1", "MARGEN 10, 10", {10, 2, 3, 4}, ","},
      {"four numbers", "MARGEN 10 20 30 40 X", {10, 20, 30, 40}, "X"},
      {"a fifth number is not taken", "MARGEN 10 20 30 40 50", {10, 20, 30, 40}, "50"},
      {"no number", "MARGEN X", {1, 2, 3, 4}, "X"},
      {"leading and trailing full stops", "MARGEN .5 5.", {0.5, 5, 3, 4}, kEnd},
      {"a comment ends the list", "MARGEN 7 -- 8\n9", {7, 2, 3, 4}, "--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Primed p(c.input);
    Margins m{1, 2, 3, 4};
    LeaMargenes(p.r, m);
    EXPECT_EQ(m, c.value);
    EXPECT_EQ(p.r.token, c.current);
  }
}

// EsNumero checks characters only: digits and full stops pass, and so does the empty text. A token
// it accepts can still fail to convert, as 1.2.3 and '' do in ConversionErrors.
TEST(Readers, EsNumero) {
  struct Case {
    const char* reason;
    std::string text;
    bool number;
  };
  const std::vector<Case> cases = {
      {"digits", "0123456789", true},
      {"decimal", "12.5", true},
      {"the empty text", "", true},
      {"a full stop alone", ".", true},
      {"several full stops", "1.2.3", true},
      {"a sign", "-1", false},
      {"an exponent", "1e5", false},
      {"a comma", "1,5", false},
      {"a space", "1 ", false},
      {"a superscript two in Windows-1252 is no digit", "\xB2", false},
      {"the end-mark token", kEnd, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(EsNumero(c.text), c.number);
  }
}

TEST(Readers, ExisteComponente) {
  // The unnamed band makes the empty-name rule visible.
  const auto report = test::ReportFrom("BANDA TOTAL DETALLE CAMPO 'Neto' ALTO 5 BANDA '' RESUMEN BANDA PIE_PAGINA");
  // The four are TOTAL, its field Neto, the unnamed band and PIE_PAGINA, in definition order.
  // Bands and fields share one list, which is why ExisteComponente finds both kinds.
  ASSERT_EQ(report->ComponentCount(), 4u);
  ASSERT_EQ(report->Component(2)->Name(), "");
  struct Case {
    const char* reason;
    std::string name;
    bool exists;
  };
  const std::vector<Case> cases = {
      {"a band's name", "TOTAL", true},
      {"the comparison is case-sensitive", "Total", false},
      {"a field's name", "Neto", true},
      {"a field's name in other case", "NETO", false},
      {"the last component", "PIE_PAGINA", true},
      {"a prefix is no match", "TOTA", false},
      {"a longer name is no match", "TOTALES", false},
      {"the empty name, though a band has it", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(ExisteComponente(report.get(), c.name), c.exists);
  }
  // A null report is a permitted argument and counts as having no components.
  EXPECT_FALSE(ExisteComponente(nullptr, "TOTAL"));
}

}  // namespace
}  // namespace virelo::definition
