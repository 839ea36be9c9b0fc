// The command line's value-file reader, compiled from the tool's own source.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "data_file.h"

namespace virelo::cli {
namespace {

struct Expected {
  int line;
  std::string band, item, value;
};

struct Case {
  const char* why;
  std::string input;
  std::vector<Expected> lines;
  std::vector<int> errorLines;  // each error must start with "line N: "
};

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
};

class DataFileReader : public ::testing::TestWithParam<Case> {};

TEST_P(DataFileReader, LinesAndErrors) {
  const Case& c = GetParam();
  std::istringstream in(c.input);
  const DataFile file = ReadDataFile(in);
  ASSERT_EQ(file.lines.size(), c.lines.size());
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i));
    EXPECT_EQ(file.lines[i].line, c.lines[i].line);
    EXPECT_EQ(file.lines[i].band, c.lines[i].band);
    EXPECT_EQ(file.lines[i].item, c.lines[i].item);
    EXPECT_EQ(file.lines[i].value, c.lines[i].value);
  }
  ASSERT_EQ(file.errors.size(), c.errorLines.size());
  for (std::size_t i = 0; i < c.errorLines.size(); ++i) {
    const std::string prefix = "line " + std::to_string(c.errorLines[i]) + ": ";
    EXPECT_EQ(file.errors[i].rfind(prefix, 0), 0u) << file.errors[i];
    EXPECT_GT(file.errors[i].size(), prefix.size()) << "a reason follows the line number";
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, DataFileReader, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.why; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

}  // namespace
}  // namespace virelo::cli
