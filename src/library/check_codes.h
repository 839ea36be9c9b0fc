// The checker's finding codes, their severity and explanation, and the near
// words its messages suggest: shared by the read-time observer and the
// report checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "definition/observer.h"
#include "engine/bands.h"
#include "engine/graphic_fields.h"

namespace virelo::library::check {

struct Finding {
  bool error = false;
  definition::ReadPosition at{0, 0};
  std::string code, message;
};

// Whether a finding of the code is an error; the others are warnings.
bool IsError(std::string_view code);

struct Suggestion {
  std::string_view word;
  std::size_t distance = 0;
  explicit operator bool() const { return !word.empty(); }
};

// Words to suggest from, with what the search compares of each worked out once.
class WordList {
 public:
  explicit WordList(std::vector<std::string_view> words);
  std::size_t size() const { return words_.size(); }

 private:
  friend Suggestion Nearest(std::string_view word, const WordList& candidates);
  std::vector<std::string_view> words_;
  std::vector<std::string> bare_;
  // For each length a word may have, the words within two edits of it by
  // length alone, in the list's order.
  struct Entry {
    std::uint64_t letters;
    std::uint32_t index, size;
  };
  std::vector<std::vector<Entry>> byLength_;
};

// The nearest word, when it is near enough to be a slip: one edit in short
// words, two from five letters on, punctuation not counted.
Suggestion Nearest(std::string_view word, const WordList& candidates);
Suggestion Nearest(std::string_view word, const std::vector<std::string_view>& candidates);

// "; did you mean 'WORD'?", or nothing without a suggestion.
std::string DidYouMean(const Suggestion& s);

// A name or word as a message shows it: in UTF-8, control bytes (a NUL
// among them) written \xNN; Quoted puts it in quotes.
std::string Shown(std::string_view name);
std::string Quoted(std::string_view word);

// A type as a finding names it: by its word in the definition language.
std::string_view BandWord(engine::TQRBandType type);
std::string_view BarWord(engine::TBarType type);

}  // namespace virelo::library::check
