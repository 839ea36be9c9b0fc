// The clock reports print: SOURCE_DATE_EPOCH, when set, fixes it so the same
// input gives the same output.
#pragma once

#include <cstdint>
#include <optional>

namespace virelo::platform {

// Seconds since 1970 from SOURCE_DATE_EPOCH, when it holds a valid number.
std::optional<std::int64_t> SourceDateEpoch();

// Wall-clock seconds to print (local time folded in, so they read as UTC).
std::int64_t ReportClock();

}  // namespace virelo::platform
