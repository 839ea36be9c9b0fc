// The subcommands of the command line: each file adds its own to the app.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>

namespace virelo::cli {

// One table, shown by --help and the README.
enum Exit : int {
  kDone = 0,
  kDoneWithErrors = 1,  // the library showed an ERROR message
  kBadInput = 2,        // the definition or the data could not be read; nothing written
  kPrintFailed = 3,     // printing (or the drawer) refused or failed
  kNotWritten = 4,      // render: the output file could not be written
  kUsage = 64,          // the command line itself is wrong
};

struct Command {
  CLI::App* app;              // the subcommand, to ask whether it was chosen
  std::function<int()> run;   // its exit code
};

Command AddInspect(CLI::App& app);
Command AddRender(CLI::App& app);
Command AddPrint(CLI::App& app);
Command AddPreview(CLI::App& app);
Command AddPrinters(CLI::App& app);
Command AddDrawer(CLI::App& app);

}  // namespace virelo::cli
