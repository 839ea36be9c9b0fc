/*
 * Picks the time a report prints: a valid SOURCE_DATE_EPOCH is returned as it stands, without a
 * local offset, and otherwise the system time is shifted by LocalOffset for that moment.
 */
#include "platform/clock.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/system.h"

namespace virelo::platform {

std::optional<std::int64_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (!text || !*text) return std::nullopt;
  std::int64_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  // The number must fill the whole text: "12x" stops at the x and an overflowing value sets ec, so
  // both count as unset.
  if (ec != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

std::int64_t ReportClock() {
  if (const auto epoch = SourceDateEpoch()) return *epoch;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  return now + LocalOffset(now);
}

}  // namespace virelo::platform
