// Band and barcode types with the definition word that makes each and the
// name the engine gives it. One table per list, here because the engine is
// the lowest layer the reader, the checker and the engine itself all see: a
// word added to a table reaches every one of them.
#pragma once

#include <iterator>
#include <optional>
#include <string_view>

#include "engine/bands.h"
#include "engine/graphic_fields.h"

namespace virelo::engine {

template <class T>
struct TypeWord {
  T type;
  std::string_view word;  // empty when no word of the definition language makes the type
  std::string_view name;
};

// The rows are in the order the checker offers words as suggestions.
inline constexpr TypeWord<TQRBandType> kBandTypeWords[] = {
    {TQRBandType::rbTitle, "TITULO", "title"},
    {TQRBandType::rbPageHeader, "ENCPAGINA", "page header"},
    {TQRBandType::rbPageFooter, "PIEPAGINA", "page footer"},
    {TQRBandType::rbGroupHeader, "ENCGRUPO", "group header"},
    {TQRBandType::rbGroupFooter, "PIEGRUPO", "group footer"},
    {TQRBandType::rbDetail, "DETALLE", "detail"},
    {TQRBandType::rbSubDetail, "SUBDETALLE", "sub-detail"},
    {TQRBandType::rbSummary, "RESUMEN", "summary"},
    {TQRBandType::rbChild, "HIJA", "child"},
    {TQRBandType::rbColumnHeader, {}, "column header"},
};

inline constexpr TypeWord<TBarType> kBarTypeWords[] = {
    {TBarType::btCode128, "CODIGO128", "Code 128"},
    {TBarType::btCode39, "CODIGO39", "Code 39"},
    {TBarType::btCode39wCheck, "CODIGO39C", "Code 39 with check digit"},
    {TBarType::btEAN13, "EAN13", "EAN-13"},
    {TBarType::btUPCA, "UPCA", "UPC-A"},
    {TBarType::btEAN8, "EAN8", "EAN-8"},
    {TBarType::btPostnet, "POSTNET", "Postnet"},
    {TBarType::btITF, "ITF", "Interleaved 2 of 5"},
    {TBarType::btITFwCheck, "ITFC", "Interleaved 2 of 5 with check digit"},
    {TBarType::btGS1128, "GS1128", "GS1-128"},
    {TBarType::btQR, "QR", "QR Code"},
    {TBarType::btDataMatrix, "DATAMATRIX", "Data Matrix"},
    {TBarType::btPDF417, "PDF417", "PDF417"},
};

inline constexpr TypeWord<TQRLevel> kQRLevelWords[] = {
    {TQRLevel::L, "L", "L (7 %)"},
    {TQRLevel::M, "M", "M (15 %)"},
    {TQRLevel::Q, "Q", "Q (25 %)"},
    {TQRLevel::H, "H", "H (30 %)"},
};

// The type a whole token names, compared byte for byte; an empty token names none.
template <class T, std::size_t N>
constexpr std::optional<T> TypeOfWord(const TypeWord<T> (&table)[N], std::string_view token) {
  if (token.empty()) return std::nullopt;
  for (const auto& row : table) {
    if (row.word == token) return row.type;
  }
  return std::nullopt;
}

// The type's row; null for a value outside the enumeration.
template <class T, std::size_t N>
constexpr const TypeWord<T>* RowOf(const TypeWord<T> (&table)[N], T type) {
  for (const auto& row : table) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// A second row for a type or a word would make the look-ups disagree with
// each other; the tables are small enough to check while compiling.
template <class T, std::size_t N>
constexpr bool EachTypeAndWordOnce(const TypeWord<T> (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (table[i].type == table[j].type) return false;
      if (!table[i].word.empty() && table[i].word == table[j].word) return false;
    }
  }
  return true;
}
static_assert(EachTypeAndWordOnce(kBandTypeWords));
static_assert(EachTypeAndWordOnce(kBarTypeWords));
static_assert(EachTypeAndWordOnce(kQRLevelWords));
// With each type once, a row count of the last value plus one is a row for
// every value: the check a switch over the enumeration used to give.
static_assert(std::size(kBandTypeWords) == static_cast<std::size_t>(TQRBandType::rbChild) + 1);
static_assert(std::size(kBarTypeWords) == static_cast<std::size_t>(TBarType::btGS1128) + 1);
static_assert(std::size(kQRLevelWords) == static_cast<std::size_t>(TQRLevel::H) + 1);

}  // namespace virelo::engine
