// virelo preview: a report in the preview window.
#include <string>

#include "command.h"
#include "host.h"
#include "virelo/virelo.h"

namespace virelo::cli {
namespace {

// A failed load returns its own status unchanged and no window is opened. Messages from loading or
// from the preview turn success into kDoneWithErrors.
int Preview(const std::string& file, const DataOptions& data, const std::string& title) {
  if (const int loaded = LoadReport(file, data, title); loaded != kDone) return loaded;
  PreviewRep();
  return MessageCount() > 0 ? kDoneWithErrors : kDone;
}

}  // namespace

Command AddPreview(CLI::App& app) {
  struct Options {
    std::string file, title;
    DataOptions data;
  };
  // Option values are stored here during parsing, after this function has ended. The captured
  // shared pointer keeps them valid until the command runs.
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("preview", "Show a report in the preview window");
  sub->add_option("definition", o->file, "Definition file")->required();
  AddDataOptions(*sub, o->data);
  sub->add_option("--title", o->title, "Report title, also the window's caption");
  return {sub, [o] { return Preview(o->file, o->data, o->title); }};
}

}  // namespace virelo::cli
