#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/call_stack.h"
#include "platform/system.h"
#include "platform/win32_text.h"

namespace virelo::platform {
namespace {

// FILETIME counts 100 ns steps from 1601.
constexpr std::int64_t kEpochDifference = 116444736000000000;

std::int64_t NsSince1970(const FILETIME& ft) {
  const std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (ticks - kEpochDifference) * 100;
}

}  // namespace

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

std::tm UtcTime(std::int64_t seconds) {
  const __time64_t t = seconds;
  std::tm tm{};
  _gmtime64_s(&tm, &t);
  return tm;
}

std::int64_t LocalOffset(std::int64_t seconds) {
  // The zone's rules at that moment, daylight saving included: the local
  // calendar fields read back as if they were UTC.
  const __time64_t t = seconds;
  std::tm local{};
  if (_localtime64_s(&local, &t) != 0) return 0;
  return static_cast<std::int64_t>(_mkgmtime64(&local)) - seconds;
}

FileStatus StatFile(const std::string& path) {
  FileStatus status;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    status.error = SystemMessage(GetLastError());
    return status;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = FileKind::Directory;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
    status.kind = FileKind::Other;
  } else {
    status.kind = FileKind::Regular;
  }
  status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  status.modifiedNs = NsSince1970(data.ftLastWriteTime);
  return status;
}

void BarrierOnEveryThread() noexcept {
  // Looked up rather than imported: a host on a system older than the call
  // still loads the DLL.
  using Flush = VOID(WINAPI*)();
  static const Flush flush = reinterpret_cast<Flush>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "FlushProcessWriteBuffers")));
  if (flush) {
    flush();
    return;
  }
  // Taking write access from a page every thread may have touched makes the
  // system interrupt each processor that runs one of them, which serialises it.
  static void* const page = ::VirtualAlloc(nullptr, 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (page) {
    DWORD old = 0;
    static_cast<volatile char*>(page)[0] = 1;
    if (::VirtualProtect(page, 1, PAGE_READONLY, &old)) ::VirtualProtect(page, 1, PAGE_READWRITE, &old);
  }
  ::MemoryBarrier();
}

bool InThisImage(std::uintptr_t address) noexcept {
  HMODULE ours = nullptr, theirs = nullptr;
  constexpr DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  return ::GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&InThisImage), &ours) &&
         ::GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(address), &theirs) && ours == theirs;
}

}  // namespace virelo::platform
