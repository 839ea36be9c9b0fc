// Platform helpers: wildcard masks, number conversion, text encoding, system calls.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/block.h"
#include "platform/convert.h"
#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/mask.h"
#include "platform/system.h"
#include "test_support.h"

namespace virelo::platform {
namespace {

// The whole name has to match the mask, not just a part of it.
TEST(Mask, Matches) {
  struct Case {
    const char* reason;
    std::string name, pattern;
    bool matches;
  };
  std::string many, manyA;  // 40 groups of "*"
  // The mask becomes "*A*A...*" with 40 letters. A matcher that retried each star against each
  // later one would need an enormous number of steps on the name with only 39 letters, so that row
  // also guards the running time.
  for (int i = 0; i < 40; ++i) many += "*A", manyA += "A";
  many += "*";
  const std::vector<Case> cases = {
      // Whole names, case
      {"exact name", "HP", "HP", true},
      {"letters compare without case", "hp laserjet", "HP LASERJET", true},
      {"pattern in lower case", "HP LASERJET", "hp laserjet", true},
      {"a prefix is not the whole name", "HPLJ", "HP", false},
      {"a longer pattern", "HP", "HPLJ", false},
      {"only a to z are folded", "\xC9", "\xE9", false},
      {"other bytes compare equal", "EPSON_TM-T20\xE9", "epson_tm-t20\xE9", true},
      {"empty name, empty pattern", "", "", true},
      {"a name and an empty pattern", "A", "", false},

      // *
      {"* at the end", "HP LaserJet 4", "HP*", true},
      {"* matches the empty run", "HP", "HP*", true},
      {"* does not skip the start", "XHP", "HP*", false},
      {"* in the middle", "EPSON TM-T20", "EPSON*T20", true},
      {"* on both sides", "EPSON TM-T20", "*tm*", true},
      {"* alone matches the empty name", "", "*", true},
      {"** is *", "AB", "A**B", true},
      {"* needs back-tracking", "MISSISSIPPI", "M*SS*PI", true},
      {"* needs back-tracking, no match", "MISSISSIPP", "M*SS*PI", false},
      {"* then a late literal", "ABCABD", "*ABD", true},

      // ?
      {"? is one character", "AB", "A?", true},
      {"? is not none", "A", "A?", false},
      {"? is not two", "ABC", "A?", false},
      {"? against the empty name", "", "?", false},
      {"a ? after a * adds nothing", "A", "A*?", true},
      {"*? alone matches the empty name", "", "*?", true},
      {"only the ? right after the * is dropped", "", "*??", false},

      // Sets
      {"a set member", "B", "[ABC]", true},
      {"not a set member", "D", "[ABC]", false},
      {"sets compare without case", "b", "[ABC]", true},
      {"set in lower case", "B", "[abc]", true},
      {"a range", "E", "[A-F]", true},
      {"outside a range", "G", "[A-F]", false},
      {"a range in lower case", "e", "[a-f]", true},
      {"a negated range", "G", "[!A-F]", true},
      {"a negated range, member", "E", "[!A-F]", false},
      {"a set is one character", "AB", "[AB]", false},
      {"a digit range in a name", "EPSON1", "EPSON[0-9]", true},
      {"a digit range, no digit", "EPSONX", "EPSON[0-9]", false},
      {"a hyphen before ] is a member", "-", "[A-]", true},
      {"a range of high bytes", "\xE9", "[\x80-\xFF]", true},
      {"sets with * and ?", "LPT3 DRAFT", "LPT[1-4]*?FT", true},

      // Malformed patterns match nothing, raise nothing
      {"a set without ]", "A", "[A", false},
      {"a [ alone", "[", "[", false},
      {"an unclosed set after a literal", "A[", "A[", false},
      {"an empty set", "A", "[]", false},
      {"a reversed range is empty", "B", "[C-A]", false},

      // Many stars
      {"40 groups of *", manyA, many, true},
      {"40 groups of *, one letter short", manyA.substr(1), many, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(MatchesMask(c.name, c.pattern), c.matches) << "'" << c.name << "' ~ '" << c.pattern << "'";
  }
}

// The text to convert and its value; an empty optional means that ConvertError must be thrown.
struct IntCase {
  const char* reason;
  std::string text;
  std::optional<std::int32_t> value;  // none: a conversion error
};

TEST(Convert, StrToInt) {
  // Only digits are accepted. Signs can be refused because the lexer hands on "-5" as two tokens,
  // "-" and "5". Overflow is judged by value and not by length: ten zeros before 2147483647 are
  // fine, while 2147483648 is an error.
  const std::vector<IntCase> cases = {
      {"zero", "0", 0},
      {"leading zeros", "007", 7},
      {"the largest value", "2147483647", 2147483647},
      {"leading zeros before the largest value", "00000000002147483647", 2147483647},
      {"one past the largest value", "2147483648", std::nullopt},
      {"far past the largest value", "99999999999999999999999", std::nullopt},
      {"the empty text", "", std::nullopt},
      {"a full stop", ".", std::nullopt},
      {"a decimal", "2.5", std::nullopt},
      {"a trailing full stop", "5.", std::nullopt},
      {"a minus sign", "-1", std::nullopt},
      {"a plus sign", "+1", std::nullopt},
      {"a leading space", " 1", std::nullopt},
      {"a trailing space", "1 ", std::nullopt},
      {"an exponent", "1e3", std::nullopt},
      {"hexadecimal", "0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Rows with a value end here, and what follows deals with the failing ones.
    if (c.value) {
      EXPECT_EQ(StrToInt(c.text), *c.value);
      continue;
    }
    // Written out instead of using EXPECT_THROW because the text of the exception is compared too.
    // An exception of another type passes the handler and fails the test.
    try {
      StrToInt(c.text);
      ADD_FAILURE() << "'" << c.text << "' converted";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid integer value");
    }
  }
}

struct FloatCase {
  const char* reason;
  std::string text;
  std::optional<double> value;  // none: a conversion error
};

// A plain function and not a test body, because the locale test runs the same checks again under
// another decimal separator.
void CheckStrToFloat() {
  // Digits with at most one full stop are accepted, and the stop may come first, last or alone:
  // "." is 0, but ".." is an error. Forms the C library's strtod would take, such as "1e3", "inf",
  // "nan" and "0x1p3", are refused.
  const std::vector<FloatCase> cases = {
      {"an integer", "210", 210.0},
      {"a decimal", "12.5", 12.5},
      {"a leading full stop", ".5", 0.5},
      {"a trailing full stop", "5.", 5.0},
      {"a full stop alone is 0", ".", 0.0},
      {"leading and trailing zeros", "007.250", 7.25},
      {"0.1 is the nearest double", "0.1", 0.1},
      {"past the integer range", "2147483648", 2147483648.0},
      {"the longest token's worth of digits", std::string(255, '9'), 1e255},
      {"the empty text", "", std::nullopt},
      {"two full stops", "1.2.3", std::nullopt},
      {"two full stops alone", "..", std::nullopt},
      {"a second full stop at the end", "1.2.", std::nullopt},
      {"a comma as separator", "1,5", std::nullopt},
      {"a minus sign", "-1", std::nullopt},
      {"an exponent", "1e3", std::nullopt},
      {"infinity", "inf", std::nullopt},
      {"not a number", "nan", std::nullopt},
      {"hexadecimal", "0x1p3", std::nullopt},
      {"a leading space", " 1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    if (c.value) {
      // EXPECT_DOUBLE_EQ allows four units in the last place, so tiny rounding differences pass,
      // also for 1e255.
      EXPECT_DOUBLE_EQ(StrToFloat(c.text), *c.value);
      continue;
    }
    try {
      StrToFloat(c.text);
      ADD_FAILURE() << "'" << c.text << "' converted";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid floating point value");
    }
  }
}

// Whole numbers are written without a decimal point and 0.1 without the digits of its binary
// error.
void CheckFloatToStr() {
  EXPECT_EQ(FloatToStr(12.5), "12.5");
  EXPECT_EQ(FloatToStr(210.0), "210");
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  EXPECT_EQ(FloatToStr(0.0), "0");
  // An exact comparison: a third cut to a few decimals, such as 0.333333, would read back as a
  // different double.
  EXPECT_EQ(StrToFloat(FloatToStr(1.0 / 3.0)), 1.0 / 3.0) << "reads back as the same value";
}

TEST(Convert, StrToFloat) { CheckStrToFloat(); }

TEST(Convert, FloatToStr) { CheckFloatToStr(); }

// "." stays the separator under the user's locale. A comma locale shows it
// best; where none is installed the environment's own locale is used.
TEST(Convert, IgnoresTheCLocale) {
  // The name is copied because a later setlocale call may overwrite the string it returned.
  // Restoring in the destructor covers the early return of GTEST_SKIP as well, so other tests do
  // not inherit the locale.
  struct Restore {
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
  } restore;
  const char* chosen = nullptr;
  // A locale that is not installed gives null and changes nothing, so the loop just tries the
  // next. The empty name at the end selects the environment's locale.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "es_ES.UTF-8", "es_ES.utf8", "fr_FR.UTF-8", ""}) {
    if (std::setlocale(LC_ALL, name)) {
      chosen = name;
      break;
    }
  }
  if (!chosen) GTEST_SKIP() << "no locale can be set";
  // A null argument only asks for the name now in force, which also shows what the empty name
  // turned into.
  SCOPED_TRACE(std::string("locale '") + std::setlocale(LC_ALL, nullptr) + "'");
  CheckStrToFloat();
  CheckFloatToStr();
}

TEST(Encoding, ToUtf8) {
  struct Case {
    const char* reason;
    std::string bytes;
    bool valid;
    std::string utf8;
  };
  // The choice is made for the whole text: valid UTF-8 is kept byte for byte, anything else is
  // converted byte by byte from Windows-1252. In "\xC3\xB1 \xF1" the last byte is invalid as
  // UTF-8, so the first two are converted as well and become C3 83 and C2 B1. The unassigned byte
  // 81 becomes U+0081, written C2 81, so no byte is lost. Overlong forms, surrogates and values
  // past U+10FFFF count as invalid although their bit patterns look regular.
  const std::vector<Case> cases = {
      {"ASCII is kept", "Total 12.5", true, "Total 12.5"},
      {"the empty text", "", true, ""},
      {"A\xF1o in Windows-1252", "A\xF1o", false, "A\xC3\xB1o"},
      {"A\xC3\xB1o in UTF-8 is kept", "A\xC3\xB1o", true, "A\xC3\xB1o"},
      {"the euro sign of Windows-1252", "\x80 5", false, "\xE2\x82\xAC 5"},
      {"Windows-1252 quotes and dashes", "\x93x\x94\x96", false, "\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\x93"},
      {"an unassigned Windows-1252 byte", "\x81", false, "\xC2\x81"},
      {"a four-byte UTF-8 sequence is kept", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"a three-byte UTF-8 sequence is kept", "\xE2\x82\xAC", true, "\xE2\x82\xAC"},
      {"a sequence cut short at the end", "A\xC3", false, "A\xC3\x83"},
      {"an overlong two-byte form", "\xC0\xAF", false, "\xC3\x80\xC2\xAF"},
      {"an overlong three-byte form", "\xE0\x80\xAF", false, "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
      {"an overlong four-byte form", "\xF0\x80\x80\xAF", false, "\xC3\xB0\xE2\x82\xAC\xE2\x82\xAC\xC2\xAF"},
      {"a surrogate", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"one Windows-1252 byte makes the whole text Windows-1252", "\xC3\xB1 \xF1", false,
       "\xC3\x83\xC2\xB1 \xC3\xB1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(ToUtf8(c.bytes), c.utf8);
    // Holds on either path, so converting a result a second time leaves it unchanged.
    EXPECT_TRUE(IsValidUtf8(ToUtf8(c.bytes)));
  }
}

// A sequence cut short by the end of the view must not be completed by the
// bytes that happen to follow it in memory.
TEST(Encoding, ViewEndsASequence) {
  // The view of two bytes ends after C3, while B1, which would complete the letter, follows
  // directly in memory. The lone C3 is then converted by itself to C3 83.
  const std::string bytes = "A\xC3\xB1";
  EXPECT_TRUE(IsValidUtf8(bytes));
  EXPECT_FALSE(IsValidUtf8(std::string_view(bytes.data(), 2)));
  EXPECT_EQ(ToUtf8(std::string_view(bytes.data(), 2)), "A\xC3\x83");
}

TEST(System, UtcTime) {
  // Year and month are written as people write them. The weekday counts from Sunday as 0 and the
  // day of the year from 0, so 29 February 2000 is 31 + 28 = 59.
  struct Case {
    const char* reason;
    std::int64_t seconds;
    int year, month, day, hour, minute, second, weekday, yearDay;
  };
  const std::vector<Case> cases = {
      {"the epoch", 0, 1970, 1, 1, 0, 0, 0, 4, 0},
      {"a date as reports print it", 1766426709, 2025, 12, 22, 18, 5, 9, 1, 355},
      {"a leap day", 951825600, 2000, 2, 29, 12, 0, 0, 2, 59},
      {"past a 32-bit time", 2147483648, 2038, 1, 19, 3, 14, 8, 2, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::tm tm = UtcTime(c.seconds);
    // std::tm counts years from 1900 and months from 0, hence the two additions here and below.
    EXPECT_EQ(tm.tm_year + 1900, c.year);
    EXPECT_EQ(tm.tm_mon + 1, c.month);
    EXPECT_EQ(tm.tm_mday, c.day);
    EXPECT_EQ(tm.tm_hour, c.hour);
    EXPECT_EQ(tm.tm_min, c.minute);
    EXPECT_EQ(tm.tm_sec, c.second);
    EXPECT_EQ(tm.tm_wday, c.weekday);
    EXPECT_EQ(tm.tm_yday, c.yearDay);
  }
}

TEST(System, LocalOffset) {
  const char* saved = std::getenv("TZ");
  // Copied before the variable is changed, since the pointer from getenv may no longer be valid
  // afterwards. Later the pointer is only tested for null.
  const std::string old = saved ? saved : "";
  struct Case {
    const char* zone;
    std::int64_t offset;
  };
  // POSIX zone strings count hours west of Greenwich as positive, the opposite of the name in
  // angle brackets: "<-03>3" lies three hours behind UTC, an offset of -10800, and "<+0530>-5:30"
  // is 19800 ahead.
  for (const Case& c : {Case{"UTC0", 0}, Case{"<-03>3", -3 * 3600}, Case{"<+0530>-5:30", 5 * 3600 + 1800}}) {
    SCOPED_TRACE(c.zone);
    test::SetEnvironment("TZ", c.zone);
    // The C library takes over a changed TZ reliably only after tzset, so the call belongs between
    // each change and the check.
    tzset();
    EXPECT_EQ(LocalOffset(1766426709), c.offset);
  }
  // Summer time counts at the moment asked about, not now.
  test::SetEnvironment("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  // This zone string carries its own rules, summer time from the last Sunday of March to the last
  // Sunday of October, so the test needs no installed zone data.
  tzset();
  EXPECT_EQ(LocalOffset(1766426709), 3600) << "December";
  EXPECT_EQ(LocalOffset(1750000000), 7200) << "June";
  // A variable that was not set is passed as null and so kept apart from one set to an empty text.
  // The checks above do not stop the test, so the old zone is put back even after a failure.
  test::SetEnvironment("TZ", saved ? old.c_str() : nullptr);
  tzset();
}

TEST(System, StatFile) {
  namespace fs = std::filesystem;
  const std::string file = test::TempFile("stat.bin", "12345");
  // A modification time with nanoseconds: a cache keyed on whole seconds
  // would miss a rewrite within the same second.
  const auto when = std::chrono::sys_seconds(std::chrono::seconds(1700000000)) + std::chrono::nanoseconds(123456789);
  fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
  const FileStatus regular = StatFile(file);
  EXPECT_EQ(regular.error, "");
  EXPECT_EQ(regular.kind, FileKind::Regular);
  EXPECT_EQ(regular.size, 5u);
  // As the standard library reads it back, to the file system's resolution
  // (1 ns here, 100 ns on Windows, where the library also sets whole seconds only).
  const auto back = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::file_clock::to_sys(fs::last_write_time(file)).time_since_epoch())
                        .count();
  // Compared with the time read back and not with the one asked for, because the file system may
  // have rounded it when storing.
  EXPECT_LE(std::llabs(regular.modifiedNs - back), 100) << regular.modifiedNs << " against " << back;
  // Ties the time read back to the one requested, with up to a second of slack; the check above
  // alone would also pass if the time had never been set.
  EXPECT_LE(std::llabs(back - 1700000000123456789), 1000000000);

  const FileStatus dir = StatFile(fs::path(file).parent_path().string());
  EXPECT_EQ(dir.error, "");
  EXPECT_EQ(dir.kind, FileKind::Directory);

  // A failed call is reported in the error field and not thrown. Its wording is the system's own,
  // so only its presence is checked.
  const FileStatus missing = StatFile(file + ".missing");
  EXPECT_NE(missing.error, "") << "the system's reason";
}

// Growing by small steps, as the store does, and shrinking back: the content
// up to the size survives every move, whatever the system's block does.
TEST(Block, KeepsItsContentWhileGrowingAndShrinking) {
  GrowableBlock block;
  std::size_t size = 0;
  // Steps of 8192 to 8198 bytes up to 3 MiB. The changing remainder keeps the sizes off round
  // block limits, so moves and roundings of many kinds occur.
  for (std::size_t step = 0; size < (3u << 20); ++step) {
    const std::size_t next = size + 8192 + step % 7;
    block.Resize(next);
    ASSERT_NE(block.Data(), nullptr);
    // Data is asked for anew after each Resize, as the block may have moved. Only the new bytes
    // are written; the old ones must have come along by themselves. The pattern repeats after 256
    // bytes, so content shifted by any other distance shows up as wrong.
    for (std::size_t i = size; i < next; ++i) block.Data()[i] = static_cast<unsigned char>(i * 31 + 7);
    size = next;
  }
  EXPECT_EQ(block.Size(), size);
  // Counted first and checked once, since a check for each of more than three million bytes would
  // be slow and could flood the output.
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < size; ++i) wrong += block.Data()[i] != static_cast<unsigned char>(i * 31 + 7);
  EXPECT_EQ(wrong, 0u);
  // Only the first 8192 bytes have to survive from here on, and both loops below check just those.
  block.Shrink(8192);
  EXPECT_EQ(block.Size(), 8192u);
  for (std::size_t i = 0; i < 8192; ++i) ASSERT_EQ(block.Data()[i], static_cast<unsigned char>(i * 31 + 7)) << i;
  block.Resize(20000);  // grows back past what was given back
  for (std::size_t i = 0; i < 8192; ++i) ASSERT_EQ(block.Data()[i], static_cast<unsigned char>(i * 31 + 7)) << i;
  // After Release the block reports no memory and size 0.
  block.Release();
  EXPECT_EQ(block.Data(), nullptr);
  EXPECT_EQ(block.Size(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer by a macro and Clang through __has_feature. The second question is
// nested because a compiler without __has_feature could not parse it within the same condition.
#define VIRELO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIRELO_TEST_ASAN 1
#endif
#endif

// The sanitizer build reserves ahead too; a byte past the size must still be
// caught there.
TEST(BlockDeathTest, ABytePastTheSizeIsCaughtUnderTheSanitizer) {
#ifndef VIRELO_TEST_ASAN
  GTEST_SKIP() << "only the AddressSanitizer build fences the block";
#else
  GrowableBlock block;
  block.Resize(100);
  // The growth by one byte leaves index 101 in memory that is reserved but not yet part of the
  // block, which an ordinary heap check would not notice.
  block.Resize(101);  // within the step reserved
  // volatile keeps the compiler from dropping stores whose values are never read.
  volatile unsigned char* data = block.Data();
  // Index 100 is the last byte of the 101 and has to stay writable, so the fence must have moved
  // along with the size.
  data[100] = 1;
  // The statement runs in a child process, so the abort does not end the test program. The child's
  // error output must contain the given words, which rules out a crash for some other reason.
  EXPECT_DEATH(data[101] = 1, "use-after-poison");
#endif
}

}  // namespace
}  // namespace virelo::platform
