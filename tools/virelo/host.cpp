/*
 * Lets the subcommands act as a host of the report library: messages are printed and counted, a
 * definition is opened, values are stored and the report's description is fetched. LoadReport
 * opens the definition before it loads the values, because band and item names are looked up in
 * the report just opened. LoadData checks the whole value file before it stores the first value.
 * The two message counters are the only state kept here between calls.
 */
#include "host.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "command.h"
#include "data_file.h"
#include "text_bytes.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace virelo::cli {
namespace {

int g_messages = 0;
int g_errors = 0;

void VIRELO_CALL PrintMessage(const char* text, void*) {
  ++g_messages;
  // An error raises both counters; a text such as "AVISO: ..." raises just the first.
  if (std::strncmp(text, "ERROR", 5) == 0) ++g_errors;
  std::fprintf(stderr, "virelo: %s\n", text);
}

}  // namespace

// Both counts stay at zero until this has run, so it belongs before the first library call whose
// messages matter.
void InstallMessageSink() { VireloSetMessageSink(PrintMessage, nullptr); }

int MessageCount() { return g_messages; }

int ErrorMessageCount() { return g_errors; }

bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) reason = "standard input could not be read";
    return !std::cin.bad();
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  // A failed open has already returned and left the caller's text as it was; from here the old
  // contents are gone, even if a read fails later.
  text.clear();
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  // fread gives 0 at the end of the file and on an error alike, so the stream is asked which it
  // was. The reason is taken before fclose can change errno.
  const bool failed = std::ferror(f) != 0;
  if (failed) reason = errno != 0 ? std::strerror(errno) : "read error";
  std::fclose(f);
  return !failed;
}

bool OpenDefinition(const std::string& file, const std::string& title) {
  // The library reads what it can and reports the rest as a message; a file
  // that cannot be read at all must stop the command before anything is written.
  std::string reason;
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    reason = "it is a directory";
  } else if (S_ISREG(info.st_mode)) {
    std::string text;
    // The contents are thrown away, as this only shows that the file can be read. The result needs
    // no test: each failure also fills reason, which decides below.
    ReadWholeFile(file, text, reason);
  }  // a pipe or a device: only the library reads it
  if (!reason.empty()) {
    std::fprintf(stderr, "virelo: cannot read the definition %s: %s\n", Escaped(file).c_str(), reason.c_str());
    return false;
  }
  InitReport(file.c_str(), title.empty() ? nullptr : title.c_str());
  return true;
}

std::string Describe() {
  // The first call passes no buffer and asks for the length. A length of 10 then takes a buffer of
  // 11, and the final resize drops the extra byte.
  const int32_t size = VireloDescribeReport(nullptr, 0);
  if (size < 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  VireloDescribeReport(text.data(), size + 1);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// The options keep references to data and write to it during parsing, after this function has
// returned, so data must outlive the parsing.
void AddDataOptions(CLI::App& command, DataOptions& data) {
  command.add_option("--data", data.path,
                     "Values: a TSV file (band<TAB>item<TAB>value), CSV (a header row of item names) or JSON "
                     "([{\"band\": ..., \"ITEM\": ...}]); - for standard input");
  command.add_option("--format", data.format, "Format of the values; default: by the extension, else tsv")
      ->check(CLI::IsMember({"tsv", "csv", "json"}));
  command.add_option("--band", data.band, "Band of CSV rows and JSON records that name none");
  command.add_option("--delimiter", data.delimiter, "CSV value separator: , ; tab or another character; default: "
                     "whichever of , ; and tab the header line holds most of")
      ->check(CLI::Validator(
          [](const std::string& s) { return DelimiterNamed(s) ? std::string() : "one character, or tab"; }, "CHAR"));
}

bool LoadData(const DataOptions& data) {
  const std::string shown = data.path == "-" ? "standard input" : Escaped(data.path);
  std::string text, reason;
  if (!ReadWholeFile(data.path, text, reason)) {
    std::fprintf(stderr, "virelo: cannot read the data %s: %s\n", shown.c_str(), reason.c_str());
    return false;
  }
  // The dereferences here and below rely on the checks in AddDataOptions having refused unknown
  // names; an empty option does not reach them.
  const DataFormat format = data.format.empty() ? DataFormatOf(data.path) : *DataFormatNamed(data.format);
  const char delimiter = data.delimiter.empty() ? 0 : *DelimiterNamed(data.delimiter);
  // The resolved values point into this object, so it has to live until the last of them is
  // stored.
  const DataFile file = ReadData(text, format, data.band, delimiter);
  std::vector<std::string> errors = file.errors;
  const DataTarget target{
      [](const std::string& name) { return FindBand(name.c_str()); },
      [](std::int32_t band, const std::string& name) { return FindItem(band, name.c_str()); },
      [](std::int32_t band) { return ItemCount(band); },
  };
  const std::vector<StoredValue> values = ResolveData(file, target, errors);
  std::stable_sort(errors.begin(), errors.end(), [](const std::string& a, const std::string& b) {
    return std::atoi(a.c_str() + 5) < std::atoi(b.c_str() + 5);  // "line N: ..."
  });
  if (!errors.empty()) {
    for (std::size_t i = 0; i < errors.size() && i < 20; ++i) {
      std::fprintf(stderr, "virelo: %s: %s\n", shown.c_str(), errors[i].c_str());
    }
    // With 23 errors, 20 are printed and this line reports 3 more.
    if (errors.size() > 20) std::fprintf(stderr, "virelo: ... and %zu more\n", errors.size() - 20);
    return false;
  }
  for (const StoredValue& v : values) AgrItem(v.band, v.item, v.value->c_str());
  return true;
}

int LoadReport(const std::string& file, const DataOptions& data, const std::string& title) {
  if (!OpenDefinition(file, title)) return kBadInput;
  if (!data.path.empty() && !LoadData(data)) return kBadInput;
  return kDone;
}

}  // namespace virelo::cli
