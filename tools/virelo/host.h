// What every subcommand does as a host: messages, the definition, the values.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace virelo::cli {

// Sends the library's messages to standard error and counts them.
void InstallMessageSink();
int MessageCount();
// Those of them that start with "ERROR" (a print notice, "AVISO: ...", does not).
int ErrorMessageCount();

// Reads the definition as a host does; false (and a message) when the file
// cannot be read, before the library sees it.
bool OpenDefinition(const std::string& file, const std::string& title);

// The active report's description as JSON; empty when there is none.
std::string Describe();

struct DataOptions {
  std::string path;    // "-" for standard input
  std::string format;  // tsv, csv, json; empty: by the file's extension
  std::string band;    // for CSV rows and JSON records that name none
  std::string delimiter;  // CSV: as DelimiterNamed reads it; empty: from the header line
};
void AddDataOptions(CLI::App& command, DataOptions& data);

// Stores the values; false (and messages) when the data cannot be read or
// names what the report lacks, and then nothing is stored.
bool LoadData(const DataOptions& data);

// The definition and its values, the way a host would load them; kDone or kBadInput.
int LoadReport(const std::string& file, const DataOptions& data, const std::string& title);

// The whole file ("-": standard input); false and the system's reason when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason);

}  // namespace virelo::cli
