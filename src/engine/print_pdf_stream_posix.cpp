// Printing where the print system takes documents: the pass is written as
// PDF straight into the job.
#include <optional>

#include "engine/layout.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/print_job.h"
#include "render/canvas_pdf.h"
#include "texts/texts.h"

namespace virelo::engine {

PrintedJob Print(TQuickRep& report) {
  // The canvas holds a callback into the job, so it is declared after the job and destroyed before
  // it.
  std::optional<platform::PrintJob> job;
  std::optional<render::PdfCanvas> canvas;
  std::string name;
  std::string target;  // known once the printer is chosen, which Output reads only after open
  render::TextEngine text;
  const render::Rect paper = PageLayout::PaperOf(report);
  const auto open = [&](double length) -> render::Canvas& {
    name = PrinterFor(report);
    target = texts::PrintJobFor(name);

    const std::string title = platform::ToUtf8(report.ReportTitle());
    job.emplace(name, title.empty() ? std::string(texts::kDefaultJobName) : title, paper.w, length);
    if (const std::string notice = job->Notice(); !notice.empty()) platform::ShowMessage(notice);
    render::PdfInfo info;
    info.title = title;
    info.epoch = platform::SourceDateEpoch();
    // The document streams into the job page by page.
    canvas.emplace([&job](const unsigned char* data, unsigned int size) { return job->Write(data, size); }, paper.w,
                   length, info, text);
    if (!canvas->Ok()) throw platform::PlatformError(texts::CannotPrint(name, canvas->Error()));
    return *canvas;
  };
  try {
    // A roll has no length before layout, so its pages are kept first and the job then opens with
    // the first page's height: pages 300 and 200 points high give a length of 300, and a pass that
    // kept no page gives 0. A negative result returns before any job is opened.
    if (report.Page().IsRoll()) {
      KeptPages kept;
      if (OutputPages(report, text, [&]() -> render::PageSink& { return kept; }) < 0) return {};
      render::Canvas& c = open(kept.pages.empty() ? 0 : kept.pages.front().height);
      for (const render::DisplayPage& page : kept.pages) render::Replay(page, c);
      // The pages are replayed here rather than through Output, so the document is ended here too;
      // throwing InOutError sends a failed ending through the handler below.
      if (!c.Finish()) throw platform::InOutError(texts::CannotWrite(target, c.Error()));
    } else if (Output(report, text, [&]() -> render::Canvas& { return open(paper.h); }, target) < 0) {
      return {};
    }
  } catch (const platform::InOutError&) {
    // When the job has recorded its own error, that message replaces the caught one; an exception
    // raised before the job was opened passes on unchanged.
    if (job && !job->Error().empty()) throw platform::PlatformError(texts::CannotPrint(name, job->Error()));
    throw;
  }
  job->Finish();
  return {name, job->Id()};
}

}  // namespace virelo::engine
