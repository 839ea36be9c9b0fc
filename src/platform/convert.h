// Number conversion with "." as the decimal separator, whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace virelo::platform {

// Decimal digits only, at most 2147483647; else ConvertError
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// Digits with at most one "." (leading, trailing or alone); else ConvertError
// "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);

// Shortest text that reads back as the same value ("12.5", "210", "0.1").
std::string FloatToStr(double value);

}  // namespace virelo::platform
