// virelo preview: a report in the preview window.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include "host.h"
#include "text_bytes.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"
#include "watch.h"

namespace virelo::cli {
namespace {

// The library previews only where a printer is installed: say so after its
// message, and what works without one.
void ExplainNoPrinter() {
  // Passing false makes parse return a discarded value for bad JSON instead of throwing. Then, as
  // when any printer is listed, no hint is given.
  const auto d = nlohmann::json::parse(Describe(), nullptr, false);
  if (d.is_discarded() || !d["printers"].empty()) return;
  std::fputs("virelo: a preview needs an installed printer, as PreviewRep does; "
             "virelo render writes a PDF or PNG pages without one\n",
             stderr);
}

int Preview(const std::string& file, const DataOptions& data, const std::string& title) {
  if (const int loaded = LoadReport(file, data, title); loaded != kDone) return loaded;
  PreviewRep();
  // A message shown while loading counts as much as one from the preview itself; either gives
  // kDoneWithErrors.
  if (MessageCount() == 0) return kDone;
  ExplainNoPrinter();
  return kDoneWithErrors;
}

// The checker's findings on the definition, each on standard error; for the
// window's bar their count and the first of them.
std::string Findings(const std::string& file) {
  // The first call has no buffer and only asks for the length. For 500 bytes the second gets room
  // for 501, with the terminating zero, and the text is cut back to 500 before parsing.
  const int32_t size = VireloCheckDefinition(file.c_str(), nullptr, 0);
  if (size < 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  VireloCheckDefinition(file.c_str(), text.data(), size + 1);
  text.resize(static_cast<std::size_t>(size));
  const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
  if (!report.is_object() || !report.contains("findings")) return {};
  std::string first;
  int count = 0;
  for (const nlohmann::json& f : report["findings"]) {
    const int line = f.value("line", 0);
    std::string where = Escaped(file) + ":";
    if (line > 0) where += std::to_string(line) + ":" + std::to_string(f.value("column", 0)) + ":";
    const std::string shown = where + " " + f.value("severity", "") + ": " + f.value("message", "") + " [" +
                              f.value("code", "") + "]";
    std::fprintf(stderr, "%s\n", shown.c_str());
    if (count++ == 0) first = shown;
  }
  // An empty result means there was no usable report, so zero findings need a text of their own.
  if (count == 0) return "check: no findings";
  return "check: " + std::to_string(count) + (count == 1 ? " finding: " : " findings, the first: ") + first;
}

struct Followed {
  std::string file, title;
  DataOptions data;
  FileWatch watch;
};

// Asked by the window a few times a second; reads the files again once they changed.
int32_t VIRELO_CALL Reload(void* context, char* status, int32_t size) {
  auto& f = *static_cast<Followed*>(context);
  if (!f.watch.Changed()) return 0;
  std::fputs("virelo: changed: reading again\n", stderr);
  const bool read = LoadReport(f.file, f.data, f.title) == kDone;
  // The checker runs after a failed load too, as its findings may tell why.
  std::string text = Findings(f.file);
  // The failure goes in front because the copy below cuts a long text at its end.
  if (!read) text = "not read (see standard error): the last pages stay. " + text;
  std::fprintf(stderr, "virelo: %s\n", read ? "showing the new pages" : "not read: the last pages stay");
  std::fflush(stderr);
  // One byte is kept for the terminator: with a size of 64, a text of 100 bytes is cut to 63.
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(size, 1)) - 1);
  std::memcpy(status, text.data(), n);
  status[n] = '\0';
  // 1 stands for newly loaded pages, -1 for a failed load; 0, above, for no change.
  return read ? 1 : -1;
}

// The window follows the files: read again on each change, shown on the
// page and at the zoom the author was on.
int Follow(const std::string& file, const DataOptions& data, const std::string& title) {
  if (data.path == "-") {
    std::fputs("virelo: --watch reads the data again on each change: give a file, not standard input\n", stderr);
    return kUsage;
  }
  std::vector<std::string> files{file};
  if (!data.path.empty()) files.push_back(data.path);
  // The watch is set up before the first load, so that a save made during that load can still
  // count as a change.
  Followed followed{file, title, data, FileWatch(files)};
  if (std::string reason; !followed.watch.Ready(reason)) {
    std::fprintf(stderr, "virelo: cannot watch %s: %s\n", Escaped(file).c_str(), reason.c_str());
    return kBadInput;
  }
  if (const int loaded = LoadReport(file, data, title); loaded != kDone) return loaded;
  // Called for the lines it prints on standard error; the returned text is dropped, as there is no
  // status buffer to fill yet.
  Findings(file);
  std::fprintf(stderr, "virelo: watching %s%s for changes while the window is open\n", Escaped(file).c_str(),
               data.path.empty() ? "" : (" and " + Escaped(data.path)).c_str());
  std::fflush(stderr);
  // The window gets a pointer to a local, which is good only until Follow returns.
  VireloPreviewFollow(Reload, &followed);
  return kDone;
}

}  // namespace

Command AddPreview(CLI::App& app) {
  struct Options {
    std::string file, title;
    DataOptions data;
    bool watch = false;
  };
  // CLI11 fills these fields through references at parse time, after this function has returned.
  // The run closure shares ownership, so they live on until the command runs.
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("preview", "Show a report in the preview window");
  sub->add_option("definition", o->file, "Definition file")->required();
  AddDataOptions(*sub, o->data);
  sub->add_option("--title", o->title, "Report title, also the window's caption");
  sub->add_flag("--watch", o->watch,
                "While the window is open, show the report anew whenever the definition or the data file "
                "changes, with the checker's findings in the window's bar and on standard error");
  return {sub, [o] {
            return o->watch ? Follow(o->file, o->data, o->title) : Preview(o->file, o->data, o->title);
          }};
}

}  // namespace virelo::cli
