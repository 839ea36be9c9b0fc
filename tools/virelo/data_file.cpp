/*
 * Turns the text of a data file into lines of band, item and value, and then matches those to the
 * numbered bands and items of a definition. ReadData picks the reader for the format, and the TSV
 * and CSV readers hand each value to AddDataLine. Faults are gathered as "line N: reason" texts,
 * and reading goes on where it can. ResolveData looks the names up through the caller's
 * DataTarget, checks lines that share a record number as a group, and appends its own errors to
 * the caller's list. Its results point into the DataFile, which must outlive them unchanged.
 */
#include "data_file.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "data_readers.h"
#include "text_bytes.h"

namespace virelo::cli {
namespace {

// The checker takes this form apart again: it reads the number after "line " and the reason after
// the first ": ", so the layout has to stay as it is.
std::string AtLine(int line, const std::string& reason) { return "line " + std::to_string(line) + ": " + reason; }

}  // namespace

void AddDataLine(DataFile& file, DataLine&& line) {
  // A refused line leaves an error and is not stored. The names are tested before the value, so a
  // line with a NUL in both gets one error, about the name.
  const auto nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  // A NUL would silently cut the text where the library takes it.
  if (nul(line.band) || nul(line.item)) {
    file.errors.push_back(AtLine(line.line, "a NUL byte (\\x00) in the name " + Escaped(nul(line.band) ? line.band : line.item)));
  } else if (nul(line.value)) {
    file.errors.push_back(AtLine(line.line, "a NUL byte (\\x00) in the value of " + Escaped(line.item)));
  } else {
    file.lines.push_back(std::move(line));
  }
}

std::string Unescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Other pairs and a lone backslash at the end are kept as written. The text C:\\new becomes
    // C:\new, while C:\new becomes "C:", a line feed and "ew", so a path in a TSV value needs its
    // backslashes doubled before t, n or another backslash.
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

namespace {

DataFile ReadTsv(std::string_view all) {
  DataFile file;
  int number = 0;
  for (std::size_t start = 0; start < all.size();) {
    ++number;
    // A last line without a line feed ends at the end of the text; start then moves one past it
    // and the loop stops. Lines are counted before blank ones and comments are skipped, so the
    // numbers match what an editor shows.
    const std::size_t end = std::min(all.find('\n', start), all.size());
    std::string text(all.substr(start, end - start));
    start = end + 1;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    const std::size_t first = text.find('\t');
    // Only the first two tabs separate; later ones stay in the value. The npos test keeps first +
    // 1 from wrapping round to 0 and searching again from the start.
    const std::size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
    if (second == std::string::npos) {
      file.errors.push_back(AtLine(number, "expected band<TAB>item<TAB>value"));
      continue;
    }
    DataLine line;
    line.line = number;
    line.band = text.substr(0, first);
    line.item = text.substr(first + 1, second - first - 1);
    // Escapes are undone in the value alone; band and item names are taken literally.
    line.value = Unescape(text.substr(second + 1));
    if (line.band.empty() || line.item.empty()) {
      file.errors.push_back(AtLine(number, "band and item must not be empty"));
      continue;
    }
    AddDataLine(file, std::move(line));
  }
  return file;
}

struct CsvRow {
  int line = 0;
  std::vector<std::string> cells;
  bool blank = false;  // an empty line, no quotes
};

// RFC 4180 with LF, CRLF or CR line ends (old spreadsheets end lines with a
// lone CR); a quote inside an unquoted field is kept. Reads one row at a
// time, so only the header and the row at hand are held as cells.
class CsvSplitter {
 public:
  // Keeps a view of the text and a reference to the error list, so both must outlive the splitter.
  CsvSplitter(std::string_view text, char delimiter, std::vector<std::string>& errors)
      : text_(text), errors_(errors), delimiter_(delimiter) {}

