/*
 * Collects the keyword lists that the parsers expose, so that a tool told of an unknown word can
 * suggest accepted ones. The lists come from the parsers' own word functions, while the keywords
 * that end a section and the decimal separators are added here by hand.
 */
#include "definition/observer.h"

#include "definition/sections.h"

namespace virelo::definition {

std::vector<std::string_view> SectionWords(Section section) {
  std::vector<std::string_view> words;
  switch (section) {
    case Section::Header: return HeaderWords();
    case Section::Band:
      // BandClauseWords already holds CAMPO, so this case returns early; the shared ending below
      // would add it a second time.
      words = BandClauseWords();
      words.push_back("BANDA");
      return words;
    case Section::TextField: words = TextClauseWords(); break;
    case Section::GraphicField: words = GraphicClauseWords(); break;
  }
  words.push_back("CAMPO");
  words.push_back("BANDA");
  return words;
}

std::vector<std::string_view> TableWords(WordTable table) {
  switch (table) {
    case WordTable::Unit: return UnitWords();
    case WordTable::Paper: return PaperWords();
    case WordTable::BandType: return BandTypeWords();
    case WordTable::FieldKind: return FieldKindWords();
    case WordTable::Alignment: return AlignmentWords();
    case WordTable::SystemWord: return SystemWords();
    case WordTable::Shape: return ShapeWords();
    case WordTable::BarType: return BarTypeWords();
    case WordTable::QRLevel: return QRLevelWords();
    case WordTable::Colour: return ColourWords();
    case WordTable::Style: return StyleWords();
    case WordTable::PenStyle: return PenStyleWords();
    case WordTable::ColumnOrder: return ColumnOrderWords();
    case WordTable::VerticalAlignment: return VerticalAlignmentWords();
    case WordTable::CalcOperation: return CalcOperationWords();
    case WordTable::CalcReset: return CalcResetWords();
    case WordTable::DecimalSeparator: return {",", "."};
  }
  // Reached only by a value outside the enumerators, since each has its case above.
  return {};
}

}  // namespace virelo::definition
