#include "library/check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "definition/RepParser.h"
#include "definition/observer.h"
#include "engine/graphic_fields.h"
#include "engine/graphics_painter.h"
#include "engine/labels.h"
#include "engine/type_words.h"
#include "platform/encoding.h"
#include "platform/messages.h"
#include "runtime/RepDef.h"
#include "texts/texts.h"

namespace virelo::library {
namespace {

using namespace virelo::engine;
using definition::ReadPosition;
using definition::Section;
using definition::WordTable;
using nlohmann::json;

struct Code {
  std::string_view code;
  std::string_view explanation;
};

constexpr Code kCodes[] = {
    {"unknown-clause", "A word the section has no clause for is skipped, and nothing is done for it."},
    {"misspelt-section",
     "A word close to BANDA or CAMPO is skipped, so what follows stays in the band or field before it."},
    {"unknown-band-type",
     "A band without a known type word becomes a title band, printed once before the first detail."},
    {"type-as-name", "The word after BANDA is the band's name, its type comes next: a band with no type is a title band."},
    {"unknown-field-kind", "A field without a known kind word becomes a plain text field."},
    {"unknown-word",
     "A word missing from its table (unit, paper, alignment, shape, barcode type) leaves the default in place."},
    {"bad-number", "Numbers are digits and '.' only; anything else is not read and the clause keeps its default."},
    {"missing-number", "ALTO and ANCHO without a number set the size to 0."},
    {"stray-number", "A number that no clause takes is skipped."},
    {"font-order", "FUENTE takes name, size, colour, then styles; a word out of that order ends it and is skipped."},
    {"pen-order", "PLUMA takes style, width, then colour; a word out of that order ends it and is skipped."},
    {"unclosed-quote", "A quoted text without its closing quote takes the rest of the file."},
    {"text-cut", "A quoted text keeps 253 characters, a word 255; the rest is dropped."},
    {"unclosed-comment", "A comment opened with /* and never closed takes the rest of the file."},
    {"comment-as-value",
     "A comment marker given as a value becomes the value and the rest of its line is skipped; quote it."},
    {"band-link-unknown",
     "ENCABEZADO, PIE and MASTER find only bands declared above them; otherwise the link is none."},
    {"link-ignored",
     "ENCABEZADO and PIE act in sub-detail bands, MASTER in sub-detail and child bands; elsewhere they do nothing."},
    {"name-in-use",
     "Bands and fields share one set of names: a second band of a name is renamed, a second field dropped."},
    {"read-error", "A value that does not convert stops the reading; the rest of the file is not read."},
    {"band-never-prints",
     "Group bands print only as a sub-detail's ENCABEZADO or PIE, a child band under its parent, and only the first "
     "title and summary band."},
    {"band-taller-than-page", "A band taller than the space between the page's margins is cut off by the page."},
    {"no-room", "Margins that leave no room on the paper stop every output."},
    {"field-outside-band", "What reaches below or beyond its band is cut off at the band's edge."},
    {"field-outside-page",
     "What reaches beyond the printable width (a column's width, for bands that flow) is cut off."},
    {"empty-box", "A field whose width or height is 0 prints nothing."},
    {"barcode-too-narrow",
     "Bars narrower than scanners read: 0.264 mm for EAN/UPC (their 80 % size), 0.19 mm for the others."},
    {"unknown-system-word",
     "A SISTEMA field's VALOR takes a system word (FECHA, HORA, NUMPAG, ...); other text prints in front of the time."},
    {"format-fixed",
     "FORMATO is handed to the host, which formats what it stores; on system data and constants nothing applies it."},
    {"format-repeated", "Only a field's first FORMATO reaches the host."},
    {"unreadable", "The definition file could not be opened."},
    {"message", "The reader showed a message while reading."},
};

bool IsError(std::string_view code) {
  static const std::set<std::string_view> errors = {
      "misspelt-section", "unknown-band-type", "unknown-field-kind", "bad-number",
      "unclosed-quote",   "unclosed-comment",  "comment-as-value",   "band-link-unknown",
      "name-in-use",      "read-error",        "band-never-prints",  "band-taller-than-page",
      "no-room",          "unreadable",
  };
  return errors.count(code) > 0;
}

struct Finding {
  bool error = false;
  ReadPosition at{0, 0};
  std::string code, message;
};

// Restricted Damerau-Levenshtein distance: a swap of neighbours is one slip.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

struct Suggestion {
  std::string_view word;
  std::size_t distance = 0;
  explicit operator bool() const { return !word.empty(); }
};

// The nearest word, when it is near enough to be a slip: one edit in short
// words, two from five letters on.
Suggestion Nearest(std::string_view word, const std::vector<std::string_view>& candidates) {
  Suggestion best;
  const std::size_t limit = word.size() >= 5 ? 2 : 1;
  for (std::string_view candidate : candidates) {
    const std::size_t d = Distance(word, candidate);
    if (d == 0 || d > limit || d >= word.size()) continue;
    if (!best || d < best.distance) best = {candidate, d};
  }
  return best;
}

std::string DidYouMean(const Suggestion& s) {
  return s ? "; did you mean '" + std::string(s.word) + "'?" : std::string();
}

bool Contains(const std::vector<std::string_view>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The token a skipped comment leaves behind: its marker, or */ after /* ... */.
bool IsCommentToken(std::string_view token) { return token == "REM" || token == "--" || token == "#" || token == "*/"; }

bool StartsLikeNumber(std::string_view token) {
  return !token.empty() &&
         ((token[0] >= '0' && token[0] <= '9') || token[0] == '.' || token[0] == '-' || token[0] == '+');
}

// The type's word in the definition language; the engine's name for a type
// no word makes.
std::string_view BandWord(TQRBandType type) {
  const auto* row = RowOf(kBandTypeWords, type);
  return !row ? "?" : row->word.empty() ? row->name : row->word;
}

std::string_view BarWord(TBarType type) {
  const auto* row = RowOf(kBarTypeWords, type);
  return row ? row->word : "?";
}

std::string Mm(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f mm", points / kPointsPerMm);
  return text;
}

std::string Quoted(std::string_view word) { return "'" + platform::ToUtf8(std::string(word)) + "'"; }

// What the reader told, kept per band and field for the checks that follow it.
class Observer : public definition::ReadObserver {
 public:
  std::vector<Finding> findings;

  struct Owner {
    Section section = Section::Header;
    std::string name;
    ReadPosition at;
    std::vector<std::pair<std::string, ReadPosition>> clauses;
    std::vector<std::pair<std::string, ReadPosition>> unknownSystemWords;
    int valores = 0;
  };
  std::vector<Owner> owners{Owner{}};  // the header first
  std::map<const TQRCustomBand*, std::size_t> bandOwner;
  std::map<std::string, std::size_t> fieldOwner;
  std::vector<std::pair<std::string, std::size_t>> missingLinks;  // band name, finding
  std::string lastClause;
  bool lastWasNameInUse = false;

  void Add(std::string code, ReadPosition at, std::string message) {
    const bool error = IsError(code);
    Add(error, std::move(code), at, std::move(message));
  }
  void Add(bool error, std::string code, ReadPosition at, std::string message) {
    lastWasNameInUse = code == "name-in-use";
    findings.push_back({error, at, std::move(code), std::move(message)});
  }

  std::string OwnerText() const {
    const Owner& o = owners[current_];
    switch (o.section) {
      case Section::Header: return "the header";
      case Section::Band: return "band " + platform::ToUtf8(o.name);
      default: return "field " + platform::ToUtf8(o.name);
    }
  }

  const Owner* ClausesOf(const TQRCustomBand& band) const {
    const auto it = bandOwner.find(&band);
    return it == bandOwner.end() ? nullptr : &owners[it->second];
  }
  const Owner* ClausesOf(const std::string& field) const {
    const auto it = fieldOwner.find(field);
    return it == fieldOwner.end() ? nullptr : &owners[it->second];
  }

  //----- what was read
  void BandStarted(const TQRCustomBand& band, ReadPosition at) override {
    Start(Section::Band, band.Name(), at);
    bandOwner[&band] = current_;
    if (band.BandType() == TQRBandType::rbTitle && band.Name() != "TITULO" &&
        Contains(definition::TableWords(WordTable::BandType), band.Name())) {
      Add("type-as-name", at, "band " + Quoted(band.Name()) + " is named with a band type and has none: it is a title band");
    }
  }
  void FieldStarted(std::string_view name, Section section, ReadPosition at) override {
    Start(section, name, at);
    fieldOwner.emplace(std::string(name), current_);
  }
  void ClauseRead(Section, std::string_view clause, ReadPosition at) override {
    lastClause = clause;
    lastClauseAt_ = at;
    muted_ = false;
    arguments_ = false;
    owners[current_].clauses.emplace_back(std::string(clause), at);
    if (clause == "VALOR") ++owners[current_].valores;
  }

  //----- what was skipped
  void UnknownClause(Section section, std::string_view word, ReadPosition at) override {
    if (Taken(at) || muted_ || IsCommentToken(word)) return;
    const std::string w = Quoted(word);
    const auto inSection = definition::SectionWords(section);
    if (lastClause == "FUENTE" &&
        (Contains(definition::TableWords(WordTable::Colour), word) ||
         Contains(definition::TableWords(WordTable::Style), word) || StartsLikeNumber(word))) {
      Add("font-order", at, w + " in " + OwnerText() + " is not read: FUENTE takes name, size, colour, then styles");
      return;
    }
    if (lastClause == "PLUMA" &&
        (Contains(definition::TableWords(WordTable::PenStyle), word) ||
         Contains(definition::TableWords(WordTable::Colour), word) || StartsLikeNumber(word))) {
      Add("pen-order", at, w + " in " + OwnerText() + " is not read: PLUMA takes style, width, then colour");
      return;
    }
    const Suggestion s = Nearest(word, inSection);
    // Right after FUENTE or PLUMA a word is most likely one of their own.
    if (!s && (lastClause == "FUENTE" || lastClause == "PLUMA")) {
      auto words = definition::TableWords(WordTable::Colour);
      const auto more = definition::TableWords(lastClause == "FUENTE" ? WordTable::Style : WordTable::PenStyle);
      words.insert(words.end(), more.begin(), more.end());
      if (const Suggestion own = Nearest(word, words)) {
        arguments_ = true;
        Add("unknown-word", at,
            "unknown " + std::string(lastClause == "FUENTE" ? "colour or style " : "pen style or colour ") + w +
                " in " + OwnerText() + ": " + lastClause + " keeps its default" + DidYouMean(own));
        return;
      }
    }
    // Tokens after a skipped word are most likely its arguments.
    if (arguments_ && !s) return;
    arguments_ = true;
    if (StartsLikeNumber(word)) {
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
      Add("misspelt-section", at,
          "unknown clause " + w + " in " + OwnerText() +
              (section == Section::Header ? ": everything up to the next BANDA is skipped"
                                          : ": the clauses and fields after it stay in " + OwnerText()) +
              DidYouMean(s));
      return;
    }
    std::string message = "unknown clause " + w + " in " + OwnerText() + DidYouMean(s);
    if (!s) message += ElsewhereNote(section, word);
    Add("unknown-clause", at, message);
  }

  void UnknownWord(WordTable table, std::string_view word, ReadPosition at) override {
    const std::string w = Quoted(word);
    const auto words = definition::TableWords(table);
    switch (table) {
      case WordTable::Unit:
        Add(true, "unknown-word", at,
            "unknown unit " + w + ": MEDIDA falls back to inches" + DidYouMean(Nearest(word, words)));
        return;
      case WordTable::Paper:
        Add(true, "unknown-word", at,
            "unknown paper " + w + ": PAPEL keeps the paper's size and makes it custom" +
                DidYouMean(Nearest(word, words)));
        return;
      case WordTable::Shape:
        Add(true, "unknown-word", at,
            "unknown shape " + w + " in " + OwnerText() + ": it stays a rectangle" + DidYouMean(Nearest(word, words)));
        return;
      case WordTable::BarType:
        Add(true, "unknown-word", at,
            "unknown barcode type " + w + " in " + OwnerText() + ": it stays Code 39" +
                DidYouMean(Nearest(word, words)));
        return;
      case WordTable::Alignment:
        if (IsCommentToken(word)) return;
        taken_.insert(Key(at));
        Add("unknown-word", at,
            "unknown alignment " + w + " in " + OwnerText() + ": JUSTIFICACION falls back to left and " + w +
                " is skipped" + DidYouMean(Nearest(word, words)));
        return;
      case WordTable::BandType:
      case WordTable::FieldKind: Kind(table, word, at); return;
      case WordTable::SystemWord: owners[current_].unknownSystemWords.emplace_back(std::string(word), at); return;
      default: return;
    }
  }

  void NumberNotRead(std::string_view token, ReadPosition at) override {
    const std::string clause = lastClause;
    const bool keyword =
        IsCommentToken(token) || Contains(definition::SectionWords(owners[current_].section), token) ||
        (token.size() == 1 && static_cast<unsigned char>(token[0]) == definition::LectorDefinicion::kEndMark);
    if (keyword) {
      if (clause == "ALTO" || clause == "ANCHO") {
        Add("missing-number", lastClauseAt_, clause + " in " + OwnerText() + " has no number; the size becomes 0");
      }
      return;
    }
    // FUENTE's size is optional: a colour or a style may follow the name.
    if (clause == "FUENTE" && !StartsLikeNumber(token)) return;
    taken_.insert(Key(at));
    const std::string fallback = clause == "ALTO" || clause == "ANCHO" ? "the size becomes 0"
                                 : clause == "COLUMNAS"                ? "the report has 1 column"
                                 : clause == "AUTOANCHO"               ? "7 is taken"
                                                                       : "the size stays 8";
    Add("bad-number", at,
        Quoted(token) + " after " + clause + " in " + OwnerText() +
            " is not a number (digits and '.' only): " + fallback + " and " + Quoted(token) + " is skipped");
  }

  void CommentAsValue(std::string_view marker, ReadPosition at) override {
    Add("comment-as-value", at,
        Quoted(marker) + " starts a comment: " + lastClause + " in " + OwnerText() + " takes " + Quoted(marker) +
            " as its value and the rest of the line is skipped; quote the value");
  }
  void TokenCut(std::size_t kept, ReadPosition at) override {
    Add("text-cut", at, "a token of more than " + std::to_string(kept) + " characters: the rest is dropped");
  }
  void UnclosedQuote(ReadPosition at) override {
    Add("unclosed-quote", at, "quoted text is never closed: it takes the rest of the file");
  }
  void UnclosedComment(ReadPosition at) override {
    Add("unclosed-comment", at, "comment is never closed with */: it takes the rest of the file");
  }
  void BandNotFound(std::string_view clause, std::string_view name, ReadPosition at) override {
    // Whether the band comes later is known once the whole file is read.
    missingLinks.emplace_back(std::string(name), findings.size());
    Add("band-link-unknown", at, std::string(clause) + " in " + OwnerText() + " names " + Quoted(name) + ", ");
  }
  void LinkIgnored(std::string_view clause, ReadPosition at) override {
    Add("link-ignored", at,
        std::string(clause) + " does nothing in " + OwnerText() +
            (clause == "MASTER" ? ": it links sub-detail and child bands only" : ": it links sub-detail bands only"));
  }
  void NameInUse(bool band, std::string_view name, ReadPosition at) override {
    Add("name-in-use", at,
        band ? "band name " + Quoted(name) + " is in use: the band is renamed"
             : "name " + Quoted(name) + " is in use: the field is dropped with its clauses");
  }

  // A position whose token an earlier finding already covers.
  bool Taken(ReadPosition at) const { return taken_.count(Key(at)) > 0; }

 private:
  static std::pair<int, int> Key(ReadPosition at) { return {at.line, at.column}; }

  void Start(Section section, std::string_view name, ReadPosition at) {
    owners.push_back(Owner{section, std::string(name), at, {}, {}, 0});
    current_ = owners.size() - 1;
    lastClause.clear();
    muted_ = false;
    arguments_ = false;
  }

  // The word in the place of a band type or a field kind: a slip of one of
  // those words, or of a clause when it is nearer to one.
  void Kind(WordTable table, std::string_view word, ReadPosition at) {
    if (IsCommentToken(word)) return;
    const bool band = table == WordTable::BandType;
    const Section section = band ? Section::Band : Section::TextField;
    const Suggestion kind = Nearest(word, definition::TableWords(table));
    const Suggestion clause = Nearest(word, definition::SectionWords(section));
    if (clause && (!kind || clause.distance < kind.distance)) return;  // left to UnknownClause
    if (StartsLikeNumber(word) && !kind) return;
    taken_.insert(Key(at));
    if (band) {
      Add("unknown-band-type", at,
          "unknown band type " + Quoted(word) + " for " + OwnerText() + ": it becomes a title band" + DidYouMean(kind));
    } else {
      Add("unknown-field-kind", at,
          "unknown field kind " + Quoted(word) + " for " + OwnerText() + ": it becomes a plain text field" +
              DidYouMean(kind));
    }
  }

  // A clause of another section, written where this one does not take it.
  static std::string ElsewhereNote(Section section, std::string_view word) {
    static constexpr std::pair<Section, std::string_view> kOthers[] = {{Section::Header, "the header"},
                                                                       {Section::Band, "bands"},
                                                                       {Section::TextField, "text fields"},
                                                                       {Section::GraphicField, "graphic fields"}};
    for (const auto& [other, name] : kOthers) {
      if (other != section && Contains(definition::SectionWords(other), word)) {
        return " (a clause of " + std::string(name) + ")";
      }
    }
    return {};
  }

  std::size_t current_ = 0;
  bool muted_ = false;
  bool arguments_ = false;
  ReadPosition lastClauseAt_;
  std::set<std::pair<int, int>> taken_;
};

// Where a finding about a band or field points: one of its clauses, else its name.
ReadPosition ClauseAt(const Observer::Owner* owner, std::initializer_list<std::string_view> clauses) {
  if (!owner) return {0, 0};
  for (auto it = owner->clauses.rbegin(); it != owner->clauses.rend(); ++it) {
    for (std::string_view c : clauses) {
      if (it->first == c) return it->second;
    }
  }
  return owner->at;
}

// A typical code per symbology; fixed-width symbols without AUTOANCHO depend
// on the length of the code, so only the fixed-length ones are measured then.
std::string_view SampleCode(const TBarCode& barcode) {
  switch (barcode.BarType) {
    case TBarType::btEAN13: return "590123412345";
    case TBarType::btEAN8: return "9638507";
    case TBarType::btUPCA: return "03600029145";
    default: break;
  }
  if (!barcode.AutoWidth) return {};
  switch (barcode.BarType) {
    case TBarType::btITFwCheck: return "1234567";
    case TBarType::btPostnet: return {};
    default: return "12345678";
  }
}

class ReportChecks {
 public:
  ReportChecks(const runtime::TQRep& report, Observer& notes) : report_(report), notes_(notes) {}

  void Run() {
    const auto& m = report_.Page().MarginsPt();
    printableW_ = report_.Page().WidthPt() - m[0] - m[2];
    printableH_ = report_.Page().LengthPt() - m[1] - m[3];
    columnW_ = printableW_ / std::max(1, report_.Page().Columns());
    Links();
    if (printableW_ <= 0 || printableH_ <= 0) {
      notes_.Add("no-room", ClauseAt(&notes_.owners[0], {"MARGEN", "PAPEL"}),
                 "the margins leave no room on the paper (" + Mm(report_.Page().WidthPt()) + " x " +
                     Mm(report_.Page().LengthPt()) + "): nothing can be printed");
      return;
    }
    FindPrinting();
    for (const TQRCustomBand* band : report_.Bands()) Band(*band);
  }

  bool Prints(const TQRCustomBand* band) const { return printing_.count(band) > 0; }

 private:
  void Links() {
    for (const auto& [name, finding] : notes_.missingLinks) {
      notes_.findings[finding].message += report_.IndiceBanda(name) >= 0
                                              ? "a band declared further down: the link is none"
                                              : "no band of the report: the link is none";
    }
  }

  // The bands a generation pass can lay out: page bands, the first title,
  // detail and summary band, every sub-detail band with its group bands, and
  // the first child of each of those, down the chain.
  void FindPrinting() {
    std::set<TQRBandType> firsts;
    for (const TQRCustomBand* band : report_.Bands()) {
      const TQRBandType type = band->BandType();
      if (type == TQRBandType::rbPageHeader || type == TQRBandType::rbPageFooter) printing_.insert(band);
      if (type == TQRBandType::rbTitle || type == TQRBandType::rbDetail || type == TQRBandType::rbSummary) {
        if (firsts.insert(type).second) printing_.insert(band);
      }
      if (const auto* sd = dynamic_cast<const TQRSubDetail*>(band)) {
        printing_.insert(band);
        if (sd->HeaderBand()) printing_.insert(sd->HeaderBand());
        if (sd->FooterBand()) printing_.insert(sd->FooterBand());
      }
    }
    for (std::size_t round = 0; round < report_.BandCount(); ++round) {
      bool added = false;
      for (const TQRCustomBand* band : std::set<const TQRCustomBand*>(printing_)) {
        const TQRCustomBand* child = report_.ChildBandOf(band);
        if (child && printing_.insert(child).second) added = true;
      }
      if (!added) break;
    }
  }

  std::string Why(const TQRCustomBand& band) const {
    switch (band.BandType()) {
      case TQRBandType::rbGroupHeader: return "no sub-detail band names it with ENCABEZADO";
      case TQRBandType::rbGroupFooter: return "no sub-detail band names it with PIE";
      case TQRBandType::rbChild: {
        const auto* child = dynamic_cast<const TQRChildBand*>(&band);
        if (!child || !child->ParentBand()) return "it has no parent band (MASTER)";
        if (!Prints(child->ParentBand())) return "its parent band never prints";
        return "its parent band already has a child band";
      }
      default: return "only the first " + std::string(BandWord(band.BandType())) + " band prints";
    }
  }

  void Band(const TQRCustomBand& band) {
    const Observer::Owner* owner = notes_.ClausesOf(band);
    const std::string name = platform::ToUtf8(band.Name());
    if (!Prints(&band)) {
      notes_.Add("band-never-prints", owner ? owner->at : ReadPosition{0, 0},
                 "band " + name + " (" + std::string(BandWord(band.BandType())) + ") never prints: " + Why(band));
    }
    const double height = band.Size().heightPt;
    if (height > printableH_ + 1e-6) {
      notes_.Add("band-taller-than-page", ClauseAt(owner, {"ALTO"}),
                 "band " + name + " is " + Mm(height) + " tall; " + Mm(printableH_) + " fit between the margins");
    }
    const bool pageBand = band.BandType() == TQRBandType::rbPageHeader || band.BandType() == TQRBandType::rbPageFooter;
    const double width = pageBand ? printableW_ : columnW_;
    for (std::size_t i = 0; i < band.ControlCount(); ++i) {
      if (const auto* field = dynamic_cast<const TQRPrintable*>(band.Control(i))) Field(band, *field, width);
    }
  }

  void Field(const TQRCustomBand& band, const TQRPrintable& field, double width) {
    const Observer::Owner* owner = notes_.ClausesOf(field.Name());
    const std::string name = platform::ToUtf8(field.Name());
    const TQRSize& s = field.Size();
    const auto* label = dynamic_cast<const TQRCustomLabel*>(&field);
    const auto* barcode = dynamic_cast<const TBarCode*>(&field);
    const bool autoWidth = (label && label->AutoSize) || (barcode && barcode->AutoWidth);
    const bool autoHeight = label && label->AutoStretch;
    constexpr double eps = 1e-6;

    if ((label || barcode) && ((s.widthPt <= 0 && !autoWidth) || (s.heightPt <= 0 && !autoHeight))) {
      notes_.Add("empty-box", ClauseAt(owner, {"ANCHO", "ALTO"}),
                 "field " + name + " is " + Mm(s.widthPt) + " wide and " + Mm(s.heightPt) + " tall: it prints nothing");
    }
    const double bandH = band.Size().heightPt;
    if (s.heightPt > 0 && s.topPt + s.heightPt > bandH + eps) {
      notes_.Add("field-outside-band", ClauseAt(owner, {"MARGEN", "ALTO"}),
                 "field " + name + " reaches " + Mm(s.topPt + s.heightPt) + " down band " +
                     platform::ToUtf8(band.Name()) + ", which is " + Mm(bandH) +
                     " tall: " + (s.topPt >= bandH ? "it never shows" : "it is cut off"));
    }
    if (!autoWidth && s.widthPt > 0 && s.leftPt + s.widthPt > width + eps) {
      notes_.Add("field-outside-page", ClauseAt(owner, {"MARGEN", "ANCHO"}),
                 "field " + name + " reaches " + Mm(s.leftPt + s.widthPt) + " across; " + Mm(width) +
                     (report_.Page().Columns() > 1 ? " fit in a column: " : " fit between the margins: ") +
                     (s.leftPt >= width ? "it never shows" : "it is cut off"));
    }
    if (barcode) Barcode(*barcode, owner, name);
    if (label) Label(*label, owner, name);
  }

  void Barcode(const TBarCode& barcode, const Observer::Owner* owner, const std::string& name) {
    const std::string_view sample = SampleCode(barcode);
    if (sample.empty()) return;
    // Every symbology measured here has bars of one module at their narrowest.
    const double bar = engine::BarcodeModulePt(barcode, sample);
    if (bar < 0) return;
    const bool retail = barcode.BarType == TBarType::btEAN13 || barcode.BarType == TBarType::btEAN8 ||
                        barcode.BarType == TBarType::btUPCA;
    // GS1 allows EAN/UPC down to 80 % of their 0.33 mm module; common
    // handheld scanners resolve about 7.5 mil (0.19 mm) in other symbologies.
    const double minimumMm = retail ? 0.264 : 0.19;
    if (bar / kPointsPerMm + 1e-9 >= minimumMm) return;
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.3f mm", minimumMm);
    char got[32];
    std::snprintf(got, sizeof got, "%.3f mm", bar / kPointsPerMm);
    notes_.Add("barcode-too-narrow", ClauseAt(owner, {"AUTOANCHO", "ANCHO"}),
               "barcode " + name + " (" + std::string(BarWord(barcode.BarType)) + ") gets bars of " + got +
                   ", under the " + limit + " scanners read" +
                   (barcode.AutoWidth ? "; raise AUTOANCHO" : "; widen it"));
  }

  void Label(const TQRCustomLabel& label, const Observer::Owner* owner, const std::string& name) {
    if (!owner) return;
    int formats = 0;
    for (const auto& [clause, at] : owner->clauses) {
      if (clause != "FORMATO") continue;
      if (++formats == 2) {
        notes_.Add("format-repeated", at, "second FORMATO in field " + name + ": the host is given the first only");
      }
      const bool fixed = dynamic_cast<const TQRSysData*>(&label) || dynamic_cast<const TQRExpr*>(&label);
      if (fixed && formats == 1) {
        notes_.Add("format-fixed", at,
                   "FORMATO in field " + name +
                       " is handed to the host; the library formats nothing, and this field's "
                       "value is fixed");
      }
    }
    const auto* sys = dynamic_cast<const TQRSysData*>(&label);
    if (!sys) return;
    const std::size_t unknown = owner->unknownSystemWords.size();
    const bool gotWord = owner->valores > static_cast<int>(unknown);
    for (const auto& [word, at] : owner->unknownSystemWords) {
      const bool looksLikeWord = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      });
      if (gotWord && !looksLikeWord) continue;  // a text printed in front of the data
      const Suggestion s = Nearest(word, definition::TableWords(WordTable::SystemWord));
      notes_.Add(
          !gotWord, "unknown-system-word", at,
          "VALOR " + Quoted(word) + " in field " + name + " is no system word" +
              (gotWord ? ": it prints as text in front of the data" : ": the field prints it in front of the time") +
              DidYouMean(s));
    }
  }

