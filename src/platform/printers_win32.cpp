// The printer list from the spooler: local printers and connections to
// shared ones. Names and descriptions are kept in UTF-8, as the print system
// on other systems gives them; patterns and the job's printer take them there.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winspool.h>

#include <cwchar>
#include <vector>

#include "platform/print_job.h"
#include "platform/printers.h"
#include "platform/win32_text.h"
#include "texts/texts.h"

namespace virelo::platform {
namespace {

constexpr DWORD kWhich = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
constexpr DWORD kLevel = 2;  // the first level that carries the comment

std::wstring DefaultPrinter() {
  DWORD length = 0;
  GetDefaultPrinterW(nullptr, &length);
  if (length == 0) return {};
  std::wstring name(length, L'\0');
  if (!GetDefaultPrinterW(name.data(), &length)) return {};
  name.resize(std::wcslen(name.c_str()));
  return name;
}

}  // namespace

PrinterList QueryPrinters() {
  PrinterList list;
  // A printer added between the two calls makes the second one ask for more.
  std::vector<BYTE> buffer;
  DWORD count = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD needed = 0;
    if (EnumPrintersW(kWhich, nullptr, kLevel, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) break;
    count = 0;
    // The spooler not running is not a system without printers: the list is asked for again.
    if (const DWORD error = GetLastError(); error != ERROR_INSUFFICIENT_BUFFER) {
      list.error = texts::PrinterListUnreadable(texts::PrintServerUnreachable(SystemMessage(error)));
      return list;
    }
    buffer.resize(needed);
  }
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  const std::wstring defaultName = DefaultPrinter();
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_INFO_2W& p = printers[i];
    if (!p.pPrinterName) continue;
    if (!defaultName.empty() && _wcsicmp(p.pPrinterName, defaultName.c_str()) == 0) {
      list.defaultIndex = static_cast<int>(list.printers.size());
    }
    list.printers.push_back({Utf8FromWide(p.pPrinterName), p.pComment ? Utf8FromWide(p.pComment) : std::string()});
  }
  return list;
}

// The spooler's calls take no deadline of ours.
void SetPrintServerDeadline(double) {}

// The spooler's jobs are not followed here: their fate stays unknown.
JobOutcome WaitForJob(const std::string&, int, double) { return {JobState::Unknown, std::string(texts::kJobNotFollowed)}; }

}  // namespace virelo::platform
