// The command line's value-file reader, compiled from the tool's own source.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data_file.h"
#include "text_bytes.h"

namespace virelo::cli {
namespace {

struct Expected {
  int line;
  std::string band, item, value;
  // Cases without records, the tab-separated ones, leave this at -1. The test compares its sign,
  // and whether two neighbours are equal, not the number itself. That is why the CSV cases may
  // count from 1 and the JSON cases from 0.
  int record = -1;
};

struct Case {
  // Also the source of the test's name: the characters that are not letters or digits turn into
  // underscores. Two descriptions that differ only in punctuation would therefore collide, and
  // GoogleTest refuses duplicate names.
  const char* why;
  // A std::string rather than a char pointer, so that an input can hold a NUL byte. Such inputs
  // need the s suffix on their literal, because a conversion from a plain literal stops at the
  // first NUL.
  std::string input;
  std::vector<Expected> lines;
  // In the order the reader reports them, since entry i is compared with error i. Empty means that
  // the input must read without errors.
  std::vector<int> errorLines;  // each error must start with "line N: "
  // This field and the two after it have defaults, so tab-separated cases can end after their
  // error list. The band and the delimiter are passed on just for the other formats.
  DataFormat format = DataFormat::kTsv;
  std::string band = "";  // for CSV rows and JSON records without one
  char delimiter = 0;     // CSV: 0 to take it from the header line
};

constexpr auto kCsv = DataFormat::kCsv;
constexpr auto kJson = DataFormat::kJson;
using namespace std::string_literals;  // values with NUL bytes

const Case kCases[] = {
    {"one value", "VENTA\tCODIGO\t000123\n", {{1, "VENTA", "CODIGO", "000123"}}, {}},
    {"last line without a line break", "0\t1\tx", {{1, "0", "1", "x"}}, {}},
    {"empty value", "B\tI\t\n", {{1, "B", "I", ""}}, {}},
    {"escapes", "B\tI\ta\\tb\\nc\\\\d\n", {{1, "B", "I", "a\tb\nc\\d"}}, {}},
    {"an escaped backslash before t is no tab", "B\tI\t\\\\t\n", {{1, "B", "I", "\\t"}}, {}},
    {"unknown escape kept", "B\tI\tC:\\dir\\q\n", {{1, "B", "I", "C:\\dir\\q"}}, {}},
    {"trailing backslash kept", "B\tI\tend\\\n", {{1, "B", "I", "end\\"}}, {}},
    {"tabs after the second belong to the value", "B\tI\ta\tb\n", {{1, "B", "I", "a\tb"}}, {}},
    {"CRLF line ends", "B\tI\tv\r\nB\tJ\tw\r\n", {{1, "B", "I", "v"}, {2, "B", "J", "w"}}, {}},
    {"a CR inside a value stays", "B\tI\ta\rb\n", {{1, "B", "I", "a\rb"}}, {}},
    {"comments and blank lines are skipped but counted",
     "# header\n\nB\tI\tv\n\n# more\nB\tJ\tw\n",
     {{3, "B", "I", "v"}, {6, "B", "J", "w"}},
     {}},
    {"# only at the start makes a comment", "B\tI\t# not a comment\n", {{1, "B", "I", "# not a comment"}}, {}},
    {"bytes pass unchanged", "B\tI\tA\xF1o Niño\n", {{1, "B", "I", "A\xF1o Niño"}}, {}},
    {"no tab", "B I v\n", {}, {1}},
    {"one tab", "# c\nB\tI\n", {}, {2}},
    {"empty band", "\tI\tv\n", {}, {1}},
    {"empty item", "B\t\tv\n", {}, {1}},
    {"errors do not stop the reading", "B\tI\tv\nbad\nB\tJ\tw\n\tx\ty\r\n",
     {{1, "B", "I", "v"}, {3, "B", "J", "w"}},
     {2, 4}},
    {"a byte order mark is skipped", "\xEF\xBB\xBF" "B\tI\tv\n", {{1, "B", "I", "v"}}, {}},
    {"one mark only: a second one belongs to the name", "\xEF\xBB\xBF\xEF\xBB\xBF" "B\tI\tv\n",
     {{1, "\xEF\xBB\xBF" "B", "I", "v"}}, {}},
    {"a NUL in a value is an error", "B\tI\tv\nB\tI\tA\0B\nB\tI\tw\n"s, {{1, "B", "I", "v"}, {3, "B", "I", "w"}}, {2}},
    {"a NUL in a name is an error", "B\0\tI\tv\n"s, {}, {1}},

    // CSV: a header row of item names, a record per row.
    {"csv rows are records", "CODIGO,NOMBRE\n1,Pan\n2,Leche\n",
     {{2, "V", "CODIGO", "1", 1}, {2, "V", "NOMBRE", "Pan", 1}, {3, "V", "CODIGO", "2", 2}, {3, "V", "NOMBRE", "Leche", 2}},
     {}, kCsv, "V"},
    {"csv quoting: commas, doubled quotes, line breaks", "A,B\n\"x, y\",\"say \"\"hi\"\"\"\n\"two\nlines\",z\n3,4\n",
     {{2, "V", "A", "x, y", 1}, {2, "V", "B", "say \"hi\"", 1}, {3, "V", "A", "two\nlines", 2}, {3, "V", "B", "z", 2},
      {5, "V", "A", "3", 3}, {5, "V", "B", "4", 3}},
     {}, kCsv, "V"},
    {"csv CRLF, no final line break, empty last value", "A,B\r\n1,\r\n2,x",
     {{2, "V", "A", "1", 1}, {2, "V", "B", "", 1}, {3, "V", "A", "2", 2}, {3, "V", "B", "x", 2}}, {}, kCsv, "V"},
    {"csv CR-only line ends", "A,B\r1,x\r2,y\r",
     {{2, "V", "A", "1", 1}, {2, "V", "B", "x", 1}, {3, "V", "A", "2", 2}, {3, "V", "B", "y", 2}}, {}, kCsv, "V"},
    {"csv CR, CRLF and LF mixed; a blank CR line skipped", "A\r\n1\r\r2\n3",
     {{2, "V", "A", "1", 1}, {4, "V", "A", "2", 2}, {5, "V", "A", "3", 3}}, {}, kCsv, "V"},
    {"csv a CR line break in quotes stays and is counted", "A,B\r\"two\rlines\",z\r3,\"\r\n\"\r4,5",
     {{2, "V", "A", "two\rlines", 1}, {2, "V", "B", "z", 1}, {4, "V", "A", "3", 2}, {4, "V", "B", "\r\n", 2},
      {6, "V", "A", "4", 3}, {6, "V", "B", "5", 3}},
     {}, kCsv, "V"},
    {"csv blank lines are skipped, a quoted empty value is not", "A\n\n\"\"\n\nx\n",
     {{3, "V", "A", "", 2}, {5, "V", "A", "x", 3}}, {}, kCsv, "V"},
    {"csv a quote inside an unquoted value is kept", "A\n12\" pizza\n", {{2, "V", "A", "12\" pizza", 1}}, {}, kCsv, "V"},
    {"csv a band column names each row's band, else --band", "band,A\nX,1\n,2\n",
     {{2, "X", "A", "1", 1}, {3, "V", "A", "2", 2}}, {}, kCsv, "V"},
    {"csv a byte order mark before the header", "\xEF\xBB\xBF" "A\n1\n", {{2, "V", "A", "1", 1}}, {}, kCsv, "V"},
    {"csv no band column and no --band", "A\n1\n", {}, {1}, kCsv, ""},
    {"csv a header without a name", "A,,C\n1,2,3\n", {}, {1}, kCsv, "V"},
    {"csv a row of the wrong width, the others read", "A,B\n1\n2,3\n4,5,6\n",
     {{3, "V", "A", "2", 2}, {3, "V", "B", "3", 2}}, {2, 4}, kCsv, "V"},
    {"csv an unclosed quote names the line it opened on", "A\n1\n\"open\nmore\n", {{2, "V", "A", "1", 1}}, {3}, kCsv, "V"},
    {"csv text after a closing quote", "A\n\"x\"y\n", {}, {2}, kCsv, "V"},
    {"csv a NUL in a value", "A\nx\0y\n"s, {}, {2}, kCsv, "V"},

    // CSV separators: the header line's, or the one given.
    {"csv ';' from the header; ',' and quoted ';' in values stay", "CODIGO;IMPORTE\n1;4,50\n2;\"a;b\"\n",
     {{2, "V", "CODIGO", "1", 1}, {2, "V", "IMPORTE", "4,50", 1}, {3, "V", "CODIGO", "2", 2}, {3, "V", "IMPORTE", "a;b", 2}},
     {}, kCsv, "V"},
    {"csv tabs from the header", "A\tB\r\n1\t2,5\r\n", {{2, "V", "A", "1", 1}, {2, "V", "B", "2,5", 1}}, {}, kCsv, "V"},
    {"csv the header after blank lines decides", "\n\nA;B\n1;2\n", {{4, "V", "A", "1", 1}, {4, "V", "B", "2", 1}}, {},
     kCsv, "V"},
    {"csv a one-name header is ',', whatever the rows hold", "A\n1;2\n", {{2, "V", "A", "1;2", 1}}, {}, kCsv, "V"},
    {"csv separators in a quoted header name do not count", "\"A;B;C\",D\n1,2\n",
     {{2, "V", "A;B;C", "1", 1}, {2, "V", "D", "2", 1}}, {}, kCsv, "V"},
    {"csv a ';' header read with ',' given is one column", "A;B\n1;2\n", {{2, "V", "A;B", "1;2", 1}}, {}, kCsv, "V",
     ','},
    {"csv any delimiter given", "A|B\n1|x,y\n", {{2, "V", "A", "1", 1}, {2, "V", "B", "x,y", 1}}, {}, kCsv, "V", '|'},
    {"csv a ';' file's rows of the wrong width", "A;B\n1\n2;3\n", {{3, "V", "A", "2", 2}, {3, "V", "B", "3", 2}}, {2},
     kCsv, "V"},

    // JSON: an array of records.
    {"json records, members in their order, numbers as written",
     "[{\"band\": \"V\", \"B\": \"x\", \"A\": 12.50},\n {\"A\": 7, \"band\": \"W\", \"C\": -3}]",
     {{1, "V", "B", "x", 0}, {1, "V", "A", "12.50", 0}, {2, "W", "A", "7", 1}, {2, "W", "C", "-3", 1}}, {}, kJson},
    {"json words, null and escapes",
     "[{\"band\": \"V\",\n  \"T\": true,\n  \"F\": false,\n  \"N\": null,\n  \"S\": \"A\\u00f1o\\t\\\"q\\\"\"}]",
     {{2, "V", "T", "true", 0}, {3, "V", "F", "false", 0}, {4, "V", "N", "", 0}, {5, "V", "S", "A\xC3\xB1o\t\"q\"", 0}},
     {}, kJson},
    {"json --band for records without one", "[{\"A\": \"1\"}, {\"band\": \"W\", \"A\": \"2\"}]",
     {{1, "V", "A", "1", 0}, {1, "W", "A", "2", 1}}, {}, kJson, "V"},
    {"json a record without a band", "[\n{\"A\": \"1\"},\n{\"band\": \"W\", \"A\": \"2\"}]",
     {{3, "W", "A", "2", 1}}, {2}, kJson},
    {"json a number that ends its line is on that line", "[{\"band\": \"V\", \"A\": 5\n}]", {{1, "V", "A", "5", 0}}, {},
     kJson},
    {"json an empty array and an empty record", "[{}]", {}, {}, kJson},
    {"json a byte order mark", "\xEF\xBB\xBF[{\"band\": \"V\", \"A\": 1}]", {{1, "V", "A", "1", 0}}, {}, kJson},
    {"json not an array", "\n{\"band\": \"V\"}", {}, {2}, kJson},
    {"json a record that is no object", "[{\"band\": \"V\", \"A\": 1},\n 5,\n [1, 2]]", {{1, "V", "A", "1", 0}}, {2, 3},
     kJson},
    {"json a list as a value, the rest read",
     "[{\"band\": \"V\",\n \"L\": [1, {\"x\": 2}],\n \"A\": 3}]", {{3, "V", "A", "3", 0}}, {2}, kJson},
    {"json a syntax error names its line", "[{\"band\": \"V\", \"A\": 1},\n{\"band\": \"V\",\n \"A\" 2}]",
     {{1, "V", "A", "1", 0}}, {3}, kJson},
    {"json a NUL escape in a value", "[{\"band\": \"V\",\n \"A\": \"x\\u0000y\"}]", {}, {2}, kJson},
};

// Adds nothing to the GoogleTest base; it exists to give TEST_P and the instantiation below a
// suite that carries a Case.
class DataFileReader : public ::testing::TestWithParam<Case> {};

// Reads one input, then compares the values field by field and the errors by their line prefix.
// Both lists are checked in each case, so an unexpected error fails a case whose values are right,
// and the other way round.
TEST_P(DataFileReader, LinesAndErrors) {
  const Case& c = GetParam();
  std::istringstream in(c.input);
  // The two entry points differ: the tab-separated reader takes a stream, the general one the
  // whole text with its format, default band and delimiter. The stream above is built for each
  // case but read just for kTsv.
  const DataFile file = c.format == DataFormat::kTsv ? ReadDataFile(in) : ReadData(c.input, c.format, c.band, c.delimiter);
  // A fatal check, because the loop below indexes both lists with one counter and a shorter result
  // would be read past its end.
  ASSERT_EQ(file.lines.size(), c.lines.size());
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i));
    EXPECT_EQ(file.lines[i].line, c.lines[i].line);
    EXPECT_EQ(file.lines[i].band, c.lines[i].band);
    EXPECT_EQ(file.lines[i].item, c.lines[i].item);
    EXPECT_EQ(file.lines[i].value, c.lines[i].value);
    // Records by grouping: a value shares its record with the one before exactly when expected.
    EXPECT_EQ(file.lines[i].record < 0, c.lines[i].record < 0);
    // The first value has no predecessor to share a record with.
    if (i > 0) {
      // Example: the case with blank CSV lines expects records 2 and 3. A reader that numbers them
      // 0 and 1 passes, one that gives both values the same number fails.
      EXPECT_EQ(file.lines[i].record == file.lines[i - 1].record, c.lines[i].record == c.lines[i - 1].record);
    }
  }
  // Fatal for the same reason as the count of values: the loop pairs the two lists by index.
  ASSERT_EQ(file.errors.size(), c.errorLines.size());
  for (std::size_t i = 0; i < c.errorLines.size(); ++i) {
    const std::string prefix = "line " + std::to_string(c.errorLines[i]) + ": ";
    // With a start position of 0, rfind can match nowhere but at the beginning, so this is a
    // starts-with test. The wording after the prefix is left free.
    EXPECT_EQ(file.errors[i].rfind(prefix, 0), 0u) << file.errors[i];
    EXPECT_GT(file.errors[i].size(), prefix.size()) << "a reason follows the line number";
    EXPECT_EQ(file.errors[i].find('\0'), std::string::npos) << "messages show no raw NUL";
  }
}

