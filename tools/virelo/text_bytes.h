// Bytes of names and values as people see them: UTF-8 or Windows-1252, and
// the invisible ones shown in messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace virelo::cli {

bool IsUtf8(std::string_view text);

// Windows-1252 to UTF-8; every byte has a character (the five unassigned ones
// keep their C1 code point, as Windows converts them).
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 to Windows-1252; nothing when the text is not UTF-8 or holds a
// character the code page lacks.
std::optional<std::string> Utf8ToCp1252(std::string_view text);

// The text with control characters, invisible or non-breaking characters
// (a byte order mark, zero-width spaces, ...) and bytes that are not UTF-8
// written as \xNN per byte.
std::string Escaped(std::string_view text);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace virelo::cli
