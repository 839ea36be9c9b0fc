// The line list every text field holds: plain lines, some of the form name=value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace virelo::platform {

class TStringList {
 public:
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Clear() { lines_.clear(); }
  std::size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  const std::string& operator[](std::size_t i) const { return lines_[i]; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // The text before the first "=" of a line (the whole line when it has none).
  static std::string_view NamePart(std::string_view line) {
    return line.substr(0, line.find('='));
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace virelo::platform