// The prefix puts these tests in the suite Cli/DataFileReader, apart from the plain TEST below
// that uses the bare name DataFileReader.
INSTANTIATE_TEST_SUITE_P(Cli, DataFileReader, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // GoogleTest accepts letters, digits and underscores in a parameter name, so "one value" becomes
  // "one_value". The cast matters because isalnum is undefined for negative values, which a plain
  // char may hold.
  for (const char* p = info.param.why; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// A row may hold kMaxCsvCells values and no more; the longer one is refused
// at its own line, after the rows before it were read.
TEST(DataFileReader, CsvRowsHoldBoundedValues) {
  // Builds one row of that many cells, all named A: the first is there from the start, so the loop
  // adds cells - 1 more, and header(3, "\n") gives "A,A,A\n". Repeated names are no error to the
  // reader, as the check at exactly the limit shows.
  const auto header = [](std::size_t cells, const char* end) {
    std::string text = "A";
    for (std::size_t i = 1; i < cells; ++i) text += ",A";
    return text + end;
  };
  EXPECT_TRUE(ReadData(header(kMaxCsvCells, "\n"), DataFormat::kCsv, "V").errors.empty());
  // Three ways to be one cell over: one more name, and a full row followed by a comma, which opens
  // another, empty cell. That comma is tried before a line break and as the last byte of the
  // input.
  for (const std::string& text : {header(kMaxCsvCells + 1, "\n"), header(kMaxCsvCells, ",\n"), header(kMaxCsvCells, ",")}) {
    const DataFile file = ReadData(text, DataFormat::kCsv, "V");
    ASSERT_EQ(file.errors.size(), 1u);
    // The limit is spelled out as digits, so a message that gives another number fails here.
    EXPECT_EQ(file.errors[0].rfind("line 1: more than 16384 values", 0), 0u) << file.errors[0];
  }
  const DataFile later = ReadData("A\n1\n" + header(kMaxCsvCells + 1, ""), DataFormat::kCsv, "V");
  ASSERT_EQ(later.lines.size(), 1u);
  ASSERT_EQ(later.errors.size(), 1u);
  EXPECT_EQ(later.errors[0].rfind("line 3: ", 0), 0u) << later.errors[0];
}

}  // namespace
}  // namespace virelo::cli

