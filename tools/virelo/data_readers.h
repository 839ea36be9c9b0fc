// Parts of the value-file reader shared between its files.
#pragma once

#include <string>
#include <string_view>

#include "data_file.h"

namespace virelo::cli {

// Adds the line, or an error when a name or the value holds a NUL byte.
void AddDataLine(DataFile& file, DataLine&& line);

DataFile ReadJson(std::string_view text, const std::string& band);

}  // namespace virelo::cli
