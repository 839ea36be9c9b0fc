// Printing where the print system takes documents: the pass is written as
// PDF straight into the job.
#include <optional>

#include "engine/layout.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/print_job.h"
#include "render/canvas_pdf.h"
#include "texts/texts.h"

namespace virelo::engine {

int Print(TQuickRep& report) {
  std::optional<platform::PrintJob> job;
  std::optional<render::PdfCanvas> canvas;
  std::string name;
  std::string target;  // known once the printer is chosen, which Output reads only after open
  render::TextEngine text;
  const auto open = [&]() -> render::Canvas& {
    name = PrinterFor(report);
    target = texts::PrintJobFor(name);

    const std::string title = platform::ToUtf8(report.ReportTitle());
    const render::Rect paper = PageLayout::PaperOf(report);
    job.emplace(name, title.empty() ? std::string(texts::kDefaultJobName) : title, paper.w, paper.h);
    render::PdfInfo info;
    info.title = title;
    info.epoch = platform::SourceDateEpoch();
    // The document streams into the job page by page.
    canvas.emplace([&job](const unsigned char* data, unsigned int length) { return job->Write(data, length); },
                   paper.w, paper.h, info, text);
    if (!canvas->Ok()) throw platform::PlatformError(texts::CannotPrint(name, canvas->Error()));
    return *canvas;
  };
  try {
    if (Output(report, text, open, target) < 0) return 0;
  } catch (const platform::InOutError&) {
    if (job && !job->Error().empty()) throw platform::PlatformError(texts::CannotPrint(name, job->Error()));
    throw;
  }
  job->Finish();
  return job->Id();
}

}  // namespace virelo::engine
