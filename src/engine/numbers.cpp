/*
 * Keeps decimal amounts as a sign and a 128-bit whole number of millionths, reads them from text
 * and writes them through masks. The magnitude helpers work on four 32-bit limbs, lowest first,
 * and know nothing of sign or scale, which the Decimal methods and ReadNumber supply. A mask is
 * split into at most three sections at construction; Format then picks one by sign and rounded
 * value, and Apply builds the text from Digits. Operations here leave zero non-negative, which
 * Compare depends on.
 */
#include "engine/numbers.h"

#include <algorithm>

namespace virelo::engine {
namespace {

using Limbs = std::array<std::uint32_t, 4>;

constexpr std::uint32_t kMillion = 1000000;

bool IsZeroMag(const Limbs& a) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

int CompareMag(const Limbs& a, const Limbs& b) {
  // The top limb weighs most, so the first difference found from the top decides.
  for (int i = 3; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// a += b; true when it carried out of the top limb.
bool AddMag(Limbs& a, const Limbs& b) {
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t s = std::uint64_t{a[i]} + b[i] + carry;
    a[i] = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  return carry != 0;
}

// a -= b, for a >= b.
void SubtractMag(Limbs& a, const Limbs& b) {
  std::int64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    std::int64_t d = std::int64_t{a[i]} - b[i] - borrow;
    // A negative difference borrows 2^32 from the next limb; with a >= b nothing is still owed
    // after the top one.
    borrow = d < 0 ? 1 : 0;
    if (d < 0) d += std::int64_t{1} << 32;
    a[i] = static_cast<std::uint32_t>(d);
  }
}

// a = a * m + add; true when it went past 128 bits.
bool MultiplyAdd(Limbs& a, std::uint32_t m, std::uint32_t add) {
  std::uint64_t carry = add;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t p = std::uint64_t{a[i]} * m + carry;
    a[i] = static_cast<std::uint32_t>(p);
    carry = p >> 32;
  }
  return carry != 0;
}

// a /= d; returns the remainder.
std::uint32_t DivideSmall(Limbs& a, std::uint32_t d) {
  std::uint64_t rem = 0;
  for (int i = 3; i >= 0; --i) {
    // rem is below d, so cur / d stays below 2^32 and the cast loses nothing.
    const std::uint64_t cur = (rem << 32) | a[i];
    a[i] = static_cast<std::uint32_t>(cur / d);
    rem = cur % d;
  }
  return static_cast<std::uint32_t>(rem);
}

std::uint32_t PowerOfTen(int n) {
  std::uint32_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

char GroupingFor(char decimal) { return decimal == ',' ? '.' : ','; }

}  // namespace

Decimal Decimal::FromInteger(std::uint32_t n) {
  Decimal d;
  d.mag_[0] = n;
  // 1 is stored as 1,000,000. This scale has to agree with kDecimals, to which ReadNumber pads.
  MultiplyAdd(d.mag_, kMillion, 0);
  return d;
}

bool Decimal::IsZero() const { return IsZeroMag(mag_); }

void Decimal::Add(const Decimal& other) {
  // Overflow sticks: once either operand has it, later additions cannot clear it, and Format
  // prints "###".
  overflowed_ = overflowed_ || other.overflowed_;
  if (negative_ == other.negative_) {
    if (AddMag(mag_, other.mag_)) overflowed_ = true;
    return;
  }
  if (CompareMag(mag_, other.mag_) >= 0) {
    SubtractMag(mag_, other.mag_);
  } else {
    // SubtractMag needs the larger magnitude first, so the operands swap through a copy and the
    // larger one's sign wins: 2 + (-5) gives 3, negative.
    Limbs m = other.mag_;
    SubtractMag(m, mag_);
    mag_ = m;
    negative_ = other.negative_;
  }
  if (IsZeroMag(mag_)) negative_ = false;
}

// Rounds half away from zero in the last stored decimal: 2 / 3 is 2000000 / 3 = 666666 remainder
// 2, and 4 >= 3 makes it 0.666667. n must not be 0.
Decimal Decimal::DividedBy(std::uint32_t n) const {
  Decimal q = *this;
  const std::uint32_t rem = DivideSmall(q.mag_, n);
  if (std::uint64_t{rem} * 2 >= n) MultiplyAdd(q.mag_, 1, 1);
  if (IsZeroMag(q.mag_)) q.negative_ = false;
  return q;
}

int Decimal::Compare(const Decimal& a, const Decimal& b) {
  if (a.negative_ != b.negative_) return a.negative_ ? -1 : 1;
  const int c = CompareMag(a.mag_, b.mag_);
  return a.negative_ ? -c : c;
}

// Splits the magnitude, without its sign, into digits rounded half up: 1.235 at 2 decimals is
// 1235000 / 10000 = 123 remainder 5000, which rounds to 124, giving "1" and "24". Padding to
// decimals + 1 digits leaves at least one integer digit, so 0.05 gives "0" and "05".
void Decimal::Digits(int decimals, std::string& integer, std::string& fraction) const {
  decimals = std::clamp(decimals, 0, kDecimals);
  Limbs m = mag_;
  const std::uint32_t divisor = PowerOfTen(kDecimals - decimals);
  const std::uint32_t rem = DivideSmall(m, divisor);
  if (divisor > 1 && std::uint64_t{rem} * 2 >= divisor) MultiplyAdd(m, 1, 1);
  std::string digits;
  while (!IsZeroMag(m)) digits.push_back(static_cast<char>('0' + DivideSmall(m, 10)));
  while (digits.size() < static_cast<std::size_t>(decimals) + 1) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  integer.assign(digits, 0, digits.size() - static_cast<std::size_t>(decimals));
  fraction.assign(digits, digits.size() - static_cast<std::size_t>(decimals), std::string::npos);
}

// On failure out is untouched. Grouping characters are skipped wherever they stand before the
// decimal mark, but refused after it.
bool ReadNumber(std::string_view text, char decimal, Decimal& out) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const char grouping = GroupingFor(decimal);
  Limbs mag{};
  int integerDigits = 0, decimals = 0;
  bool anyDigit = false, inDecimals = false, roundUp = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      const auto digit = static_cast<std::uint32_t>(c - '0');
      if (!inDecimals) {
        // Leading zeros do not count towards the digit limit.
        if (integerDigits > 0 || digit != 0) ++integerDigits;
        if (integerDigits > Decimal::kMaxReadDigits) return false;
        MultiplyAdd(mag, 10, digit);
      } else if (decimals < Decimal::kDecimals) {
        MultiplyAdd(mag, 10, digit);
        ++decimals;
      } else if (decimals == Decimal::kDecimals) {
        roundUp = digit >= 5;
        ++decimals;  // the digits after this one only have to be digits
      }
    } else if (c == decimal && !inDecimals) {
      inDecimals = true;
    } else if (c == grouping && !inDecimals) {
      continue;
    } else {
      return false;
    }
  }
  if (!anyDigit) return false;
  // Brings the number to the stored scale: "12.5" arrives as 125 with one decimal and gets five
  // more zeros.
  for (int d = std::min(decimals, Decimal::kDecimals); d < Decimal::kDecimals; ++d) MultiplyAdd(mag, 10, 0);
  if (roundUp) MultiplyAdd(mag, 1, 1);
  out = Decimal();
  out.mag_ = mag;
  out.negative_ = negative && !IsZeroMag(mag);
  return true;
}

