// The definition lexer: input text to token sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definition/RepParser.h"

namespace virelo::definition {
namespace {

// The token SigPalabra leaves once the input is used up: a single byte 26. The same byte inside
// the input has the same effect, so "A\x1A B" yields A and nothing after it.
const std::string kEnd(1, '\x1a');

// Reads tokens until end of input. A lexer that never reaches the end is
// stopped after far more tokens than any row holds.
std::vector<std::string> Tokens(const std::string& input, void (*next)(LectorDefinicion&)) {
  // Nothing is read yet at construction; the first call of next fetches the first token.
  LectorDefinicion r(input);
  std::vector<std::string> tokens;
  // The guard counts reads, including the one that reports the end, so up to 999 tokens fit.
  for (int guard = 0; guard < 1000; ++guard) {
    next(r);
    // The end is asked for after the read and before the token is kept. That leaves the end mark
    // out of the list, while a last word that touches the end of the input is still kept, since
    // AtEnd is false for it.
    if (r.AtEnd()) return tokens;
    tokens.push_back(r.token);
  }
  // ADD_FAILURE records the failure and goes on. The fatal FAIL and ASSERT forms return without a
  // value and would not compile in a function that returns a vector.
  ADD_FAILURE() << "no end of input";
  return tokens;
}

// The input is a std::string and not a char pointer, so a case can hold a NUL byte by giving its
// length, as std::string("a\0b\xFF" "c", 5) does.
struct LexCase {
  const char* reason;
  std::string input;
  std::vector<std::string> tokens;
};

TEST(Lexer, TokenSequences) {
  // 300 characters lie beyond both limits tested below, 255 for a word and 253 for a quoted
  // string, so both inputs must be cut.
  const std::string a300(300, 'a'), b300(300, 'b');
  const std::vector<LexCase> cases = {
      // Case and word characters
      {"unquoted words are upper-cased, quoted keep their case", "Titulo TITULO 'TITULO' 'Titulo' \"tItulo\"",
       {"TITULO", "TITULO", "TITULO", "Titulo", "tItulo"}},
      {"only a to z are folded; bytes from 128 keep their value", "a\xE1\xF1z \xC3\xB1o",
       {"A\xE1\xF1Z", "\xC3\xB1O"}},
      {"punctuation that is no single character belongs to the word", "a:b?c[d]e_f.g!h@i~",
       {"A:B?C[D]E_F.G!H@I~"}},
      {"control characters and DEL are word characters", "x\x01\x7Fy\x1Bz", {"X\x01\x7FY\x1BZ"}},
      {"NUL and 255 are word characters", std::string("a\0b\xFF" "c", 5), {std::string("A\0B\xFF" "C", 5)}},
      {"tab, CR, LF and space separate", "\tA\r\nB\n C\rD", {"A", "B", "C", "D"}},
      {"numbers are words", "1.5 .5 1.2.3 007", {"1.5", ".5", "1.2.3", "007"}},

      // Single characters
      {"A+B is three tokens", "A+B", {"A", "+", "B"}},
      {"a hyphen-minus before a number is its own token", "-5", {"-", "5"}},
      {"every single character ends a word",
       "a(b)c*d+e,f-g/h;i=j|k", {"A", "(", "B", ")", "C", "*", "D", "+", "E", ",", "F", "-", "G", "/", "H", ";",
                                 "I", "=", "J", "|", "K"}},
      {"*/ outside a comment is a token", "a */ b", {"A", "*/", "B"}},
      {"*/ glued to words", "a*/b", {"A", "*/", "B"}},

      // Quoted strings
      {"doubled apostrophe inside apostrophes", "'It''s'", {"It's"}},
      {"doubled quotation mark inside quotation marks", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"the other quote is an ordinary character", "\"it's\" 'a \"b\"'", {"it's", "a \"b\""}},
      {"four apostrophes give one", "''''", {"'"}},
      {"empty quoted strings", "'' \"\" X", {"", "", "X"}},
      {"empty quoted directly followed by a word", "''X", {"", "X"}},
      {"quotes end and start words", "AB'cd'EF\"gh\"", {"AB", "cd", "EF", "gh"}},
      {"white space and terminators inside quotes", "'a - b /* c'", {"a - b /* c"}},
      {"line breaks are part of a quoted string", "'line1\r\nline2' X", {"line1\r\nline2", "X"}},
      {"unclosed string runs to the end", "'abc\nTITULO x", {"abc\nTITULO x"}},
      {"unclosed string ending in a doubled quote", "'ab''", {"ab'"}},
      {"a quoted whole comment marker is that marker", "'*/' X", {"*/", "X"}},

      // Length limits
      {"a word keeps its first 255 characters; the rest is dropped", a300 + " X",
       {std::string(255, 'A'), "X"}},
      {"a quoted string keeps its first 253 characters", "'" + b300 + "' X", {std::string(253, 'b'), "X"}},
      {"a doubled quote counts as one character of the limit", "'" + std::string(252, 'b') + "''bb'",
       {std::string(252, 'b') + "'"}},

      // Line comments
      {"REM hides the rest of the line", "REM hidden TITULO\nA", {"REM", "A"}},
      {"rem and Rem are REM once upper-cased", "rem x\nRem y\nA", {"REM", "REM", "A"}},
      {"-- hides the rest of the line", "-- x\r\nA", {"--", "A"}},
      {"--5 starts a comment", "--5\nA", {"--", "A"}},
      {"# hides the rest of the line", "# x\nA", {"#", "A"}},
      {"only LF ends a line comment, not CR", "REM x\rA\nB", {"REM", "B"}},
      {"-- glued to a word", "ABC--def ghi\nX", {"ABC", "--", "X"}},
      {"# glued to a word", "ABC#def\nX", {"ABC", "#", "X"}},
      {"--- is -- and then a comment", "---x\nB", {"--", "B"}},
      {"REMARK and REM: are ordinary words", "REMARK A REM: B", {"REMARK", "A", "REM:", "B"}},
      {"REM inside a word is no marker", "AREM x", {"AREM", "X"}},
      {"a quoted REM is the marker", "'REM' x\nA", {"REM", "A"}},
      {"a quoted rem is not", "'rem' x", {"rem", "X"}},
      {"a quote in a line comment opens nothing", "REM it's\nA", {"REM", "A"}},
      {"a line comment hides /*", "-- /* x\nA */", {"--", "A", "*/"}},
      {"a line comment at the end without a line break", "A -- x", {"A", "--"}},

      // Block comments
      {"a block comment leaves */", "/* a b */ C", {"*/", "C"}},
      {"glued block comment", "A/*B*/C", {"A", "*/", "C"}},
      {"block comments do not nest", "/* /* x */ Y */", {"*/", "Y", "*/"}},
      {"*/ inside a quoted string does not end the comment", "/* 'it */ here' */ Z", {"*/", "Z"}},
      {"*/ inside a quotation-mark string does not end it either", "/* \"x*/y\" */ Z", {"*/", "Z"}},
      {"a quoted string that is exactly */ ends the comment", "/* '*/' Z", {"*/", "Z"}},
      {"line comment markers have no effect inside", "/* REM\n-- # */ Y", {"*/", "Y"}},
      {"a block comment spans lines", "/*\nTITULO x\n*/\nY", {"*/", "Y"}},
      {"an unclosed block comment runs to the end", "A /* TITULO x", {"A"}},
      {"an unclosed string in a block comment hides its */", "/* 'abc */ def", {}},

      // End of input
      {"empty input", "", {}},
      {"white space only", " \t\r\n \n", {}},
      {"comments only leave their markers", "REM a\n-- b\n# c\n/* d */", {"REM", "--", "#", "*/"}},
      {"the last token without a line break is complete", "A BC", {"A", "BC"}},
      {"the last quoted token without a line break", "A 'bc'", {"A", "bc"}},
      {"byte 26 ends the input", std::string("A\x1A B", 4), {"A"}},
      {"byte 26 glued to a word", std::string("AB\x1A" "CD", 5), {"AB"}},
      {"byte 26 ends an open string", std::string("'ab\x1A" "cd'", 7), {"ab"}},
      {"a quoted byte 26 ends the input, not the string alone", std::string("'\x1a' X", 5), {""}},
      {"a byte-order mark is part of the first word", "\xEF\xBB\xBFTITULO X", {"\xEF\xBB\xBFTITULO", "X"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // EXPECT and not ASSERT, so one failing row does not hide the rows after it; the trace names
    // the row.
    EXPECT_EQ(Tokens(c.input, SigPalabra), c.tokens);
  }
}

// LeaPalabra alone, before comments are skipped.
TEST(Lexer, RawTokens) {
  const std::vector<LexCase> cases = {
      {"--- is -- and a single hyphen-minus", "---", {"--", "-"}},
      {"---- is two pairs", "----", {"--", "--"}},
      {"a space splits a pair", "- - / * * /", {"-", "-", "/", "*", "*", "/"}},
      {"/**/ is an opener and a closer", "/**/", {"/*", "*/"}},
      {"*// is a closer and a solidus", "*//", {"*/", "/"}},
      {"/*/ is an opener and a solidus", "/*/", {"/*", "/"}},
      {"comment text is read as tokens", "REM x -- y", {"REM", "X", "--", "Y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // LeaPalabra has the same signature as SigPalabra, so the same loop reads both levels. Here
    // openers and comment text must show up in the list.
    EXPECT_EQ(Tokens(c.input, LeaPalabra), c.tokens);
  }
}

TEST(Lexer, EndMarkTokenRepeats) {
  // A fresh reader has an empty token and is not at its end, so AtEnd means something only after a
  // first read, even for empty input.
  LectorDefinicion r(std::string_view("A"));
  EXPECT_TRUE(r.token.empty());
  EXPECT_FALSE(r.AtEnd());
  SigPalabra(r);
  EXPECT_EQ(r.token, "A");
  EXPECT_FALSE(r.AtEnd()) << "the last token is handed on before the end";
  // Reading on past the end must be harmless: each further call gives the end mark again and AtEnd
  // stays true.
  for (int i = 0; i < 3; ++i) {
    SigPalabra(r);
    EXPECT_EQ(r.token, kEnd);
    EXPECT_TRUE(r.AtEnd());
  }
}

// Like LexCase, but with the line on which each token starts. Lines count from 1.
struct LineCase {
  const char* reason;
  std::string input;
  std::vector<std::pair<std::string, int>> tokens;  // token, line it starts on
};

TEST(Lexer, TokenLines) {
  const std::vector<LineCase> cases = {
      {"LF counts lines, CR does not", "A\nB\r\n\nC\rD", {{"A", 1}, {"B", 2}, {"C", 4}, {"D", 4}}},
      {"a multi-line string starts on its first line", "X\n'a\nb\nc' W\nV",
       {{"X", 1}, {"a\nb\nc", 2}, {"W", 4}, {"V", 5}}},
      {"a block comment's marker is where it closes", "/* a\n b\n*/ W\nV", {{"*/", 3}, {"W", 3}, {"V", 4}}},
      {"a block comment holding a multi-line string", "/* 'x\ny' \n*/\nW", {{"*/", 3}, {"W", 4}}},
      {"a line comment ends at its line break", "REM a 'b\n\nW", {{"REM", 1}, {"W", 3}}},
      {"leading blank lines", "\n\n\n  TITULO", {{"TITULO", 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    LectorDefinicion r(c.input);
    std::vector<std::pair<std::string, int>> seen;
    // The read stands in both the start and the step of the loop, so AtEnd is checked right after
    // each one. TokenLine belongs to the token just read and must be taken before the next call.
    // The cap of 100 turns a lexer that never ends into a failed comparison.
    for (SigPalabra(r); !r.AtEnd() && seen.size() < 100; SigPalabra(r)) seen.emplace_back(r.token, r.TokenLine());
    EXPECT_EQ(seen, c.tokens);
  }
}

}  // namespace
}  // namespace virelo::definition
