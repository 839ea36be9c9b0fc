// virelo render: a report into a PDF file or PNG pages.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "host.h"
#include "progress.h"
#include "text_bytes.h"
#include "watch.h"
#include "virelo/virelo_ext.h"

namespace virelo::cli {
namespace {

// The name is lowered in a local copy and the suffix is not, so callers pass it in lower case. The
// size test keeps the subtraction from wrapping on short names.
bool EndsWith(std::string s, const std::string& suffix) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The library's naming of PNG pages: one %d for the page number, or %Nd and
// %0Nd (N below 100) to pad it as printf does; %% is a percent sign. Nothing
// for a pattern that does not name its pages so.
std::optional<std::string> PagePath(const std::string& pattern, int page) {
  std::string path;
  int numbers = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      path += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      path += '%';
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    const bool zeros = end < pattern.size() && pattern[end] == '0';
    if (zeros) ++end;
    int width = 0;
    for (const std::size_t digits = end;
         end < pattern.size() && end - digits < 2 && std::isdigit(static_cast<unsigned char>(pattern[end]));) {
      width = width * 10 + (pattern[end++] - '0');
    }
    if (end >= pattern.size() || pattern[end] != 'd') return std::nullopt;
    char number[128];
    std::snprintf(number, sizeof number, zeros ? "%0*d" : "%*d", width, page);
    path += number;
    ++numbers;
    i = end;
  }
  if (numbers != 1) return std::nullopt;
  return path;
}

int Render(const std::string& file, const DataOptions& data, const std::string& title, const std::string& out,
           int dpi, bool quiet, int* written = nullptr) {
  const bool pdf = EndsWith(out, ".pdf");
  if (!pdf && !PagePath(out, 1)) {
    std::fprintf(stderr,
                 "virelo: %s: write a .pdf file, or PNG pages named with one %%d (or %%03d) for the page number\n",
                 Escaped(out).c_str());
    return kUsage;
  }
  const int before = MessageCount();  // a watch renders again and again
  if (const int loaded = LoadReport(file, data, title); loaded != kDone) return loaded;
  int32_t pages = -1;
  if (pdf) {
    pages = VireloExportPdf(out.c_str());
  } else {
    std::optional<PageProgress> progress;
    if (!quiet && StandardErrorIsTerminal()) progress.emplace([&out](int page) { return *PagePath(out, page); });
    pages = VireloExportPng(out.c_str(), dpi);
  }
  if (pages < 0) {
    // A PDF is replaced only when complete; PNG pages are written one by one.
    std::fprintf(stderr, pdf ? "virelo: nothing was written to %s (the message above says why)\n"
                             : "virelo: the pages of %s were not all written (the message above says why)\n",
                 Escaped(out).c_str());
    return kNotWritten;
  }
  if (written) *written = pages;
  // The files on standard output, one a line, for scripts; the summary with the messages.
  std::string first, last;
  for (int page = 1; page <= (pdf ? (pages > 0 ? 1 : 0) : pages); ++page) {
    last = pdf ? out : *PagePath(out, page);
    if (first.empty()) first = last;
    std::printf("%s\n", last.c_str());
  }
  std::string summary = "wrote " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
  if (!first.empty()) summary += " to " + Escaped(first) + (last != first ? " ... " + Escaped(last) : "");
  const int messages = MessageCount() - before;
  if (messages > 0) {
    summary += ", but the library showed " + std::to_string(messages) +
               (messages == 1 ? " message" : " messages") + " (above): the output may be incomplete";
  }
  std::fprintf(stderr, "virelo: %s\n", summary.c_str());
  return messages > 0 ? kDoneWithErrors : kDone;
}

// Renders, then again each time the definition or the data changes, until
// interrupted. Each file is replaced only once complete (the library's
// export does that), so a viewer that reloads never sees half a page; PNG
// pages past a shorter new render are removed.
int Watch(const std::string& file, const DataOptions& data, const std::string& title, const std::string& out,
          int dpi, bool quiet) {
  if (data.path == "-") {
    std::fputs("virelo: --watch reads the data again on each change: give a file, not standard input\n", stderr);
    return kUsage;
  }
  std::vector<std::string> files{file};
  if (!data.path.empty()) files.push_back(data.path);
  FileWatch watch(files);
  if (std::string reason; !watch.Ready(reason)) {
    std::fprintf(stderr, "virelo: cannot watch %s: %s\n", Escaped(file).c_str(), reason.c_str());
    return kBadInput;
  }
  int shown = 0;  // PNG pages this watch wrote last
  for (bool first = true;; first = false) {
    int pages = -1;
    const int result = Render(file, data, title, out, dpi, quiet, &pages);
    if (result == kUsage) return kUsage;
    if (pages >= 0 && !EndsWith(out, ".pdf")) {
      for (int page = pages + 1; page <= shown; ++page) std::remove(PagePath(out, page)->c_str());
      shown = pages;
    }
    if (result == kBadInput) std::fputs("virelo: nothing written: the last output stays as it was\n", stderr);
    if (first) {
      std::fprintf(stderr, "virelo: watching %s%s for changes; Ctrl-C stops\n", Escaped(file).c_str(),
                   data.path.empty() ? "" : (" and " + Escaped(data.path)).c_str());
    }
    // Seen before the wait: the Windows C runtime holds back fputs on stderr.
    std::fflush(stdout);
    std::fflush(stderr);
    if (!watch.Wait()) {
      std::fprintf(stderr, "virelo: watching %s failed: %s\n", Escaped(file).c_str(), std::strerror(errno));
      return kBadInput;
    }
    std::fputs("virelo: changed: rendering again\n", stderr);
  }
}

}  // namespace

Command AddRender(CLI::App& app) {
  struct Options {
    std::string file, title, out;
    DataOptions data;
    int dpi = 150;
    bool quiet = false;
    bool watch = false;
  };
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("render", "Lay a report out into a PDF file or PNG pages");
  sub->add_option("definition", o->file, "Definition file")->required();
  AddDataOptions(*sub, o->data);
  sub->add_option("--title", o->title, "Report title (replaces the definition's)");
  sub->add_option("-o,--output", o->out, "OUT.pdf, or OUT-%d.png for one PNG per page (OUT-%03d.png: 001, 002, ...)")
      ->required();
  sub->add_option("--dpi", o->dpi, "Resolution of PNG pages, in dots per inch (default 150)")
      ->check(CLI::Range(1, 2400));
  sub->add_flag("-q,--quiet", o->quiet, "No count of the PNG pages written on standard error (shown on a terminal)");
  sub->add_flag("--watch", o->watch,
                "Render again whenever the definition or the data file changes, until interrupted "
                "(for a viewer that reloads the output)");
  return {sub, [o] {
            return o->watch ? Watch(o->file, o->data, o->title, o->out, o->dpi, o->quiet)
                            : Render(o->file, o->data, o->title, o->out, o->dpi, o->quiet);
          }};
}

}  // namespace virelo::cli
