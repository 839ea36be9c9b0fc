/*
 * Turns what the definition reader reports while reading into findings with a code, a position and
 * a message. BandStarted and FieldStarted open an owner through Start, ClauseRead records the last
 * clause, and the callbacks for skipped input use both to say where a token stood and what happens
 * instead. One token can come up in several callbacks, so taken_ and spans_ mark what has been
 * dealt with, while muted_ and arguments_ quiet what merely follows from it. Spell and
 * DecimalComma look at the token's source line again, so SetSource has to come before the reading.
 */
#include "library/check_observer.h"

#include <algorithm>
#include <cctype>

#include "definition/RepParser.h"
#include "engine/bands.h"
#include "platform/encoding.h"

namespace virelo::library::check {
namespace {

using namespace virelo::engine;
using definition::ReadPosition;
using definition::Section;
using definition::WordTable;

bool Contains(const std::vector<std::string_view>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The token a skipped comment leaves behind: its marker, or */ after /* ... */.
bool IsCommentToken(std::string_view token) { return token == "REM" || token == "--" || token == "#" || token == "*/"; }

// Looser than the numbers a definition may hold: a leading sign counts, so -5 is reported as a
// number that cannot be read and not as an unknown clause.
bool StartsLikeNumber(std::string_view token) {
  return !token.empty() &&
         ((token[0] >= '0' && token[0] <= '9') || token[0] == '.' || token[0] == '-' || token[0] == '+');
}

std::pair<int, int> Key(ReadPosition at) { return {at.line, at.column}; }

// A clause of another section, written where this one does not take it.
std::string ElsewhereNote(Section section, std::string_view word) {
  static constexpr std::pair<Section, std::string_view> kOthers[] = {{Section::Header, "the header"},
                                                                     {Section::Band, "bands"},
                                                                     {Section::TextField, "text fields"},
                                                                     {Section::GraphicField, "graphic fields"}};
  // A word that several sections share is named after the first of them in kOthers: a clause of
  // both field sections met in a band is noted as one of text fields.
  for (const auto& [other, name] : kOthers) {
    if (other != section && Contains(definition::SectionWords(other), word)) {
      return " (a clause of " + std::string(name) + ")";
    }
  }
  return {};
}

}  // namespace

std::string Observer::OwnerText() const {
  // current_ is used as an index unchecked, here and in other callbacks, so owners must hold an
  // entry before anything is reported.
  const Owner& o = owners[current_];
  switch (o.section) {
    case Section::Header: return "the header";
    case Section::Band: return "band " + Shown(o.name);
    default: return "field " + Shown(o.name);
  }
}

//----- what was read
void Observer::BandStarted(const TQRCustomBand& band, ReadPosition at) {
  // Start comes first because it sets current_, which is stored next. An index stays good while
  // owners grows; a pointer to the entry might not.
  Start(Section::Band, band.Name(), at);
  bandOwner[&band] = current_;
  // A band without a type ends up as a title band, so that type together with a type word for a
  // name suggests the type was written in the name's place. The title word itself is let pass:
  // such a band is what its name says.
  if (band.BandType() == TQRBandType::rbTitle && band.Name() != BandWord(TQRBandType::rbTitle) &&
      Contains(definition::TableWords(WordTable::BandType), band.Name())) {
    Add("type-as-name", at, "band " + Quoted(band.Name()) + " is named with a band type and has none: it is a title band");
  }
}

void Observer::FieldStarted(std::string_view name, Section section, ReadPosition at) {
  Start(section, name, at);
  fieldOwner.emplace(std::string(name), current_);
}

void Observer::ClauseRead(Section, std::string_view clause, ReadPosition at) {
  lastClause = clause;
  // Kept for findings about a value that is not there, which have no token of their own to point
  // at.
  lastClauseAt_ = at;
  // A known clause means the reader is in step again, so what it skips from here on is reported
  // afresh.
  muted_ = false;
  arguments_ = false;
  owners[current_].clauses.emplace_back(std::string(clause), at);
  if (clause == "VALOR") ++owners[current_].valores;
}

//----- what was skipped
void Observer::UnknownClause(Section section, std::string_view word, ReadPosition at) {
  // Has to come before everything else: tokens already reported, those in a muted stretch and the
  // remains of a comment would otherwise get a finding of their own below.
  if (Taken(at) || muted_ || IsCommentToken(word)) return;
  if (DecimalComma(word, at)) return;
  // Compared once: every unknown token of a file comes through here.
  const std::string_view clause = lastClause;
  const bool font = clause == "FUENTE", pen = clause == "PLUMA";
  if (font &&
      (Contains(definition::TableWords(WordTable::Colour), word) ||
       Contains(definition::TableWords(WordTable::Style), word) || StartsLikeNumber(word))) {
    // A known word in the wrong place, such as a size after the colour, needs no spelling help.
    // arguments_ is left alone, so each further misplaced word is reported too.
    Add("font-order", at, Quoted(word) + " in " + OwnerText() + " is not read: FUENTE takes name, size, colour, then styles");
    return;
  }
  if (pen &&
      (Contains(definition::TableWords(WordTable::PenStyle), word) ||
       Contains(definition::TableWords(WordTable::Colour), word) || StartsLikeNumber(word))) {
    Add("pen-order", at, Quoted(word) + " in " + OwnerText() + " is not read: PLUMA takes style, width, then colour");
    return;
  }
  // Tokens after a skipped word are most likely its arguments: only a slip of
  // a clause is shown, and the spelling is looked into for shown ones only.
  if (arguments_ && !font && !pen && !Nearest(word, Clauses(section))) return;
  // Spell may record a span that silences the rest of a split word. It does so only along with a
  // suggestion, and with one the token is reported below, so no span is left without its finding.
  const Spelling spelt = Spell(word, at, Clauses(section));
  const Suggestion s = spelt.suggestion;
  const std::string w = Quoted(spelt.written);
  // Right after FUENTE or PLUMA a word is most likely one of their own.
  if (!s && (font || pen)) {
    // Colours go in first, so a tie between a colour and a style goes to the colour.
    auto words = definition::TableWords(WordTable::Colour);
    const auto more = definition::TableWords(font ? WordTable::Style : WordTable::PenStyle);
    words.insert(words.end(), more.begin(), more.end());
    if (const Suggestion own = Nearest(word, words)) {
      arguments_ = true;
      Add("unknown-word", at,
          "unknown " + std::string(font ? "colour or style " : "pen style or colour ") + w +
              " in " + OwnerText() + ": " + lastClause + " keeps its default" + DidYouMean(own));
      return;
    }
  }
  // Tokens after a skipped word are most likely its arguments.
  if (arguments_ && !s) return;
  arguments_ = true;
  if (StartsLikeNumber(word)) {
    // A well-formed number merely has no clause to take it, which is a warning; a malformed one
    // could not be read by any clause, which is an error.
    if (definition::EsNumero(word)) {
      Add("stray-number", at,
          "number " + w + " in " + OwnerText() + " belongs to no clause (after " +
              (lastClause.empty() ? std::string("nothing") : lastClause) + ")");
    } else {
      Add("bad-number", at, w + " is not a number the reader takes (digits and '.' only); it is skipped");
    }
    return;
  }
  if (s.word == "BANDA" || s.word == "CAMPO") {
    // What follows is the section the word was meant to start: one finding for it.
    muted_ = true;
    // BNDA, one letter short of BANDA, ends up here. The unknown words after it stay quiet until
    // ClauseRead or Start clears muted_.
    Add("misspelt-section", at,
        "unknown clause " + w + " in " + OwnerText() +
            (section == Section::Header ? ": everything up to the next BANDA is skipped"
                                        : ": the clauses and fields after it stay in " + OwnerText()) +
            DidYouMean(s));
    return;
  }
  std::string message = "unknown clause " + w + " in " + OwnerText() + DidYouMean(s);
  // A near word of this section is the likelier reading, so the note about other sections is added
  // only when there is none.
  if (!s) message += ElsewhereNote(section, word);
  Add("unknown-clause", at, message);
}

void Observer::UnknownWord(WordTable table, std::string_view word, ReadPosition at) {
  const auto words = definition::TableWords(table);
  // Settles the tables that need no common spelling search. They must leave before Spell runs
  // below, since a span it records would silence tokens that no finding covers.
  switch (table) {
    case WordTable::BandType:
    case WordTable::FieldKind: Kind(table, word, at); return;
    // Kept with the owner and not reported here: text that is no system word can still have a use,
    // as it prints in front of the time.
    case WordTable::SystemWord: owners[current_].unknownSystemWords.emplace_back(std::string(word), at); return;
    case WordTable::DecimalSeparator:
      Add(true, "unknown-word", at,
          "DECIMAL takes ',' or '.', not " + Quoted(word) + ": the separator stays as it was (',' unless set)");
      return;
    default: break;
  }
  // Only RELLENO reports its colour: a font's or a pen's is optional.
  if (table == WordTable::Colour &&
      (Contains(definition::SectionWords(owners[current_].section), word) ||
       (word.size() == 1 && static_cast<unsigned char>(word[0]) == definition::LectorDefinicion::kEndMark))) {
    // The token is the next clause or the end mark, so the finding points back at RELLENO, and the
    // token stays out of taken_ because nothing was skipped.
    Add("unknown-word", lastClauseAt_, "RELLENO in " + OwnerText() + " has no colour: nothing is filled");
    return;
  }
  const Spelling spelt = Spell(word, at, WordList(words));
  const std::string w = Quoted(spelt.written);
  const std::string mean = DidYouMean(spelt.suggestion);
  switch (table) {
    case WordTable::Unit:
      Add(true, "unknown-word", at,
          "unknown unit " + w + ": MEDIDA falls back to inches" + mean);
      return;
    case WordTable::Paper:
      Add(true, "unknown-word", at,
          "unknown paper " + w + ": PAPEL keeps the paper's size and makes it custom" +
              mean);
      return;
    case WordTable::Shape:
      Add(true, "unknown-word", at,
          "unknown shape " + w + " in " + OwnerText() + ": it stays a rectangle" + mean);
      return;
    case WordTable::BarType:
      Add(true, "unknown-word", at,
          "unknown barcode type " + w + " in " + OwnerText() + ": it stays Code 39" +
              mean);
      return;
    case WordTable::QRLevel:
      Add(true, "unknown-word", at,
          "unknown error-correction level " + w + " in " + OwnerText() +
              ": the level stays as it was, M unless set (L, M, Q or H)" +
              mean);
      return;
    case WordTable::Alignment:
      // UnknownClause passes over comment markers too, so a value left out before a comment gives
      // no finding through either.
      if (IsCommentToken(word)) return;
      // Marks the word as reported, so that UnknownClause stays quiet if it is handed the same
      // token. The cases above leave taken_ alone.
      taken_.insert(Key(at));
      Add("unknown-word", at,
          "unknown alignment " + w + " in " + OwnerText() + ": JUSTIFICACION falls back to left and " + w +
              " is skipped" + mean);
      return;
    case WordTable::VerticalAlignment:
      if (IsCommentToken(word)) return;
      taken_.insert(Key(at));
      Add("unknown-word", at,
          "unknown vertical alignment " + w + " in " + OwnerText() + ": ALINEACION falls back to ARRIBA and " + w +
              " is skipped" + mean);
      return;
    case WordTable::ColumnOrder:
      if (IsCommentToken(word)) return;
      taken_.insert(Key(at));
      Add("unknown-word", at,
          "unknown column order " + w + ": ORDEN falls back to VERTICAL and " + w + " is skipped" +
              mean);
      return;
    case WordTable::Colour:
      if (IsCommentToken(word)) return;
      taken_.insert(Key(at));
      Add("unknown-word", at,
          "unknown colour " + w + " in " + OwnerText() + ": RELLENO fills nothing and " + w + " is skipped" +
              mean);
      return;
    case WordTable::CalcOperation:
      taken_.insert(Key(at));
      Add(true, "unknown-word", at,
          "unknown operation " + w + " in " + OwnerText() + ": CALCULO falls back to SUMA" +
              mean);
      return;
    case WordTable::CalcReset:
      taken_.insert(Key(at));
      Add(true, "unknown-word", at,
          "unknown reset " + w + " in " + OwnerText() + ": REINICIA keeps INFORME (GRUPO, PAGINA or INFORME) and " +
              w + " is skipped" + mean);
      return;
    // A table without a case in either switch gives no finding; a new one has to be added to one
    // of them to be reported.
    default: return;
  }
}

void Observer::NumberNotRead(std::string_view token, ReadPosition at) {
  const std::string clause = lastClause;
  // Tells a number left out from one written wrongly: a comment, a clause of this section or the
  // end mark belongs to what follows. In ALTO ANCHO 5 the token after ALTO is the next clause, so
  // ALTO lacks its number.
  const bool keyword =
      IsCommentToken(token) || Contains(definition::SectionWords(owners[current_].section), token) ||
      (token.size() == 1 && static_cast<unsigned char>(token[0]) == definition::LectorDefinicion::kEndMark);
  if (keyword) {
    // After these two a missing number has a visible effect; after other clauses its absence
    // passes without a finding.
    if (clause == "ALTO" || clause == "ANCHO") {
      Add("missing-number", lastClauseAt_, clause + " in " + OwnerText() + " has no number; the size becomes 0");
    }
    return;
  }
  // FUENTE's size is optional: a colour or a style may follow the name.
  if (clause == "FUENTE" && !StartsLikeNumber(token)) return;
  // With -5 after ALTO this leaves one finding; without the mark UnknownClause could add a second
  // bad-number for the same token.
  taken_.insert(Key(at));
  // The last text speaks of a font size but is what every clause not named here gets, so a new
  // clause that takes a number needs its own branch.
  const std::string fallback = clause == "ALTO" || clause == "ANCHO" ? "the size becomes 0"
                               : clause == "COLUMNAS"                ? "the report has 1 column"
                               : clause == "AUTOANCHO"               ? "7 is taken"
                                                                     : "the size stays 8";
  Add("bad-number", at,
      Quoted(token) + " after " + clause + " in " + OwnerText() +
          " is not a number (digits and '.' only): " + fallback + " and " + Quoted(token) + " is skipped");
}

void Observer::CommentAsValue(std::string_view marker, ReadPosition at) {
  Add("comment-as-value", at,
      Quoted(marker) + " starts a comment: " + lastClause + " in " + OwnerText() + " takes " + Quoted(marker) +
          " as its value and the rest of the line is skipped; quote the value");
}

void Observer::TokenCut(std::size_t kept, ReadPosition at) {
  Add("text-cut", at, "a token of more than " + std::to_string(kept) + " characters: the rest is dropped");
}

void Observer::UnclosedQuote(ReadPosition at) {
  Add("unclosed-quote", at, "quoted text is never closed: it takes the rest of the file");
}

void Observer::UnclosedComment(ReadPosition at) {
  Add("unclosed-comment", at, "comment is never closed with */: it takes the rest of the file");
}

void Observer::BandNotFound(std::string_view clause, std::string_view name, ReadPosition at) {
  // Whether the band comes later is known once the whole file is read.
  missingLinks.emplace_back(std::string(name), findings.size());
  // The message stops at the comma because its ending depends on whether the band is declared
  // later. missingLinks took findings.size() as the index of this finding, so nothing may be added
  // in between, and findings must keep their order until the text is completed.
  Add("band-link-unknown", at, std::string(clause) + " in " + OwnerText() + " names " + Quoted(name) + ", ");
}

void Observer::LinkIgnored(std::string_view clause, ReadPosition at) {
  Add("link-ignored", at,
      std::string(clause) + " does nothing in " + OwnerText() +
          (clause == "MASTER" ? ": it links sub-detail and child bands only" : ": it links sub-detail bands only"));
}

void Observer::NameInUse(bool band, std::string_view name, ReadPosition at) {
  Add("name-in-use", at,
      band ? "band name " + Quoted(name) + " is in use: the band is renamed"
           : "name " + Quoted(name) + " is in use: the field is dropped with its clauses");
}

void Observer::Start(Section section, std::string_view name, ReadPosition at) {
  owners.push_back(Owner{section, std::string(name), at, {}, {}, 0});
  current_ = owners.size() - 1;
  // Keeps a token at the start of this section from being blamed on a clause of the section
  // before: a stray number is then reported as coming after nothing, and DecimalComma declines.
  lastClause.clear();
  muted_ = false;
  arguments_ = false;
  // The view carries its own length, so the search sees past a NUL where a C string would end.
  // Quoted shows the byte as \x00.
  if (name.find('\0') != std::string_view::npos) {
    Add("name-nul", at,
        std::string(section == Section::Band ? "band" : "field") + " name " + Quoted(name) +
            " holds a NUL byte: a host's look-up by name stops at it and never finds the " +
            (section == Section::Band ? "band" : "field") + "; remove the byte");
  }
}

// The word in the place of a band type or a field kind: a slip of one of
// those words, or of a clause when it is nearer to one.
void Observer::Kind(WordTable table, std::string_view word, ReadPosition at) {
  if (IsCommentToken(word)) return;
  const bool band = table == WordTable::BandType;
  const Section section = band ? Section::Band : Section::TextField;
  // When the type or kind is left out, a mistyped clause may stand in its place. The clause has to
  // be strictly nearer to win; on a tie the word counts as a slip of a type or kind, and so does a
  // word near to neither.
  const Suggestion clause = Nearest(word, definition::SectionWords(section));
  const Suggestion bareKind = Nearest(word, definition::TableWords(table));
  if (clause && (!bareKind || clause.distance < bareKind.distance)) return;  // left to UnknownClause
  const Spelling spelt = Spell(word, at, WordList(definition::TableWords(table)));
  const Suggestion kind = spelt.suggestion;
  // Leaves without marking the token, so UnknownClause can still report it as a stray or
  // unreadable number.
  if (StartsLikeNumber(word) && !kind) return;
  taken_.insert(Key(at));
  if (band) {
    Add("unknown-band-type", at,
        "unknown band type " + Quoted(spelt.written) + " for " + OwnerText() + ": it becomes a title band" + DidYouMean(kind));
  } else {
    Add("unknown-field-kind", at,
        "unknown field kind " + Quoted(spelt.written) + " for " + OwnerText() + ": it becomes a plain text field" +
            DidYouMean(kind));
  }
}

bool Observer::Taken(ReadPosition at) const {
  // taken_ holds the starts of single tokens, spans_ the stretches of a line that the reader hands
  // over in pieces.
  if (taken_.count(Key(at)) > 0) return true;
  return std::any_of(spans_.begin(), spans_.end(), [&](const Span& s) {
    // Both ends are left out: from is the token the finding is about, to is the column after the
    // stretch. A span from 7 to 9 takes column 8 only.
    return s.line == at.line && at.column > s.from && at.column < s.to;
  });
}

void Observer::SetSource(std::string_view text) {
  source_ = text;
  // Emptying the table makes LineAt build it again; the offsets of an earlier text would cut this
  // one in the wrong places.
  lineStarts_.clear();
}

std::string_view Observer::LineAt(ReadPosition at) {
  if (lineStarts_.empty()) {  // found when a finding first needs a line
    // Even an empty text gets this entry, so the table is not searched for again on the next call.
    lineStarts_.push_back(0);
    for (std::size_t i = source_.find('\n'); i != std::string_view::npos; i = source_.find('\n', i + 1)) {
      lineStarts_.push_back(i + 1);
    }
  }
  // Lines count from 1. A position outside the text gives an empty line, on which Spell keeps the
  // word as read and DecimalComma declines.
  if (at.line < 1 || static_cast<std::size_t>(at.line) > lineStarts_.size()) return {};
  const std::size_t start = lineStarts_[at.line - 1];
  const std::size_t end = std::min(source_.find('\n', start), source_.size());
  return source_.substr(start, end - start);
}

const WordList& Observer::Clauses(Section section) {
  // Built on first use and kept, because UnknownClause may need the list for each skipped token of
  // a long file.
  auto it = clauses_.find(section);
  if (it == clauses_.end()) it = clauses_.emplace(section, WordList(definition::SectionWords(section))).first;
  return it->second;
}

Observer::Spelling Observer::Spell(std::string_view word, ReadPosition at, const WordList& candidates) {
  // The reader may have split a mistyped word at its punctuation, so the word is tried alone first
  // and then as the unbroken run in the source. If EAM comes from EAM-13 and EAN13 is in the list,
  // EAM alone is too short to match, but the run compares as EAM13, one edit away.
  Spelling spelt{std::string(word), Nearest(word, candidates)};
  const std::string_view line = LineAt(at);
  const std::size_t from = static_cast<std::size_t>(at.column - 1);
  // Columns count from 1; a column of 0 wraps to a huge value and leaves here, as an empty line
  // does.
  if (from >= line.size()) return spelt;
  std::size_t end = from;
  const auto inWord = [](char c) {
    // isalnum is not defined for negative values, which a plain char from 0x80 up may be.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80 || c == '-' || c == '_' || c == '.' || c == '/';
  };
  std::string run;
  for (; end < line.size() && inWord(line[end]); ++end) {
    run += static_cast<char>(std::toupper(static_cast<unsigned char>(line[end])));
  }
  // The run has to begin with the word and go on beyond it. Otherwise there is nothing to join, or
  // the position shows something else, such as an opening quote.
  if (run.size() <= word.size() || run.compare(0, word.size(), word) != 0) return spelt;
  const Suggestion joined = Nearest(run, candidates);
  // The joined spelling has to be strictly nearer than the word alone; on a tie the token stays as
  // the reader gave it.
  if (!joined || (spelt.suggestion && spelt.suggestion.distance <= joined.distance)) return spelt;
  // EAM-13 at column 10 gives a span from 10 to 16, which quiets the pieces starting in columns 11
  // to 15. The caller reports the first piece.
  spans_.push_back({at.line, at.column, at.column + static_cast<int>(run.size())});
  return {run, joined};
}

// ALTO 4,5: the reader takes 4, then meets ',' where a clause should be.
bool Observer::DecimalComma(std::string_view word, ReadPosition at) {
  if (word != "," || lastClause.empty()) return false;
  const std::string_view line = LineAt(at);
  const std::size_t comma = static_cast<std::size_t>(at.column - 1);
  const auto digit = [&](std::size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
  // Digits must touch the comma on both sides, so 4,5 qualifies and "4, 5" does not. The range
  // tests come first because comma - 1 would wrap at 0.
  if (comma == 0 || comma >= line.size() || line[comma] != ',' || !digit(comma - 1) || !digit(comma + 1)) return false;
  // In ALTO 4,5 the comma is at index 6; start goes back to 5 and end on to 8, so read is 4 and
  // meant is 4.5.
  std::size_t start = comma;
  while (start > 0 && (digit(start - 1) || line[start - 1] == '.' || line[start - 1] == '-')) --start;
  std::size_t end = comma + 1;
  while (digit(end)) ++end;
  const std::string read(line.substr(start, comma - start));
  const std::string meant = read + "." + std::string(line.substr(comma + 1, end - comma - 1));
  // Covers the digits after the comma, here column 8, which would otherwise be reported as a stray
  // number.
  spans_.push_back({at.line, at.column, at.column + static_cast<int>(end - comma)});
  arguments_ = true;
  // Points at the start of the number, column 6 in the example, and not at the comma in column 7.
  Add("decimal-comma", {at.line, static_cast<int>(start) + 1},
      Quoted(line.substr(start, end - start)) + " after " + lastClause + " in " + OwnerText() + " reads as " + read +
          ": the decimal point is '.', so write " + meant + "; " + lastClause + " takes nothing from ',' on");
  return true;
}

}  // namespace virelo::library::check
