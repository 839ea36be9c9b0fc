/*
 * Converts between narrow code pages, UTF-16 and UTF-8, and words system errors in UTF-8. Each
 * conversion calls the system twice, first for the length and then to fill a string of that size;
 * ANSI text reaches UTF-8 by way of UTF-16.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/encoding.h"
#include "platform/win32_text.h"
#include "texts/texts.h"

namespace virelo::platform {
namespace {

std::wstring Widen(UINT codePage, std::string_view bytes) {
  // The system call refuses a length of zero, so empty input is answered here.
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // A failed call gives 0 and so an empty string, which callers cannot tell from empty input.
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) { return Widen(CP_UTF8, utf8); }

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring WideFromHost(std::string_view bytes) { return WideFromUtf8(ToUtf8(bytes)); }

// The hosts' own code page (GetACP), 1252 on the systems we serve.
std::string AnsiToUtf8(std::string_view bytes) { return Utf8FromWide(Widen(CP_ACP, bytes)); }

std::string SystemMessage(unsigned long error) {
  wchar_t* text = nullptr;
  // The system allocates the text and stores its address in the pointer, hence the cast; LocalFree
  // releases it. Inserts such as %1 stay as they are, since no arguments are passed.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
  if (wide.empty()) return texts::SystemError(error);
  return Utf8FromWide(wide);
}

}  // namespace virelo::platform
