#include "host.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "data_file.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace virelo::cli {
namespace {

int g_messages = 0;

void VIRELO_CALL PrintMessage(const char* text, void*) {
  ++g_messages;
  std::fprintf(stderr, "virelo: %s\n", text);
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() < 10 && s.find_first_not_of("0123456789") == std::string::npos;
}

// A band or item by name first (names may be digits when quoted), else by number.
int32_t ResolveBand(const std::string& text) {
  const int32_t byName = FindBand(text.c_str());
  if (byName >= 0) return byName;
  if (AllDigits(text) && ItemCount(std::stoi(text)) >= 0) return std::stoi(text);
  return -1;
}

int32_t ResolveItem(int32_t band, const std::string& text) {
  const int32_t byName = FindItem(band, text.c_str());
  if (byName >= 0) return byName;
  if (AllDigits(text) && std::stoi(text) < ItemCount(band)) return std::stoi(text);
  return -1;
}

}  // namespace

void InstallMessageSink() { VireloSetMessageSink(PrintMessage, nullptr); }

int MessageCount() { return g_messages; }

// Reads the definition as a host does; InitReport itself says nothing of a missing file.
bool OpenDefinition(const std::string& file, const std::string& title) {
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    std::fclose(f);
  } else {
    std::fprintf(stderr, "virelo: cannot open definition file %s\n", file.c_str());
    return false;
  }
  InitReport(file.c_str(), title.empty() ? nullptr : title.c_str());
  return true;
}

// The active report's description; empty when there is none.
std::string Describe() {
  const int32_t size = VireloDescribeReport(nullptr, 0);
  if (size < 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  VireloDescribeReport(text.data(), size + 1);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

int LoadData(const std::string& dataPath) {
  std::ifstream fileStream;
  std::istream* in = &std::cin;
  if (dataPath != "-") {
    fileStream.open(dataPath, std::ios::binary);
    if (!fileStream) {
      std::fprintf(stderr, "virelo: cannot open data file %s\n", dataPath.c_str());
      return 1;
    }
    in = &fileStream;
  }
  const virelo::cli::DataFile data = virelo::cli::ReadDataFile(*in);
  std::vector<std::string> errors = data.errors;
  struct Value {
    int32_t band, item;
    const std::string* text;
  };
  std::vector<Value> values;
  values.reserve(data.lines.size());
  for (const virelo::cli::DataLine& line : data.lines) {
    const int32_t band = ResolveBand(line.band);
    if (band < 0) {
      errors.push_back("line " + std::to_string(line.line) + ": no band " + line.band);
      continue;
    }
    const int32_t item = ResolveItem(band, line.item);
    if (item < 0) {
      errors.push_back("line " + std::to_string(line.line) + ": band " + line.band + " has no item " + line.item);
      continue;
    }
    values.push_back({band, item, &line.value});
  }
  if (!errors.empty()) {
    for (std::size_t i = 0; i < errors.size() && i < 20; ++i) {
      std::fprintf(stderr, "virelo: %s: %s\n", dataPath.c_str(), errors[i].c_str());
    }
    if (errors.size() > 20) std::fprintf(stderr, "virelo: ... and %zu more\n", errors.size() - 20);
    return 1;
  }
  for (const Value& v : values) AgrItem(v.band, v.item, v.text->c_str());
  return 0;
}

// Loads the definition and its values the way a host would.
int LoadReport(const std::string& file, const std::string& dataPath, const std::string& title) {
  if (!OpenDefinition(file, title)) return 1;
  return dataPath.empty() ? 0 : LoadData(dataPath);
}

}  // namespace virelo::cli