  const runtime::TQRep& report_;
  Observer& notes_;
  double printableW_ = 0, printableH_ = 0, columnW_ = 0;
  std::set<const TQRCustomBand*> printing_;
};

std::string_view KindOf(const TControl& control) {
  if (dynamic_cast<const TQRSysData*>(&control)) return "system";
  if (dynamic_cast<const TQRExpr*>(&control)) return "constant";
  if (dynamic_cast<const TQRCustomLabel*>(&control)) return "text";
  if (dynamic_cast<const TQRShape*>(&control)) return "shape";
  if (dynamic_cast<const TBarCode*>(&control)) return "barcode";
  if (dynamic_cast<const TQRImage*>(&control)) return "image";
  return "other";
}

json Position(ReadPosition at) { return {{"line", at.line}, {"column", at.column}}; }

json Shape(const runtime::TQRep& report, const Observer& notes, const ReportChecks& checks) {
  json bands = json::array();
  for (const TQRCustomBand* band : report.Bands()) {
    const Observer::Owner* owner = notes.ClausesOf(*band);
    json items = json::array();
    for (std::size_t i = 0; i < band->ControlCount(); ++i) {
      const TControl& control = *band->Control(i);
      const Observer::Owner* field = notes.ClausesOf(control.Name());
      json item = {{"name", platform::ToUtf8(control.Name())}, {"kind", KindOf(control)}};
      item.update(Position(field ? field->at : ReadPosition{0, 0}));
      if (const auto* bar = dynamic_cast<const TBarCode*>(&control)) item["barType"] = BarWord(bar->BarType);
      const auto* label = dynamic_cast<const TQRLabel*>(&control);
      item["printsName"] = label && label->Caption() == label->Name();
      items.push_back(item);
    }
    json b = {{"name", platform::ToUtf8(band->Name())},
              {"type", BandWord(band->BandType())},
              {"prints", checks.Prints(band)},
              {"items", items}};
    b.update(Position(owner ? owner->at : ReadPosition{0, 0}));
    bands.push_back(b);
  }
  return bands;
}

json Findings(std::vector<Finding> findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  json list = json::array();
  for (const Finding& f : findings) {
    list.push_back({{"severity", f.error ? "error" : "warning"},
                    {"line", f.at.line},
                    {"column", f.at.column},
                    {"code", f.code},
                    {"message", f.message},
                    {"explanation", ExplainCode(f.code)}});
  }
  return list;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Capture {
  Observer* notes;
  definition::LectorDefinicion* reader;
};

void CaptureMessage(const char* text, void* context) {
  auto& capture = *static_cast<Capture*>(context);
  // The reader's own message for a name in use is already a finding.
  if (capture.notes->lastWasNameInUse) {
    capture.notes->lastWasNameInUse = false;
    return;
  }
  capture.notes->Add("message", capture.reader->TokenPosition(), platform::ToUtf8(text ? text : ""));
}

}  // namespace

std::string_view ExplainCode(std::string_view code) {
  for (const Code& c : kCodes) {
    if (c.code == code) return c.explanation;
  }
  return {};
}

std::string CheckDefinition(const char* path) {
  Observer notes;
  json result = {{"file", platform::ToUtf8(path ? path : "")}};
  std::unique_ptr<std::FILE, FileCloser> file(path ? std::fopen(path, "rb") : nullptr);
  if (!file) {
    notes.Add("unreadable", {0, 0}, "cannot open the file");
    result["findings"] = Findings(notes.findings);
    result["bands"] = json::array();
    return result.dump(2);
  }
  runtime::TQRep report;
  report.SetShowProgress(false);
  definition::LectorDefinicion reader(file.get(), path);
  reader.observer = &notes;
  Capture capture{&notes, &reader};
  {
    platform::ScopedMessageSink quiet(CaptureMessage, &capture);
    try {
      definition::CargueDefinicion(report, reader);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      // The reader appends where it stopped; the finding carries that itself.
      std::string message = e.what();
      const std::string where = texts::AtLine(reader.SourceName(), reader.TokenLine());
      if (message.size() >= where.size() && message.compare(message.size() - where.size(), where.size(), where) == 0) {
        message.resize(message.size() - where.size());
      }
      notes.Add("read-error", reader.TokenPosition(),
                platform::ToUtf8(message) + "; the reading stops here and the rest of the file is not read");
    }
  }
  ReportChecks checks(report, notes);
  checks.Run();
  result["findings"] = Findings(notes.findings);
  result["bands"] = Shape(report, notes, checks);
  return result.dump(2);
}

}  // namespace virelo::library
