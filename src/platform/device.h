// Writing a byte sequence to a device, such as a cash drawer's port.
#pragma once

#include <cstddef>
#include <cstdint>

namespace virelo::platform {

// Opens an existing device or file for reading and writing (never creating
// or truncating it), writes the bytes in one call and closes it.
// -1 when it could not be opened, 1 otherwise; the write is not checked.
std::int32_t WriteToDevice(const char* name, const void* data, std::size_t count);

}  // namespace virelo::platform
