#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/device.h"

namespace virelo::platform {

std::int32_t WriteToDevice(const char* name, const void* data, std::size_t count) {
  if (!name) return -1;
  HANDLE device = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (device == INVALID_HANDLE_VALUE) return -1;
  if (data && count > 0) {
    DWORD written = 0;
    WriteFile(device, data, static_cast<DWORD>(count), &written, nullptr);
  }
  // Hosts that read a result find the close call's, as they always have.
  return CloseHandle(device) ? 1 : 0;
}

}  // namespace virelo::platform
