/*
 * Converts text between UTF-8 and Windows-1252 and makes hidden or malformed bytes visible.
 * Reading UTF-8 goes through one strict decoder, which reports malformed input as length 0; the
 * validity check and the conversion to Windows-1252 stop there, while the escaping carries on. The
 * two conversions share one table for bytes 0x80 to 0x9F, indexed in one direction and searched in
 * the other, so every byte survives a round trip.
 */
#include "text_bytes.h"

#include <cstdint>
#include <cstdio>

namespace virelo::cli {
namespace {

// 0x80-0x9F of Windows-1252; the unassigned bytes keep their own value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code point at text[i] and its length in bytes; length 0 for bytes that are not UTF-8.
std::pair<char32_t, std::size_t> Decode(std::string_view text, std::size_t i) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and pass the ASCII test
  // below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t cp = 0, min = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  // A sequence cut off by the end of the text is rejected before its missing bytes are read. The
  // caller must pass i below text.size(), since the lead byte is read unchecked.
  if (i + length > text.size()) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not UTF-8.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, length};
}

// Writes at most three bytes, enough for the table's code points: 0x20AC becomes E2 82 AC.
void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool Invisible(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0xA0) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF;
}

void Hex(std::string_view bytes, std::string& out) {
  for (unsigned char c : bytes) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
    out += buffer;
  }
}

}  // namespace

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Decode(text, i).second;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    Encode(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char32_t{c}, out);
  }
  return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = Decode(text, i);
    if (length == 0) return std::nullopt;
    i += length;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    // The index found gives the byte back: U+20AC is at 0, so 0x80. U+0080 is not in the table and
    // fails.
    std::size_t k = 0;
    while (k < 32 && kHigh[k] != cp) ++k;
    if (k == 32) return std::nullopt;
    out += static_cast<char>(0x80 + k);
  }
  return out;
}

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = Decode(text, i);
    // A malformed byte is escaped alone, so the loop still advances and the next byte gets a fresh
    // decode.
    const std::size_t n = length == 0 ? 1 : length;
    if (length == 0 || Invisible(cp)) {
      Hex(text.substr(i, n), out);
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace virelo::cli
