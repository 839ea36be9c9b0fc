// Wildcard matching of names against a pattern: * any run, ? one character,
// [set] one character of a set (ranges A-F, [!..] negates). The whole name
// must match; letters a to z compare without regard to case.
#pragma once

#include <string_view>

namespace virelo::platform {

bool MatchesMask(std::string_view name, std::string_view pattern);

}  // namespace virelo::platform
