// virelo: the command-line host. It uses only the public headers.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "command.h"
#include "host.h"

namespace virelo::cli {
namespace {

struct ExitLine {
  int code;
  const char* meaning;
};

constexpr ExitLine kDoneLine{kDone, "done"};
constexpr ExitLine kErrorLine{kDoneWithErrors, "done, but the library showed an ERROR message (on standard error)"};
constexpr ExitLine kBadInputLine{kBadInput, "bad input: the definition or the data could not be read; nothing written"};
constexpr ExitLine kPrintLine{kPrintFailed, "printing or the cash drawer refused or failed"};
constexpr ExitLine kNotWrittenLine{kNotWritten, "the output could not be written: no PDF file (one already there\n"
                                                "      is left as it was); PNG pages stop at the one that failed"};
constexpr ExitLine kUsageLine{kUsage, "usage error: unknown command or option, missing or bad argument"};

std::string ExitTable(std::initializer_list<ExitLine> lines) {
  std::string text = "Exit codes:";
  for (const ExitLine& l : lines) {
    std::string code = std::to_string(l.code);
    code.resize(4, ' ');
    text += "\n  " + code + l.meaning;
  }
  return text;
}

// Each command lists only the codes it can give: check's 1 and 2 are its own.
void SetExitTables(CLI::App& app) {
  app.footer(ExitTable({kDoneLine, kErrorLine, kBadInputLine, kPrintLine, kNotWrittenLine, kUsageLine}) +
             "\n`virelo help COMMAND` shows a command's options and its own codes (check's differ).");
  const auto set = [&](const char* name, std::initializer_list<ExitLine> lines) {
    app.get_subcommand(name)->footer(ExitTable(lines));
  };
  set("inspect", {kDoneLine, kErrorLine, kBadInputLine, kUsageLine});
  set("render", {kDoneLine, kErrorLine, kBadInputLine, kNotWrittenLine, kUsageLine});
  set("print", {kDoneLine, kErrorLine, kBadInputLine, kPrintLine, kUsageLine});
  set("preview", {kDoneLine, kErrorLine, kBadInputLine, kUsageLine});
  set("printers", {kDoneLine, kErrorLine, kUsageLine});
  set("drawer", {kDoneLine, kPrintLine, kUsageLine});
  set("check", {{0, "no findings"}, {1, "warnings only"},
                {2, "errors, or a definition or the data could not be read"}, kUsageLine});
  set("help", {kDoneLine, kUsageLine});
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

int UnknownCommand(const CLI::App& app, const std::string& name) {
  std::string nearest, names;
  std::size_t best = 3;  // more than two edits away is another word
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    names += (names.empty() ? "" : ", ") + sub->get_name();
    if (const std::size_t d = EditDistance(name, sub->get_name()); d < best && d < sub->get_name().size()) {
      best = d;
      nearest = sub->get_name();
    }
  }
  if (nearest.empty()) {
    std::fprintf(stderr, "virelo: unknown command '%s'; the commands are %s\n", name.c_str(), names.c_str());
  } else {
    std::fprintf(stderr, "virelo: unknown command '%s'; did you mean '%s'?\n", name.c_str(), nearest.c_str());
  }
  return kUsage;
}

// The first word that is not an option names the command (the options before
// it take no values).
const char* CommandWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char c = argv[i][0];
#ifdef _WIN32
    if (c == '/') continue;
#endif
    if (c != '-') return argv[i];
  }
  return nullptr;
}

Command AddHelp(CLI::App& app, std::string& topic) {
  auto* sub = app.add_subcommand("help", "Show the help of a command, or of them all");
  sub->add_option("command", topic, "The command");
  return {sub, [&app, &topic] {
            if (topic.empty()) {
              // app.help() would show the chosen subcommand's: this one.
              std::fputs(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal).c_str(),
                         stdout);
              return int{kDone};
            }
            const CLI::App* command = nullptr;
            try {
              command = app.get_subcommand(topic);
            } catch (const CLI::OptionNotFound&) {
            }
            if (!command) return UnknownCommand(app, topic);
            std::fputs(command->help(app.get_name()).c_str(), stdout);
            return int{kDone};
          }};
}

}  // namespace
}  // namespace virelo::cli

int main(int argc, char** argv) {
  using namespace virelo::cli;
  // Named, not by argv[0]: the help reads the same wherever the program lies.
  CLI::App app{"virelo: reports from definition files", "virelo"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "virelo " VIRELO_VERSION);
  InstallMessageSink();

  std::string helpTopic;
  const std::vector<Command> commands = {
      AddInspect(app),  AddRender(app), AddPrint(app), AddPreview(app), AddPrinters(app),
      AddDrawer(app),   Command{AddCheckCommand(app), RunCheck}, AddHelp(app, helpTopic),
  };
  SetExitTables(app);

  if (const char* word = CommandWord(argc, argv)) {
    try {
      app.get_subcommand(word);
    } catch (const CLI::OptionNotFound&) {
      return UnknownCommand(app, word);
    }
  }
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