NumberMask::NumberMask(std::string_view mask) {
  if (mask.empty()) return;
  count_ = 0;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i <= mask.size(); ++i) {
    if (i < mask.size()) {
      const char c = mask[i];
      // An escaped character is stepped over, so neither "\;" nor an escaped quote splits or opens
      // anything. Inside quotes a backslash is plain text, as in ReadSection.
      if (c == '\\' && !quoted) {
        ++i;
        continue;
      }
      if (c == '"') quoted = !quoted;
      if (c != ';' || quoted) continue;
    }
    // Sections after the third are dropped.
    if (count_ < 3) sections_[static_cast<std::size_t>(count_++)] = ReadSection(mask.substr(start, i - start));
    start = i + 1;
  }
}

// Text before the first placeholder becomes the prefix. The first literal after it ends the
// number, so later placeholders are text too: "0-0" has one integer digit and the suffix "-0".
NumberMask::Section NumberMask::ReadSection(std::string_view text) {
  Section s;
  s.number = false;
  s.minInteger = 0;
  s.maxDecimals = 0;
  bool started = false, ended = false, inDecimals = false;
  const auto literal = [&](std::string_view piece) {
    if (started) {
      ended = true;
      s.suffix += piece;
    } else {
      s.prefix += piece;
    }
  };
  const auto placeholder = [](char c) { return c == '0' || c == '#'; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t close = text.find('"', i + 1);
      // An unclosed quote runs to the end of the section.
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      literal(text.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '\\' && i + 1 < text.size()) {
      literal(text.substr(++i, 1));
    } else if (!ended && placeholder(c)) {
      started = s.number = true;
      if (inDecimals) {
        ++s.maxDecimals;
        if (c == '0') ++s.minDecimals;
      } else if (c == '0') {
        ++s.minInteger;
      }
    } else if (!ended && c == '.' && !inDecimals && (started || (i + 1 < text.size() && placeholder(text[i + 1])))) {
      // A point not followed by a placeholder stays text before the number starts, as in "Nr. 0".
      // Masks use '.' and ',' whatever decimal mark is printed.
      started = s.number = inDecimals = true;
    } else if (!ended && started && !inDecimals && c == ',') {
      s.grouping = true;
    } else {
      literal(text.substr(i, 1));
    }
  }
  return s;
}

