// Printing where the print system takes drawing: each page of the pass is
// drawn onto the printer's device context as soon as it is laid out.
#include <optional>

#include "engine/layout.h"
#include "engine/output.h"
#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/messages.h"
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

PrintedJob Print(TQuickRep& report) {
  // Declared in this order so that the canvas lets go of the context before
  // the job deletes it, and an unfinished job is abandoned.
  std::optional<platform::PrinterDc> job;
  std::optional<render::GdiCanvas> canvas;
  std::optional<PrinterPages> pages;
  std::string name;
  render::TextEngine text;
  const render::Rect paper = PageLayout::PaperOf(report);
  const auto open = [&](double length) -> render::PageSink& {
    name = PrinterFor(report);
    const std::string title = platform::ToUtf8(report.ReportTitle());
    job.emplace(name, title.empty() ? std::string(texts::kDefaultJobName) : title, paper.w, length);
    if (!job->Notice().empty()) platform::ShowMessage(job->Notice());
    canvas.emplace(job->Dc(), text);
    return pages.emplace(*job, *canvas, name);
  };
  if (report.Page().IsRoll()) {
    KeptPages kept;
    if (OutputPages(report, text, [&]() -> render::PageSink& { return kept; }) < 0) return {};
    render::PageSink& sink = open(kept.pages.empty() ? 0 : kept.pages.front().height);
    for (render::DisplayPage& page : kept.pages) sink.Page(std::move(page));
  } else if (OutputPages(report, text, [&]() -> render::PageSink& { return open(paper.h); }) < 0) {
    return {};
  }
  job->Finish();
  return {name, job->Id()};
}

}  // namespace virelo::engine
