// The checker's observer on the reader: what it skipped or fell back on, as
// findings, and each band's and field's clauses for the report checks.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "definition/observer.h"
#include "library/check_codes.h"

namespace virelo::library::check {

// What the reader told, kept per band and field for the checks that follow it.
class Observer : public definition::ReadObserver {
 public:
  using ReadPosition = definition::ReadPosition;
  using Section = definition::Section;
  using WordTable = definition::WordTable;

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
  std::map<const engine::TQRCustomBand*, std::size_t> bandOwner;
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

  std::string OwnerText() const;

  const Owner* ClausesOf(const engine::TQRCustomBand& band) const {
    const auto it = bandOwner.find(&band);
    return it == bandOwner.end() ? nullptr : &owners[it->second];
  }
  const Owner* ClausesOf(const std::string& field) const {
    const auto it = fieldOwner.find(field);
    return it == fieldOwner.end() ? nullptr : &owners[it->second];
  }

  //----- what was read
  void BandStarted(const engine::TQRCustomBand& band, ReadPosition at) override;
  void FieldStarted(std::string_view name, Section section, ReadPosition at) override;
  void ClauseRead(Section, std::string_view clause, ReadPosition at) override;

  //----- what was skipped
  void UnknownClause(Section section, std::string_view word, ReadPosition at) override;
  void UnknownWord(WordTable table, std::string_view word, ReadPosition at) override;
  void NumberNotRead(std::string_view token, ReadPosition at) override;
  void CommentAsValue(std::string_view marker, ReadPosition at) override;
  void TokenCut(std::size_t kept, ReadPosition at) override;
  void UnclosedQuote(ReadPosition at) override;
  void UnclosedComment(ReadPosition at) override;
  void BandNotFound(std::string_view clause, std::string_view name, ReadPosition at) override;
  void LinkIgnored(std::string_view clause, ReadPosition at) override;
  void NameInUse(bool band, std::string_view name, ReadPosition at) override;

  // A position whose token an earlier finding already covers.
  bool Taken(ReadPosition at) const;

  // The file as read, for what the tokens alone do not show (a comma inside
  // a number, punctuation inside a word); it must outlive the reading.
  void SetSource(std::string_view text);

 private:
  struct Spelling {
    std::string written;
    Suggestion suggestion;
  };
  // The word, or the word with the punctuation and digits written on to it
  // (EAN-13 read as EAN, -, 13) when that is nearer a candidate; the rest of
  // such a run is then covered.
  Spelling Spell(std::string_view word, ReadPosition at, const WordList& candidates);
  // A section's clauses, prepared once: every unknown token is measured against them.
  const WordList& Clauses(Section section);
  bool DecimalComma(std::string_view word, ReadPosition at);
  std::string_view LineAt(ReadPosition at);

  void Start(Section section, std::string_view name, ReadPosition at);
  void Kind(WordTable table, std::string_view word, ReadPosition at);

  std::size_t current_ = 0;
  bool muted_ = false;
  bool arguments_ = false;
  ReadPosition lastClauseAt_;
  std::set<std::pair<int, int>> taken_;
  struct Span {
    int line, from, to;  // columns after from and before to
  };
  std::vector<Span> spans_;
  std::map<Section, WordList> clauses_;
  std::string_view source_;
  std::vector<std::size_t> lineStarts_;
};

}  // namespace virelo::library::check
