#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/device.h"

namespace virelo::platform {
namespace {

// Waits for an overlapped write up to the deadline; true when every byte went.
bool WriteWithin(HANDLE device, const void* data, DWORD count, DWORD milliseconds) {
  // A serial port ends a stalled write in its driver as well.
  COMMTIMEOUTS timeouts;
  if (GetCommTimeouts(device, &timeouts)) {
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = milliseconds;
    SetCommTimeouts(device, &timeouts);
  }
  OVERLAPPED overlapped{};  // offset 0: a file is written over from its start
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!overlapped.hEvent) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(device, data, count, nullptr, &overlapped);
  if (ok || GetLastError() == ERROR_IO_PENDING) {
    if (!ok && WaitForSingleObject(overlapped.hEvent, milliseconds) != WAIT_OBJECT_0) CancelIo(device);
    ok = GetOverlappedResult(device, &overlapped, &written, TRUE);
  }
  CloseHandle(overlapped.hEvent);
  return ok && written == count;
}

}  // namespace

std::int32_t WriteToDevice(const char* name, const void* data, std::size_t count) {
  if (!name) return -1;
  HANDLE device = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (device == INVALID_HANDLE_VALUE) return -1;
  bool sent = true;
  if (data && count > 0) {
    sent = WriteWithin(device, data, static_cast<DWORD>(count), static_cast<DWORD>(kDeviceWait.count()));
  }
  // Hosts that read a result find the close call's, as they always have.
  const BOOL closed = CloseHandle(device);
  if (!sent) return -1;
  return closed ? 1 : 0;
}

}  // namespace virelo::platform
