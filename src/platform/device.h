// Writing a byte sequence to a device, such as a cash drawer's port.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace virelo::platform {

// How long a device may take to accept the bytes, from the open to the last
// byte: a drawer that takes nothing must not hang the till.
inline constexpr std::chrono::milliseconds kDeviceWait{3000};

// Opens an existing device or file for reading and writing (never creating
// or truncating it), writes the bytes and closes it. -1 when it could not be
// opened, the write failed, or the time ran out with bytes left (a partial
// write is a failure); otherwise 1 (on Windows the close call's result, as
// hosts there have always read it).
std::int32_t WriteToDevice(const char* name, const void* data, std::size_t count);

}  // namespace virelo::platform
