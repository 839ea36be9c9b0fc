// Value files for the command line: one value per line,
//   band<TAB>item<TAB>value
// band and item by name or number, in record order exactly as a host would
// store them. In values \t, \n and \\ stand for a tab, a line break and a
// backslash. Blank lines and lines starting with # are skipped.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace virelo::cli {

struct DataLine {
  int line = 0;  // 1-based, for messages
  std::string band, item, value;
};

struct DataFile {
  std::vector<DataLine> lines;
  std::vector<std::string> errors;  // "line N: reason"
};

DataFile ReadDataFile(std::istream& in);
std::string Unescape(const std::string& text);

}  // namespace virelo::cli
