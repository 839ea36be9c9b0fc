// Text tables whose columns are as wide as their widest cell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace virelo::cli {

// Width on a terminal: UTF-8 continuation bytes take no column.
inline std::size_t Columns(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The cells are kept end to end in one text, and the widths as rows come:
// a table of a hundred thousand rows costs about its text, not a string per cell.
class Table {
 public:
  explicit Table(const std::vector<std::string>& header) { Add(header); }
  void Add(const std::vector<std::string>& row) {
    widths_.resize(std::max(widths_.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) {
      widths_[i] = std::max(widths_[i], Columns(row[i]));
      text_ += row[i];
      cellEnds_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    rowEnds_.push_back(static_cast<std::uint32_t>(cellEnds_.size()));
  }
  // Gives back what the vectors grew by beyond the rows: for a table kept a while.
  void Trim() {
    text_.shrink_to_fit();
    cellEnds_.shrink_to_fit();
    rowEnds_.shrink_to_fit();
  }
  void Print(std::ostream& out, const std::string& indent) const {
    std::size_t cell = 0, start = 0;
    std::string line;
    for (const std::uint32_t rowEnd : rowEnds_) {
      line = indent;
      for (std::size_t column = 0; cell < rowEnd; ++cell, ++column) {
        const std::string_view text(text_.data() + start, cellEnds_[cell] - start);
        start = cellEnds_[cell];
        line += text;
        if (cell + 1 < rowEnd) line.append(widths_[column] - Columns(text) + 2, ' ');
      }
      out << line << "\n";
    }
  }

 private:
  std::string text_;
  // A table's text stays far below 4 GB: the description it comes from is
  // itself limited to 2 GB.
  std::vector<std::uint32_t> cellEnds_;  // in text_
  std::vector<std::uint32_t> rowEnds_;   // in cellEnds_
  std::vector<std::size_t> widths_;
};

}  // namespace virelo::cli
