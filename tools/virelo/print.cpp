// virelo print: a report on an installed printer.
#include <string>

#include "command.h"
#include "host.h"
#include "virelo/virelo.h"

namespace virelo::cli {
namespace {

int Print(const std::string& file, const DataOptions& data, const std::string& title, const std::string& pattern) {
  if (!pattern.empty()) SetPrinter(pattern.c_str());
  if (const int loaded = LoadReport(file, data, title); loaded != kDone) return loaded;
  if (!pattern.empty()) SetPrinter(pattern.c_str());  // over the definition's choice
  const int before = MessageCount();
  PrintRep();
  // What PrintRep says comes from the print pass or the print system.
  if (MessageCount() > before) return kPrintFailed;
  return MessageCount() > 0 ? kDoneWithErrors : kDone;
}

}  // namespace

Command AddPrint(CLI::App& app) {
  struct Options {
    std::string file, title, pattern;
    DataOptions data;
  };
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("print", "Print a report on an installed printer");
  sub->add_option("definition", o->file, "Definition file")->required();
  AddDataOptions(*sub, o->data);
  sub->add_option("--title", o->title, "Report title, also the print job's name");
  sub->add_option("--printer", o->pattern,
                  "Printer name pattern (* ? [set]); default: the definition's or the system's");
  return {sub, [o] { return Print(o->file, o->data, o->title, o->pattern); }};
}

}  // namespace virelo::cli
