// Keyword tables of the definition language and their one look-up.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/type_words.h"

namespace virelo::definition {

template <class T>
struct Word {
  std::string_view word;
  T value;
};

// Whole-token, byte-for-byte comparison: keywords are written in capitals.
template <class T, std::size_t N>
std::optional<T> LookUp(const Word<T> (&table)[N], std::string_view token) {
  for (const auto& entry : table) {
    if (entry.word == token) return entry.value;
  }
  return std::nullopt;
}

template <class T, std::size_t N>
std::vector<std::string_view> WordsOf(const Word<T> (&table)[N]) {
  std::vector<std::string_view> words;
  for (const auto& entry : table) words.push_back(entry.word);
  return words;
}

// The words of a table the engine keeps; a type no word makes has none.
template <class T, std::size_t N>
std::vector<std::string_view> WordsOf(const engine::TypeWord<T> (&table)[N]) {
  std::vector<std::string_view> words;
  for (const auto& row : table) {
    if (!row.word.empty()) words.push_back(row.word);
  }
  return words;
}

}  // namespace virelo::definition
