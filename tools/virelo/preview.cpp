// virelo preview: a report in the preview window.
#include <string>

#include "command.h"
#include "host.h"
#include "virelo/virelo.h"

namespace virelo::cli {
namespace {

int Preview(const std::string& file, const std::string& dataPath, const std::string& title) {
  if (LoadReport(file, dataPath, title) != 0) return 1;
  PreviewRep();
  return MessageCount() > 0 ? 1 : 0;
}

}  // namespace

Command AddPreview(CLI::App& app) {
  struct Options {
    std::string file, dataPath, title;
  };
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("preview", "Show a report in the preview window");
  sub->add_option("definition", o->file, "Definition file")->required();
  sub->add_option("--data", o->dataPath, "Values: band<TAB>item<TAB>value per line, - for standard input");
  sub->add_option("--title", o->title, "Report title, also the window's caption");
  return {sub, [o] { return Preview(o->file, o->dataPath, o->title); }};
}

}  // namespace virelo::cli
