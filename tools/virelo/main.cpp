// virelo: the command-line host. It uses only the public headers.
#include <CLI/CLI.hpp>

#include <vector>

#include "command.h"
#include "host.h"

int main(int argc, char** argv) {
  using namespace virelo::cli;
  CLI::App app{"virelo: reports from definition files"};
  app.require_subcommand(1);
  InstallMessageSink();

  const std::vector<Command> commands = {
      AddInspect(app), AddRender(app), AddPrint(app), AddPreview(app), AddPrinters(app),
  };

  CLI11_PARSE(app, argc, argv);
  for (const Command& c : commands) {
    if (c.app->parsed()) return c.run();
  }
  return 0;
}
