// Texts between our UTF-8 and Win32's UTF-16, for the Windows files only.
#pragma once

#include <string>
#include <string_view>

namespace virelo::platform {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
// Host bytes (UTF-8 or the ANSI code page, as ToUtf8 reads them) for a W function.
std::wstring WideFromHost(std::string_view bytes);
// The system's text for an error code from GetLastError, without the line end.
std::string SystemMessage(unsigned long error);

}  // namespace virelo::platform