  // False at the end of the text or at the first row it cannot read.
  bool Next(CsvRow& row) {
    // A failure is final: after a broken quote there is no telling where the next row begins.
    if (failed_ || pos_ >= text_.size()) return false;
    row.line = line_;
    row.cells.clear();
    bool anyQuoted = false;
    for (;;) {
      // Tested before each cell is added, so a row may hold exactly kMaxCsvCells values and the
      // next one fails.
      if (row.cells.size() == kMaxCsvCells) {
        return Fail(AtLine(row.line, "more than " + std::to_string(kMaxCsvCells) + " values in one row"));
      }
      std::string& cell = row.cells.emplace_back();
      if (pos_ < text_.size() && text_[pos_] == '"') {
        anyQuoted = true;
        // Remembered because an unclosed quote is noticed only at the end of the text, perhaps
        // many lines below the one to be mended.
        const int opened = line_;
        ++pos_;
        for (;;) {
          if (pos_ >= text_.size()) return Fail(AtLine(opened, "a quote opened here is not closed"));
          if (text_[pos_] == '"') {
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
              cell += '"';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          // A CRLF inside quotes counts once, at its line feed; a lone CR counts by itself. The
          // characters go into the cell unchanged.
          if (text_[pos_] == '\n' || (text_[pos_] == '\r' && !NextIs(pos_ + 1, '\n'))) ++line_;
          cell += text_[pos_++];
        }
        if (!AtRecordEnd() && text_[pos_] != delimiter_) {
          return Fail(AtLine(line_, "text after a closing quote (a quote in a quoted value is written \"\")"));
        }
      } else {
        const std::size_t from = pos_;
        while (!AtRecordEnd() && text_[pos_] != delimiter_) ++pos_;
        cell.assign(text_.substr(from, pos_ - from));
      }
      if (pos_ < text_.size() && text_[pos_] == delimiter_) {
        ++pos_;
        // A delimiter as the very last character still opens one more, empty cell: "a,b," has
        // three values.
        if (pos_ < text_.size()) continue;
        if (row.cells.size() == kMaxCsvCells) {
          return Fail(AtLine(row.line, "more than " + std::to_string(kMaxCsvCells) + " values in one row"));
        }
        row.cells.emplace_back();
        break;
      }
      // At the end of the text this moves pos_ one past it, which the test at the top of Next
      // allows for.
      pos_ += text_.substr(pos_).starts_with("\r\n") ? 2 : 1;
      ++line_;
      break;
    }
    // A line holding just "" is a record with one empty value, not a blank line, and is therefore
    // not skipped by ReadCsv.
    row.blank = !anyQuoted && row.cells.size() == 1 && row.cells[0].empty();
    return true;
  }

 private:
  bool NextIs(std::size_t p, char c) const { return p < text_.size() && text_[p] == c; }
  bool AtRecordEnd() const { return pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r'; }
  bool Fail(std::string reason) {
    errors_.push_back(std::move(reason));
    failed_ = true;
    return false;
  }

  std::string_view text_;
  std::vector<std::string>& errors_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool failed_ = false;
  char delimiter_;
};

// The separator the header line uses most, outside quotes: spreadsheets
// export with ';' where the decimal mark is ',', and tabs when asked. A
// header of one name has none, and reads as ','.
char DetectDelimiter(std::string_view text) {
  std::size_t comma = 0, semicolon = 0, tab = 0;
  bool quoted = false, started = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A doubled quote flips the state twice and so leaves it as it was. Separators and line ends
    // inside quotes are not counted.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') {
      if (started) break;
      continue;  // blank lines before the header
    }
    started = true;
    comma += c == ',';
    semicolon += c == ';';
    tab += c == '\t';
  }
  // Ties go to the comma first and then to the semicolon. The header "a;b,c;d" has two semicolons
  // and one comma and is split at ';'.
  if (semicolon > comma && semicolon >= tab) return ';';
  if (tab > comma && tab > semicolon) return '\t';
  return ',';
}

DataFile ReadCsv(std::string_view text, const std::string& band, char delimiter) {
  DataFile file;
  // A delimiter of NUL means none was given, and the header decides.
  CsvSplitter split(text, delimiter ? delimiter : DetectDelimiter(text), file.errors);
  CsvRow header, row;
  do {
    if (!split.Next(header)) return file;
  } while (header.blank);
  const std::size_t errorsBefore = file.errors.size();
  int bandColumn = -1;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    if (header.cells[i].empty()) {
      file.errors.push_back(AtLine(header.line, "column " + std::to_string(i + 1) + " has no item name"));
    } else if (header.cells[i] == "band") {
      bandColumn = static_cast<int>(i);
    }
  }
  if (bandColumn < 0 && band.empty()) {
    file.errors.push_back(AtLine(header.line, "no column named band: say which band the rows fill with --band"));
  }
  // All faults of the header are reported together, but no row is read under a header that cannot
  // name its columns.
  if (file.errors.size() > errorsBefore) return file;
  for (int r = 1; split.Next(row);) {
    if (row.blank) continue;
    // Blank lines take no number, while a row refused below does, so no two rows ever share a
    // record number.
    const int record = r++;
    if (row.cells.size() != header.cells.size()) {
      file.errors.push_back(AtLine(row.line, std::to_string(row.cells.size()) +
                                                 (row.cells.size() == 1 ? " value" : " values") +
                                                 " where the header names " + std::to_string(header.cells.size())));
      continue;
    }
    // A reference, not a copy. It stays good while the other cells are moved out below, because
    // the band column itself is passed over there.
    const std::string& rowBand =
        bandColumn >= 0 && !row.cells[bandColumn].empty() ? row.cells[bandColumn] : band;
    if (rowBand.empty()) {
      file.errors.push_back(AtLine(row.line, "no band: the band column is empty and no --band was given"));
      continue;
    }
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      if (static_cast<int>(i) == bandColumn) continue;
      // An empty cell is passed on as an empty value, not left out.
      AddDataLine(file, {row.line, rowBand, header.cells[i], std::move(row.cells[i]), record});
    }
  }
  return file;
}

