// Value files for the command line, in three formats:
//   TSV   one value per line, band<TAB>item<TAB>value, in record order exactly
//         as a host would store them; \t, \n and \\ in values stand for a tab,
//         a line break and a backslash; blank lines and lines starting with #
//         are skipped.
//   CSV   a header row naming the items, then one record per row (RFC 4180
//         quoting); the band is given apart or by a column named "band".
//         Values are separated by ',', ';' or tabs, whichever the header
//         line holds most of, or by the delimiter given.
//   JSON  an array of objects, one record each: {"band": "VENTA", "CODIGO": "000123"};
//         numbers keep their text, true/false are words, null is an empty value.
// Bands and items by name or number. A leading UTF-8 byte order mark is skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virelo::cli {

struct DataLine {
  int line = 0;  // 1-based, for messages
  std::string band, item, value;
  int record = -1;  // CSV and JSON: the record (row or object) it belongs to
};

struct DataFile {
  std::vector<DataLine> lines;
  std::vector<std::string> errors;  // "line N: reason"
};

enum class DataFormat { kTsv, kCsv, kJson };

std::optional<DataFormat> DataFormatNamed(std::string_view name);  // "tsv", "csv", "json"
DataFormat DataFormatOf(std::string_view path);                    // by extension; TSV by default
// A CSV delimiter as given on the command line: one character, or "tab";
// nothing for a quote, a line break or anything longer.
std::optional<char> DelimiterNamed(std::string_view name);

// `band` is the band of CSV rows and JSON objects that name none.
// The values a CSV row may hold: as many columns as the widest spreadsheet.
// A row with more is refused rather than read into memory cell by cell.
inline constexpr std::size_t kMaxCsvCells = 16384;

// `delimiter` separates CSV values; 0: the one the header line uses.
DataFile ReadData(std::string_view text, DataFormat format, const std::string& band = {}, char delimiter = 0);
DataFile ReadDataFile(std::istream& in);  // TSV
std::string Unescape(const std::string& text);

// Numbers a host stores values under; the look-ups answer -1 for an unknown name.
struct DataTarget {
  std::function<std::int32_t(const std::string& name)> findBand;
  std::function<std::int32_t(std::int32_t band, const std::string& name)> findItem;
  std::function<std::int32_t(std::int32_t band)> itemCount;  // -1 for no such band
};

struct StoredValue {
  std::int32_t band, item;
  const std::string* value;  // into the DataFile
  const DataLine* source;
};

// The values in the order to store them. A name that matches only after
// re-encoding between UTF-8 and Windows-1252 matches. Within a CSV or JSON
// record the values go in item order, so that each record is one record of
// the report; unknown names and records that would merge are errors.
std::vector<StoredValue> ResolveData(const DataFile& file, const DataTarget& target, std::vector<std::string>& errors);

}  // namespace virelo::cli
