// Host texts are 8-bit bytes. Text that is valid UTF-8 is taken as UTF-8,
// anything else in the hosts' 8-bit code page: Windows-1252 here, the
// system's ANSI code page on Windows (1252 on the systems we serve).
#pragma once

#include <string>
#include <string_view>

namespace virelo::platform {

bool IsValidUtf8(std::string_view bytes);
std::string ToUtf8(std::string_view bytes);

// The hosts' 8-bit code page to UTF-8, whatever the bytes; one file per system.
std::string AnsiToUtf8(std::string_view bytes);

}  // namespace virelo::platform
