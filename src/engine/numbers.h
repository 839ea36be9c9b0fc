// Exact decimal numbers for computed fields: reading them from the host's
// texts, adding them up and printing them through a spreadsheet-style mask.
//
// A value is a whole number of millionths in 128 bits, kept in 32-bit limbs
// so the 32-bit build, which has no 128-bit integer, computes the same. Sums
// stay exact up to 32 integer digits: a million values of 24 integer digits
// each fit with room to spare.
//
// A leaf of the engine: it includes nothing of ours, so tools can build it in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace virelo::engine {

class Decimal {
 public:
  static constexpr int kDecimals = 6;
  // Integer digits a value read from text may have.
  static constexpr int kMaxReadDigits = 24;

  Decimal() = default;
  static Decimal FromInteger(std::uint32_t n);

  bool Negative() const { return negative_; }
  bool IsZero() const;
  // Set once a sum went past what 128 bits hold; it stays so.
  bool Overflowed() const { return overflowed_; }

  void Add(const Decimal& other);
  // Divided by n (not 0), rounded half away from zero to the last of the six decimals.
  Decimal DividedBy(std::uint32_t n) const;
  // -1, 0 or 1.
  static int Compare(const Decimal& a, const Decimal& b);

  // The magnitude rounded half away from zero to `decimals` (0..6) places, as
  // its integer digits (at least "0") and exactly `decimals` decimal digits.
  void Digits(int decimals, std::string& integer, std::string& fraction) const;

 private:
  friend bool ReadNumber(std::string_view, char, Decimal&);
  using Limbs = std::array<std::uint32_t, 4>;  // least significant first

  Limbs mag_{};
  bool negative_ = false;
  bool overflowed_ = false;
};

// Reads a value written with `decimal` as its decimal separator; the other of
// '.' and ',' groups thousands and is ignored before the decimal separator.
// Spaces around the value and a sign in front are taken. More than six
// decimals are rounded half away from zero; more than kMaxReadDigits integer
// digits, or anything else, is no number: false, and `out` is left as it was.
bool ReadNumber(std::string_view text, char decimal, Decimal& out);

// A mask in the common spreadsheet form: '0' a digit always printed, '#' a
// digit printed when it counts, '.' the decimal point, ',' (anywhere in the
// integer digits) grouping by thousands; text in double quotes, a character
// after '\' and any other character outside the digits are printed as they
// are. Up to three sections split by ';': positive, negative (printed
// without a sign of its own), zero. An empty mask prints every decimal the
// value has, without grouping.
class NumberMask {
 public:
  NumberMask() = default;
  explicit NumberMask(std::string_view mask);

  // With the report's separators: `decimal` for the point, the other of '.'
  // and ',' for grouping. A sum that overflowed prints "###".
  std::string Format(const Decimal& value, char decimal) const;

 private:
  struct Section {
    std::string prefix, suffix;
    bool number = true;  // whether the section prints the number at all
    bool grouping = false;
    int minInteger = 1;
    int minDecimals = 0, maxDecimals = Decimal::kDecimals;
  };
  static Section ReadSection(std::string_view text);
  static std::string Apply(const Section& section, const Decimal& value, char decimal, bool sign);

  std::array<Section, 3> sections_{};
  int count_ = 1;
};

}  // namespace virelo::engine