namespace virelo::cli {
namespace {

// A report of two bands: VENTA with UTF-8 names, and a band whose names were
// written in Windows-1252 (CAÑA, its item AÑO).
DataTarget TwoBands() {
  // Static, because the lambdas returned below use both tables without capturing them and are
  // called after this function has returned. The band numbers here are the indexes into the list
  // of items. The literal CA\xD1 is split so that the A after it is not read as a hex digit.
  static const std::map<std::string, std::int32_t> bands = {{"VENTA", 0}, {"CA\xD1" "A", 1}};
  static const std::vector<std::vector<std::string>> items = {{"CODIGO", "NOMBRE", "A\xC3\xB1o"}, {"A\xD1O"}};
  return {
      [](const std::string& name) {
        // An exact comparison of bytes. The target does no re-encoding, so a name written in the
        // other encoding can be found only if the resolver converts it before asking.
        const auto it = bands.find(name);
        return it == bands.end() ? -1 : it->second;
      },
      [](std::int32_t band, const std::string& name) {
        // The call to at() throws for a band outside the table, including -1, which becomes a huge
        // index when cast. A band must therefore have been found before its items are asked for.
        for (std::size_t i = 0; i < items.at(static_cast<std::size_t>(band)).size(); ++i) {
          if (items[static_cast<std::size_t>(band)][i] == name) return static_cast<std::int32_t>(i);
        }
        // As with the bands, -1 means that there is no such name; 0 is a valid index.
        return -1;
      },
      [](std::int32_t band) { return band >= 0 && band < 2 ? static_cast<std::int32_t>(items[band].size()) : -1; },
  };
}

// A value expected from the resolver, with its band and item as indexes in TwoBands instead of
// names.
struct Stored {
  std::int32_t band, item;
  std::string value;
};

// Unlike Case, this holds whole error messages, which must match to the letter. Stored values and
// errors can be expected together, since a complaint about a record does not always drop its
// values.
struct ResolveCase {
  const char* why;
  DataFormat format;
  std::string input;
  std::vector<Stored> stored;
  std::vector<std::string> errors;
};

// In the CSV case the columns are NOMBRE, CODIGO, but CODIGO is item 0 and NOMBRE item 1, so the
// row "a,1" comes out as 1, then a. Tab-separated lines keep their own order: items 1, 0, 2.
// Digits work as indexes where no name matches, so "0" and "2" mean VENTA and its third item,
// while band 2 is past the last of the two. Names are tried in both encodings: \xC3\x91 is the
// UTF-8 form of the byte \xD1 in the band's name. In the last two cases both values are still
// returned beside the error.
const ResolveCase kResolveCases[] = {
    {"tsv keeps the order written", DataFormat::kTsv, "VENTA\tNOMBRE\ta\nVENTA\tCODIGO\tb\n0\t2\tc\n",
     {{0, 1, "a"}, {0, 0, "b"}, {0, 2, "c"}}, {}},
    {"a csv row goes in item order", DataFormat::kCsv, "band,NOMBRE,CODIGO\nVENTA,a,1\nVENTA,b,2\n",
     {{0, 0, "1"}, {0, 1, "a"}, {0, 0, "2"}, {0, 1, "b"}}, {}},
    {"utf-8 names find a windows-1252 band", DataFormat::kTsv, "CA\xC3\x91" "A\tA\xC3\x91O\tx\n", {{1, 0, "x"}}, {}},
    {"windows-1252 names find utf-8 items", DataFormat::kTsv, "VENTA\tA\xF1o\tx\n", {{0, 2, "x"}}, {}},
    {"no re-encoding makes a match of a different name", DataFormat::kTsv, "VENTA\tA\xC3\xB1O\tx\nVENTA\tAno\ty\n", {},
     {"line 1: band VENTA has no item A\xC3\xB1O", "line 2: band VENTA has no item Ano"}},
    {"invisible bytes shown in messages", DataFormat::kTsv,
     "VENTA\xEF\xBB\xBF\tCODIGO\tx\nVENTA\tCODIGO\xE2\x80\x8B\ty\n\xCA\xD1\tCODIGO\tz\n", {},
     {"line 1: no band VENTA\\xEF\\xBB\\xBF", "line 2: band VENTA has no item CODIGO\\xE2\\x80\\x8B",
      "line 3: no band \\xCA\\xD1"}},
    {"numbers beyond the report are unknown", DataFormat::kTsv, "2\t0\tx\n1\t1\ty\n", {},
     {"line 1: no band 2", "line 2: band 1 has no item 1"}},
    {"json records stay apart", DataFormat::kJson,
     "[{\"band\": \"VENTA\", \"NOMBRE\": \"a\"},\n {\"band\": \"VENTA\", \"NOMBRE\": \"b\", \"CODIGO\": \"2\"}]",
     {{0, 1, "a"}, {0, 0, "2"}, {0, 1, "b"}}, {}},
    {"a json record that would join the one before", DataFormat::kJson,
     "[{\"band\": \"VENTA\", \"CODIGO\": \"1\"},\n {\"band\": \"VENTA\", \"NOMBRE\": \"b\"}]", {{0, 0, "1"}, {0, 1, "b"}},
     {"line 2: this record would continue the one before it (line 1): give it a value for CODIGO"}},
    {"an item twice in one record", DataFormat::kJson, "[{\"band\": \"VENTA\", \"CODIGO\": \"1\",\n \"CODIGO\": \"2\"}]",
     {{0, 0, "1"}, {0, 0, "2"}}, {"line 2: the item CODIGO twice in one record"}},
};

class DataResolver : public ::testing::TestWithParam<ResolveCase> {};

// Runs both stages, reading and then resolving against TwoBands, and checks the messages and the
// order of the values.
TEST_P(DataResolver, StoresInOrderOrSaysWhy) {
  const ResolveCase& c = GetParam();
  // No default band is given, so the CSV and JSON inputs in the table have to name their bands
  // themselves.
  const DataFile file = ReadData(c.input, c.format, "");
  // Ends the case if the input itself did not read, so that a reader's error is not taken for a
  // resolver's. The message calls front() only on failure, when the list has an entry.
  ASSERT_TRUE(file.errors.empty()) << file.errors.front();
  std::vector<std::string> errors;
  const std::vector<StoredValue> values = ResolveData(file, TwoBands(), errors);
  // Not fatal: the values are compared even when the messages differ, so that one run shows both.
  EXPECT_EQ(errors, c.errors);
  ASSERT_EQ(values.size(), c.stored.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i));
    EXPECT_EQ(values[i].band, c.stored[i].band);
    EXPECT_EQ(values[i].item, c.stored[i].item);
    // The result refers to its text through a pointer, hence the dereference; the text is
    // compared, not the address.
    EXPECT_EQ(*values[i].value, c.stored[i].value);
  }
}