bool AllDigits(const std::string& s) {
  // Fewer than ten digits keeps the number at 999999999 or below, so std::stoi cannot overflow an
  // int.
  return !s.empty() && s.size() < 10 && s.find_first_not_of("0123456789") == std::string::npos;
}

// The name as written, else as re-encoded between UTF-8 and Windows-1252.
template <typename Find>
std::int32_t FindEncoded(const std::string& name, Find find) {
  if (const std::int32_t found = find(name); found >= 0) return found;
  if (!IsUtf8(name)) return find(Cp1252ToUtf8(name));
  // A name of plain ASCII is the same in both encodings, so it is not looked up a second time.
  if (const auto narrow = Utf8ToCp1252(name); narrow && *narrow != name) return find(*narrow);
  return -1;
}

}  // namespace

std::optional<DataFormat> DataFormatNamed(std::string_view name) {
  if (name == "tsv") return DataFormat::kTsv;
  if (name == "csv") return DataFormat::kCsv;
  if (name == "json") return DataFormat::kJson;
  return std::nullopt;
}

std::optional<char> DelimiterNamed(std::string_view name) {
  if (name == "tab" || name == "\\t") return '\t';
  // The quote and the line ends have their own meaning in CSV, and NUL is what ReadCsv takes as no
  // delimiter given.
  if (name.size() != 1 || name[0] == '"' || name[0] == '\n' || name[0] == '\r' || name[0] == '\0') return std::nullopt;
  return name[0];
}

DataFormat DataFormatOf(std::string_view path) {
  std::string lower(path);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto endsWith = [&](std::string_view s) { return lower.ends_with(s); };
  if (endsWith(".csv")) return DataFormat::kCsv;
  if (endsWith(".json")) return DataFormat::kJson;
  return DataFormat::kTsv;
}

