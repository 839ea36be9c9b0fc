// Host texts are 8-bit bytes. Text that is valid UTF-8 is taken as UTF-8,
// anything else as Windows-1252, the code page of the hosts we serve.
#pragma once

#include <string>
#include <string_view>

namespace virelo::platform {

bool IsValidUtf8(std::string_view bytes);
std::string ToUtf8(std::string_view bytes);

}  // namespace virelo::platform