// With "#,##0.00 kg" and a decimal comma, 1234.5 becomes "1.234,50 kg". The minus goes before the
// prefix, and a section without placeholders prints only its text.
std::string NumberMask::Apply(const Section& s, const Decimal& value, char decimal, bool sign) {
  std::string out = sign ? "-" : "";
  out += s.prefix;
  if (s.number) {
    std::string integer, fraction;
    value.Digits(s.maxDecimals, integer, fraction);
    while (fraction.size() > static_cast<std::size_t>(s.minDecimals) && fraction.back() == '0') fraction.pop_back();
    // Without a '0' before the point a zero integer part vanishes: "#.##" prints 0.5 as ".5".
    if (integer == "0" && s.minInteger == 0) integer.clear();
    if (integer.size() < static_cast<std::size_t>(s.minInteger)) {
      integer.insert(0, static_cast<std::size_t>(s.minInteger) - integer.size(), '0');
    }
    if (s.grouping) {
      // Works from the right so earlier insertions do not shift later positions; padding zeros are
      // grouped too, so "0,000" prints 7 as "0,007".
      for (std::size_t at = integer.size(); at > 3; at -= 3) integer.insert(at - 3, 1, GroupingFor(decimal));
    }
    out += integer;
    if (!fraction.empty()) {
      out += decimal;
      out += fraction;
    }
  }
  out += s.suffix;
  return out;
}

std::string NumberMask::Format(const Decimal& value, char decimal) const {
  if (value.Overflowed()) return "###";
  const auto roundsToZero = [&](const Section& s) {
    std::string integer, fraction;
    value.Digits(s.maxDecimals, integer, fraction);
    return (integer + fraction).find_first_not_of('0') == std::string::npos;
  };
  const Section& positive = sections_[0];
  if (value.Negative()) {
    const Section& negative = count_ >= 2 ? sections_[1] : positive;
    // A negative section of its own gets no automatic minus. A value that rounds to zero falls
    // through, so -0.004 under "0.00" prints "0.00".
    if (!roundsToZero(negative)) return Apply(negative, value, decimal, count_ < 2);
  }
  // The zero section is chosen by the rounded value, as the positive section would show it, so
  // 0.004 counts as zero at two decimals.
  if (count_ >= 3 && roundsToZero(positive)) return Apply(sections_[2], value, decimal, false);
  return Apply(positive, value, decimal, false);
}

}  // namespace virelo::engine
