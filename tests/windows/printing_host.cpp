// The system side of printing under wine, below the engine: the spooler's
// printer list and jobs on a printer's device context. printing.sh runs it
// against a throwaway cupsd and reads what reached the server.
//
//   printing_host list               one line per printer: name|description|default
//   printing_host job PRINTER PAPER  a document of two pages; PAPER is a4 or letter
//   printing_host abandon PRINTER    a page drawn, the document never finished
//   printing_host paper PRINTER W L  the paper the context has for W x L mm, in whole mm,
//                                    and the warning when it is another
//   printing_host missing            a printer the system does not have
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/printer_dc.h"
#include "platform/printers.h"

namespace {

using virelo::platform::PrinterDc;

// The title in Windows-1252 bytes: it must reach the print system as UTF-8.
// Wine 8 keeps room for only three bytes more than the title has characters
// when it hands the name to the print server, so three accents at most.
constexpr const char* kTitle = "Caf\xe9 \xd1" "and\xfa";

struct Paper {
  const char* name;
  double widthPt, lengthPt;
};
constexpr Paper kPapers[] = {
    {"a4", 595.28, 841.89},
    {"letter", 612, 792},
};

// A line of text a little way in from the paper's corner, in points.
void Line(PrinterDc& job, double xPt, double yPt, const wchar_t* text) {
  HDC dc = static_cast<HDC>(job.Dc());
  const int x = static_cast<int>(job.OriginX() + xPt * job.Scale());
  const int y = static_cast<int>(job.OriginY() + yPt * job.Scale());
  TextOutW(dc, x, y, text, static_cast<int>(std::wcslen(text)));
}

int List() {
  const virelo::platform::PrinterList list = virelo::platform::QueryPrinters();
  for (std::size_t i = 0; i < list.printers.size(); ++i) {
    std::printf("%s|%s|%s\n", list.printers[i].name.c_str(), list.printers[i].description.c_str(),
                static_cast<int>(i) == list.defaultIndex ? "default" : "");
  }
  return 0;
}

int Job(const std::string& printer, const std::string& paperName) {
  for (const Paper& paper : kPapers) {
    if (paperName != paper.name) continue;
    PrinterDc job(printer, kTitle, paper.widthPt, paper.lengthPt);
    for (const wchar_t* text : {L"P\u00e1gina uno", L"P\u00e1gina dos"}) {
      job.StartPage();
      Line(job, 20, 40, text);
      job.EndPage();
    }
    job.Finish();
    return 0;
  }
  std::fprintf(stderr, "unknown paper %s\n", paperName.c_str());
  return 2;
}

int PaperSize(const std::string& printer, double widthMm, double lengthMm) {
  PrinterDc job(printer, "paper", widthMm * 72 / 25.4, lengthMm * 72 / 25.4);
  HDC dc = static_cast<HDC>(job.Dc());
  const auto mm = [&](int what, int dpi) { return static_cast<int>(GetDeviceCaps(dc, what) * 25.4 / dpi + 0.5); };
  std::printf("%d x %d mm\n", mm(PHYSICALWIDTH, GetDeviceCaps(dc, LOGPIXELSX)),
              mm(PHYSICALHEIGHT, GetDeviceCaps(dc, LOGPIXELSY)));
  if (!job.Notice().empty()) std::printf("%s\n", job.Notice().c_str());
  return 0;
}

int Abandon(const std::string& printer) {
  PrinterDc job(printer, "abandoned", 595.28, 841.89);
  job.StartPage();
  Line(job, 20, 40, L"never printed");
  job.EndPage();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "list" && argc == 2) return List();
    if (mode == "job" && argc == 4) return Job(argv[2], argv[3]);
    if (mode == "abandon" && argc == 3) return Abandon(argv[2]);
    if (mode == "paper" && argc == 5) return PaperSize(argv[2], std::atof(argv[3]), std::atof(argv[4]));
    if (mode == "missing" && argc == 2) {
      PrinterDc job("NADA", "nothing", 595.28, 841.89);
      std::printf("opened a job on a printer that does not exist\n");
      return 1;
    }
  } catch (const virelo::platform::PlatformError& e) {
    std::printf("%s\n", e.what());
    return 3;
  }
  std::fprintf(stderr, "usage: %s list | job PRINTER a4|letter | abandon PRINTER | paper PRINTER W L | missing\n", argv[0]);
  return 2;
}
