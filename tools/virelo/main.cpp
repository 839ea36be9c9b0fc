// virelo: the command-line host. It uses only the public headers.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <new>
#include <vector>

#include "check.h"
#include "command.h"
#include "host.h"

int main(int argc, char** argv) {
  using namespace virelo::cli;
  CLI::App app{"virelo: reports from definition files"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "virelo " VIRELO_VERSION);
  app.footer(
      "Exit codes:\n"
      "  0   done\n"
      "  1   done, but the library showed an ERROR message (on standard error)\n"
      "  2   bad input: the definition or the data could not be read; nothing written\n"
      "  3   printing or the cash drawer refused or failed\n"
      "  64  usage error: unknown command or option, missing or bad argument");
  InstallMessageSink();

  const std::vector<Command> commands = {
      AddInspect(app), AddRender(app), AddPrint(app), AddPreview(app), AddPrinters(app), AddDrawer(app),
      Command{AddCheckCommand(app), RunCheck},
  };

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11's own codes (105, 106, ...) mean nothing to a caller; help and version are not errors.
    return app.exit(e) == 0 ? kDone : kUsage;
  }
  // Memory runs out on input too large for the machine (the library's own
  // calls never throw): say so and leave as for any input that cannot be read.
  try {
    for (const Command& c : commands) {
      if (c.app->parsed()) return c.run();
    }
  } catch (const std::bad_alloc&) {
    std::fputs("virelo: out of memory: the definition or the data is too large to read\n", stderr);
    return kBadInput;
  }
  return kDone;
}
