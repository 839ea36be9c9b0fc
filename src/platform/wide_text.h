// Text in the form the system's wide-character calls take and give, and the
// system's own reason for an error code. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace virelo::platform {

// UTF-8 to UTF-16; bytes that are not UTF-8 are read as Windows-1252, as
// everywhere else host texts are drawn.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);  // UTF-16 to UTF-8
// The system's message for an error code in UTF-8, without its line end;
// empty when the system has none.
std::string SystemReason(unsigned long code);

}  // namespace virelo::platform
