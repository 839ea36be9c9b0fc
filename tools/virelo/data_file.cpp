#include "data_file.h"

namespace virelo::cli {

std::string Unescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == 't' || next == 'n' || next == '\\') {
        out += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

DataFile ReadDataFile(std::istream& in) {
  DataFile file;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    const std::size_t first = text.find('\t');
    const std::size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
    if (second == std::string::npos) {
      file.errors.push_back("line " + std::to_string(number) + ": expected band<TAB>item<TAB>value");
      continue;
    }
    DataLine line;
    line.line = number;
    line.band = text.substr(0, first);
    line.item = text.substr(first + 1, second - first - 1);
    line.value = Unescape(text.substr(second + 1));
    if (line.band.empty() || line.item.empty()) {
      file.errors.push_back("line " + std::to_string(number) + ": band and item must not be empty");
      continue;
    }
    file.lines.push_back(std::move(line));
  }
  return file;
}

}  // namespace virelo::cli
