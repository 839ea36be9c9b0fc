// Printing where the print system takes drawing: each page of the pass is
// drawn onto the printer's device context as soon as it is laid out.
#include <optional>

#include "engine/layout.h"
#include "engine/output.h"
#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/printer_dc.h"
#include "render/canvas_gdi.h"
#include "texts/texts.h"

namespace virelo::engine {
namespace {

// One printer page per report page, with the page's point (0, 0) on the
// paper's corner rather than on the printable area's.
class PrinterPages : public render::PageSink {
 public:
  PrinterPages(platform::PrinterDc& job, render::GdiCanvas& canvas, const std::string& printer)
      : job_(job), canvas_(canvas), printer_(printer) {}

  void Page(render::DisplayPage&& page) override {
    job_.StartPage();
    canvas_.SetTransform(job_.OriginX(), job_.OriginY(), job_.Scale());
    render::Replay(page, canvas_);
    // A page the canvas could not draw ends the job: the rest would be no better.
    if (!canvas_.Ok()) throw platform::PlatformError(texts::CannotPrint(printer_, canvas_.Error()));
    job_.EndPage();
  }

 private:
  platform::PrinterDc& job_;
  render::GdiCanvas& canvas_;
  const std::string& printer_;
};

}  // namespace

int Print(TQuickRep& report) {
  // Declared in this order so that the canvas lets go of the context before
  // the job deletes it, and an unfinished job is abandoned.
  std::optional<platform::PrinterDc> job;
  std::optional<render::GdiCanvas> canvas;
  std::optional<PrinterPages> pages;
  std::string name;
  render::TextEngine text;
  const int count = OutputPages(report, text, [&]() -> render::PageSink& {
    name = PrinterFor(report);
    const std::string title = platform::ToUtf8(report.ReportTitle());
    const render::Rect paper = PageLayout::PaperOf(report);
    job.emplace(name, title.empty() ? std::string(texts::kDefaultJobName) : title, paper.w, paper.h);
    canvas.emplace(job->Dc(), text);
    return pages.emplace(*job, *canvas, name);
  });
  if (count < 0) return 0;
  job->Finish();
  return 0;  // the spooler's number is not kept
}

}  // namespace virelo::engine
