/*
 * Converts text for wide-character calls by way of UTF-8, and fetches system messages through the
 * same conversion.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/encoding.h"
#include "platform/wide_text.h"

namespace virelo::platform {

std::wstring Widen(std::string_view text) {
  const std::string utf8 = ToUtf8(text);
  if (utf8.empty()) return {};
  // The first call only measures, in UTF-16 units; the second fills a string of exactly that
  // length. Empty text has to return earlier because the call rejects a zero length.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::string SystemReason(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Without a message n is 0 and buffer stays null, so the view is empty.
  std::wstring_view text(buffer ? buffer : L"", n);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.remove_suffix(1);
  std::string reason = Narrow(text);
  // The view points into this buffer, so it is freed only after Narrow has copied the text.
  LocalFree(buffer);
  return reason;
}

}  // namespace virelo::platform
