// Checking a definition file: what the reader skipped or fell back on, and
// what the report it builds could not print as meant.
#pragma once

#include <string>
#include <string_view>

namespace virelo::library {

// Reads the file into a report of its own (never the active one) with an
// observer on the reader, and returns the findings and the shape of the
// report as a JSON object. Nothing is shown in a message box.
std::string CheckDefinition(const char* path);

// The one-line explanation of a finding's code; empty for an unknown code.
std::string_view ExplainCode(std::string_view code);

}  // namespace virelo::library
