// virelo print: a report on an installed printer.
#include <string>

#include "command.h"
#include "host.h"
#include "virelo/virelo.h"

namespace virelo::cli {
namespace {

int Print(const std::string& file, const std::string& dataPath, const std::string& title, const std::string& pattern) {
  if (!pattern.empty()) SetPrinter(pattern.c_str());
  if (LoadReport(file, dataPath, title) != 0) return 1;
  if (!pattern.empty()) SetPrinter(pattern.c_str());  // over the definition's choice
  PrintRep();
  return MessageCount() > 0 ? 1 : 0;
}

}  // namespace

Command AddPrint(CLI::App& app) {
  struct Options {
    std::string file, dataPath, title, pattern;
  };
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("print", "Print a report on an installed printer");
  sub->add_option("definition", o->file, "Definition file")->required();
  sub->add_option("--data", o->dataPath, "Values: band<TAB>item<TAB>value per line, - for standard input");
  sub->add_option("--title", o->title, "Report title, also the print job's name");
  sub->add_option("--printer", o->pattern,
                  "Printer name pattern (* ? [set]); default: the definition's or the system's");
  return {sub, [o] { return Print(o->file, o->dataPath, o->title, o->pattern); }};
}

}  // namespace virelo::cli
