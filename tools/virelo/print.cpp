// virelo print: a report on an installed printer.
#include <string>

#include "command.h"
#include "host.h"
#include "print_command.h"
#include "virelo/virelo.h"

namespace virelo::cli {
namespace {

int Print(const std::string& file, const DataOptions& data, const std::string& title, const PrintRequest& request) {
  // Set before the load so that the requested printer is already chosen while the definition is
  // read. Loading may replace that choice, hence the second call. An empty pattern leaves the
  // choice to the definition or the system.
  if (!request.pattern.empty()) SetPrinter(request.pattern.c_str());
  if (const int loaded = LoadReport(file, data, title); loaded != kDone) return loaded;
  if (!request.pattern.empty()) SetPrinter(request.pattern.c_str());  // over the definition's choice
  return PrintLoadedReport(request);
}

}  // namespace

Command AddPrint(CLI::App& app) {
  struct Options {
    std::string file, title;
    DataOptions data;
    PrintRequest request;
    CLI::Option* wait = nullptr;
  };
  // Shared with the run closure, because parsing writes to these fields after this function has
  // returned.
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("print", "Print a report on an installed printer");
  sub->add_option("definition", o->file, "Definition file")->required();
  AddDataOptions(*sub, o->data);
  sub->add_option("--title", o->title, "Report title, also the print job's name");
  sub->add_option("--printer", o->request.pattern,
                  "Printer name pattern (* ? [set]); default: the definition's or the system's");
  sub->add_option("--copies", o->request.copies, "Print N copies, one job each (default 1)")->check(CLI::Range(1, 999));
  sub->add_flag("--strict", o->request.strict,
                "Print nothing (exit 3) when --printer or the definition's IMPRESORA matches no printer, "
                "instead of printing on the default printer");
  // A bare --wait stores 60, and --wait=10 stores 10; a value outside 0 to 86400 fails the parse.
  int* seconds = &o->request.waitSeconds;
  o->wait = sub->add_flag("--wait{60}", *seconds, "Follow the job to its end, at most SECONDS (default 60)")
                ->check(CLI::Range(0, 86400));
  return {sub, [o] {
            // Asks the option itself, since --wait=0 is a real request: it follows the job with a
            // limit of 0 seconds, while -1 hands the job over without following it.
            if (o->wait->count() == 0) o->request.waitSeconds = -1;
            return Print(o->file, o->data, o->title, o->request);
          }};
}

}  // namespace virelo::cli
