// virelo preview: a report in the preview window.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "command.h"
#include "host.h"
#include "virelo/virelo.h"

namespace virelo::cli {
namespace {

// The library previews only where a printer is installed: say so after its
// message, and what works without one.
void ExplainNoPrinter() {
  const auto d = nlohmann::json::parse(Describe(), nullptr, false);
  if (d.is_discarded() || !d["printers"].empty()) return;
  std::fputs("virelo: a preview needs an installed printer, as PreviewRep does; "
             "virelo render writes a PDF or PNG pages without one\n",
             stderr);
}

int Preview(const std::string& file, const DataOptions& data, const std::string& title) {
  if (const int loaded = LoadReport(file, data, title); loaded != kDone) return loaded;
  PreviewRep();
  if (MessageCount() == 0) return kDone;
  ExplainNoPrinter();
  return kDoneWithErrors;
}

}  // namespace

Command AddPreview(CLI::App& app) {
  struct Options {
    std::string file, title;
    DataOptions data;
  };
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("preview", "Show a report in the preview window");
  sub->add_option("definition", o->file, "Definition file")->required();
  AddDataOptions(*sub, o->data);
  sub->add_option("--title", o->title, "Report title, also the window's caption");
  return {sub, [o] { return Preview(o->file, o->data, o->title); }};
}

}  // namespace virelo::cli