// Names the tests from their descriptions in the same way as the reader's suite, so these have to
// stay distinct without their punctuation too.
INSTANTIATE_TEST_SUITE_P(Cli, DataResolver, ::testing::ValuesIn(kResolveCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.why; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(TextBytes, Windows1252AndUtf8) {
  // Each pair is converted in both directions. The byte \xF1 is U+00F1 and becomes the two bytes
  // \xC3\xB1; \x80 is the euro sign, U+20AC, and takes three. Plain ASCII is the same on both
  // sides.
  const struct {
    std::string cp1252, utf8;
  } pairs[] = {
      {"A\xF1o \xC9xito", "A\xC3\xB1o \xC3\x89xito"},
      {"\x80 \x89 \x9F \xFF", "\xE2\x82\xAC \xE2\x80\xB0 \xC5\xB8 \xC3\xBF"},
      {"plain", "plain"},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(Cp1252ToUtf8(p.cp1252), p.utf8);
    EXPECT_EQ(Utf8ToCp1252(p.utf8), p.cp1252);
  }
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81") << "an unassigned byte keeps its C1 code point";
  // These bytes are valid UTF-8 for U+0109, so the conversion fails on the character and not on
  // the encoding. The whole result is then empty; nothing is substituted.
  EXPECT_EQ(Utf8ToCp1252("\xC4\x89"), std::nullopt) << "a character the code page lacks";
  // \xF1 announces a sequence of four bytes, but the o after it is no continuation byte.
  EXPECT_EQ(Utf8ToCp1252("A\xF1o"), std::nullopt) << "not UTF-8";
}

TEST(TextBytes, WhatIsUtf8) {
  // The true case covers sequences of one to four bytes. Of the others, \xC0\xAF would decode to
  // U+002F, which fits in one byte, \xED\xA0\x80 to U+D800 and \xF4\x90\x80\x80 to U+110000. A
  // plain pointer is enough for the text because no case contains a NUL.
  const struct {
    const char* text;
    bool utf8;
  } cases[] = {
      {"Ni\xC3\xB1o \xE2\x82\xAC \xF0\x9F\x98\x80", true}, {"A\xF1o", false},
      {"\xC0\xAF", false},                                   // overlong
      {"\xED\xA0\x80", false},                               // a surrogate
      {"\xE2\x82", false},                                   // cut short
      {"\xF4\x90\x80\x80", false},                           // past U+10FFFF
  };
  // The message goes through Escaped because several of the texts are not valid UTF-8 and would
  // not print legibly.
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.text), c.utf8) << Escaped(c.text);
}

TEST(TextBytes, EscapedShowsWhatCannotBeSeen) {
  // Escapes are written byte by byte with two uppercase hex digits, so the zero-width space
  // becomes three of them. Being valid UTF-8 is not enough to be left alone: the no-break space
  // \xC2\xA0 and the control character \xC2\x85 are escaped, while ñ and the euro sign stay. In
  // invalid text just the offending byte is replaced, and the o after \xF1 is kept. The text with
  // a NUL gives its length, 3, since it would otherwise end after the a.
  const struct {
    std::string text, shown;
  } cases[] = {
      {"\xEF\xBB\xBFL", "\\xEF\\xBB\\xBFL"},
      {"a\tb\r\n", "a\\x09b\\x0D\\x0A"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"Ni\xC3\xB1o \xE2\x82\xAC", "Ni\xC3\xB1o \xE2\x82\xAC"},
      {"A\xF1o", "A\\xF1o"},
      {"1\xC2\xA0" "000", "1\\xC2\\xA0" "000"},
      {"x\xE2\x80\x8By", "x\\xE2\\x80\\x8By"},
      {"\xC2\x85", "\\xC2\\x85"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.text), c.shown);
}

}  // namespace
}  // namespace virelo::cli
