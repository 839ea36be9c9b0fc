// What a reading of a definition file skipped or fell back on, for tools that
// check definitions. The reader keeps its behaviour whether an observer is set
// or not; the library itself never sets one.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace virelo::engine {
class TQRCustomBand;
}

namespace virelo::definition {

// 1-based; columns count bytes.
struct ReadPosition {
  int line = 1;
  int column = 1;
};

enum class Section { Header, Band, TextField, GraphicField };

enum class WordTable {
  Unit,
  Paper,
  BandType,
  FieldKind,
  Alignment,
  SystemWord,
  Shape,
  BarType,
  QRLevel,
  Colour,
  Style,
  PenStyle,
  ColumnOrder,
  VerticalAlignment,
  CalcOperation,
  CalcReset,
  DecimalSeparator
};

// Empty defaults: an observer overrides what it wants to hear about.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;

  //----- what was read
  virtual void BandStarted(const engine::TQRCustomBand& /*band*/, ReadPosition) {}
  // The field's name token; the field itself may be refused (NameInUse).
  virtual void FieldStarted(std::string_view /*name*/, Section, ReadPosition) {}
  virtual void ClauseRead(Section, std::string_view /*clause*/, ReadPosition) {}

  //----- what was skipped or fell back
  // A token where a clause of the section was expected; skipped.
  virtual void UnknownClause(Section, std::string_view /*word*/, ReadPosition) {}
  // A word not in its table; the reader fell back on its default.
  virtual void UnknownWord(WordTable, std::string_view /*word*/, ReadPosition) {}
  // A token where a number was expected: not a number as the reader takes it.
  virtual void NumberNotRead(std::string_view /*token*/, ReadPosition) {}
  // A value clause took a comment marker as its value; the comment was skipped.
  virtual void CommentAsValue(std::string_view /*marker*/, ReadPosition) {}
  virtual void UnclosedQuote(ReadPosition) {}
  // A token longer than the reader keeps; the rest of it was dropped.
  virtual void TokenCut(std::size_t /*kept*/, ReadPosition) {}
  virtual void UnclosedComment(ReadPosition) {}
  // A band link named no band declared so far; the link is none.
  virtual void BandNotFound(std::string_view /*clause*/, std::string_view /*name*/, ReadPosition) {}
  // A band link in a band of a kind that has no such link.
  virtual void LinkIgnored(std::string_view /*clause*/, ReadPosition) {}
  virtual void NameInUse(bool /*band*/, std::string_view /*name*/, ReadPosition) {}
};

// The words a section or a table takes, for suggestions. A section's list
// includes the keywords that end it.
std::vector<std::string_view> SectionWords(Section section);
std::vector<std::string_view> TableWords(WordTable table);

}  // namespace virelo::definition
