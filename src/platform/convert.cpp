/*
 * Checks the characters of a text before trusting its value, so signs, spaces and exponents are
 * refused with a ConvertError that quotes the text.
 */
#include "platform/convert.h"

#include <charconv>
#include <system_error>

#include "platform/errors.h"
#include "texts/texts.h"

namespace virelo::platform {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int32_t StrToInt(std::string_view text) {
  std::int64_t value = 0;
  bool ok = !text.empty();
  for (char c : text) {
    if (!IsDigit(c)) {
      ok = false;
      break;
    }
    value = value * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is:
    // 2147483648 is refused at its last digit.
    if (value > INT32_MAX) {
      ok = false;
      break;
    }
  }
  if (!ok) throw ConvertError(texts::NotAnInteger(text));
  return static_cast<std::int32_t>(value);
}

double StrToFloat(std::string_view text) {
  std::size_t dots = 0;
  bool ok = !text.empty();
  for (char c : text) {
    if (c == '.') {
      ++dots;
    } else if (!IsDigit(c)) {
      ok = false;
    }
  }
  if (!ok || dots > 1) {
    throw ConvertError(texts::NotAFloat(text));
  }
  // The checks above let a lone dot through as zero, but from_chars would find no number in it.
  if (text == ".") return 0.0;
  // from_chars never looks at the locale; it reads "5." and ".5" whole.
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still fail here, when the value is out of range for a double, such as a 1
  // followed by 400 zeros.
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw ConvertError(texts::NotAFloat(text));
  }
  return value;
}

std::string FloatToStr(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace virelo::platform
