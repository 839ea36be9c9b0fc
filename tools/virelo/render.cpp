// virelo render: a report into a PDF file or PNG pages.
#include <cctype>
#include <cstdio>
#include <string>

#include "command.h"
#include "host.h"
#include "virelo/virelo_ext.h"

namespace virelo::cli {
namespace {

bool EndsWith(std::string s, const std::string& suffix) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int Render(const std::string& file, const std::string& dataPath, const std::string& title, const std::string& out,
           int dpi) {
  const bool pdf = EndsWith(out, ".pdf");
  if (!pdf && out.find("%d") == std::string::npos) {
    std::fprintf(stderr, "virelo: %s: write a .pdf file, or PNG pages named with %%d for the page number\n",
                 out.c_str());
    return 1;
  }
  if (LoadReport(file, dataPath, title) != 0) return 1;
  const int32_t pages = pdf ? VireloExportPdf(out.c_str()) : VireloExportPng(out.c_str(), dpi);
  if (pages < 0) return 1;
  std::fprintf(stderr, "virelo: wrote %d page%s to %s\n", pages, pages == 1 ? "" : "s", out.c_str());
  return 0;
}

}  // namespace

Command AddRender(CLI::App& app) {
  struct Options {
    std::string file, dataPath, title, out;
    int dpi = 150;
  };
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("render", "Lay a report out into a PDF file or PNG pages");
  sub->add_option("definition", o->file, "Definition file")->required();
  sub->add_option("--data", o->dataPath, "Values: band<TAB>item<TAB>value per line, - for standard input");
  sub->add_option("--title", o->title, "Report title (replaces the definition's)");
  sub->add_option("-o,--output", o->out, "OUT.pdf, or OUT-%d.png for one PNG per page")->required();
  sub->add_option("--dpi", o->dpi, "Resolution of PNG pages")->check(CLI::Range(1, 2400));
  return {sub, [o] { return Render(o->file, o->dataPath, o->title, o->out, o->dpi); }};
}

}  // namespace virelo::cli