DataFile ReadData(std::string_view text, DataFormat format, const std::string& band, char delimiter) {
  // Left in place, the byte order mark would become part of the first name and that name would not
  // be found.
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  switch (format) {
    case DataFormat::kCsv:
      return ReadCsv(text, band, delimiter);
    case DataFormat::kJson:
      return ReadJson(text, band);
    case DataFormat::kTsv:
      break;
  }
  return ReadTsv(text);
}

DataFile ReadDataFile(std::istream& in) {
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ReadData(text, DataFormat::kTsv);
}

std::vector<StoredValue> ResolveData(const DataFile& file, const DataTarget& target,
                                     std::vector<std::string>& errors) {
  std::vector<StoredValue> values;
  values.reserve(file.lines.size());
  // The record stored last: a record is new to the library only when its band
  // differs or an item number does not rise.
  struct Last {
    std::int32_t band = -1, lastItem = -1;
    const DataLine* first = nullptr;
  } last;
  const auto& lines = file.lines;
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t end = i + 1;
    // Lines with a negative record number stand alone; neighbouring lines with the same number
    // from 0 up form one group.
    if (lines[i].record >= 0) {
      while (end < lines.size() && lines[end].record == lines[i].record) ++end;
    }
    const std::size_t begin = values.size();
    bool ok = true;
    for (std::size_t k = i; k < end; ++k) {
      const DataLine& line = lines[k];
      const std::int32_t band = FindEncoded(line.band, [&](const std::string& name) {
        const std::int32_t byName = target.findBand(name);
        // A name wins over a number: "3" is first sought as a band of that name, then taken as
        // band 3, counted from 0. The item lookup below follows the same rule.
        if (byName >= 0 || !AllDigits(name)) return byName;
        return target.itemCount(std::stoi(name)) >= 0 ? std::stoi(name) : -1;
      });
      if (band < 0) {
        errors.push_back(AtLine(line.line, "no band " + Escaped(line.band)));
        ok = false;
        continue;
      }
      const std::int32_t item = FindEncoded(line.item, [&](const std::string& name) {
        const std::int32_t byName = target.findItem(band, name);
        if (byName >= 0 || !AllDigits(name)) return byName;
        return std::stoi(name) < target.itemCount(band) ? std::stoi(name) : -1;
      });
      if (item < 0) {
        errors.push_back(AtLine(line.line, "band " + Escaped(line.band) + " has no item " + Escaped(line.item)));
        ok = false;
        continue;
      }
      values.push_back({band, item, &line.value, &line});
    }
    // Groups with an unresolved name are left out, as their order and gaps would mislead the two
    // tests below. Their resolved values stay in the result.
    if (lines[i].record >= 0 && ok && values.size() > begin) {
      const auto first = values.begin() + static_cast<std::ptrdiff_t>(begin);
      // Puts the items in rising order, with equal ones in file order, so twice[1] is the later of
      // the two in the file.
      std::stable_sort(first, values.end(), [](const StoredValue& a, const StoredValue& b) { return a.item < b.item; });
      const auto twice = std::adjacent_find(
          first, values.end(), [](const StoredValue& a, const StoredValue& b) { return a.item == b.item; });
      if (twice != values.end()) {
        errors.push_back(AtLine(twice[1].source->line, "the item " + Escaped(twice[1].source->item) +
                                                           " twice in one record"));
      } else if (last.first && first->band == last.band && first->item > last.lastItem) {
        errors.push_back(AtLine(lines[i].line, "this record would continue the one before it (line " +
                                                   std::to_string(last.first->line) + "): give it a value for " +
                                                   Escaped(last.first->item)));
      }
      // After the sort these are the group's lowest item as first and its highest as lastItem,
      // ready for the comparison with the next record.
      last = {first->band, values.back().item, first->source};
    }
    i = end;
  }
  return values;
}

}  // namespace virelo::cli
