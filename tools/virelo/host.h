// What every subcommand does as a host: messages, the definition, the values.
#pragma once

#include <cstdint>
#include <string>

namespace virelo::cli {

// Sends the library's messages to standard error and counts them.
void InstallMessageSink();
int MessageCount();

// Reads the definition as a host does; false (and a message) when it cannot.
bool OpenDefinition(const std::string& file, const std::string& title);

// The active report's description as JSON; empty when there is none.
std::string Describe();

// Stores the values of a data file ("-" for standard input); 0 when all were stored.
int LoadData(const std::string& dataPath);

// The definition and its values, the way a host would load them.
int LoadReport(const std::string& file, const std::string& dataPath, const std::string& title);

}  // namespace virelo::cli
