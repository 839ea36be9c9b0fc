#include "engine/output.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/graphics_painter.h"
#include "engine/layout.h"
#include "engine/qrprinter.h"
#include "platform/clock.h"
#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "render/canvas_pdf.h"
#include "render/canvas_png.h"
#include "texts/texts.h"

namespace virelo::engine {

int OutputPages(TQuickRep& report, render::TextEngine& text, const std::function<render::PageSink&()>& open) {
  // Checked before anything is opened: a file or job made for a pass that
  // then does not run would be clobbered or cancelled for nothing.
  if (report.PassRunning()) return -1;
  render::PageSink& sink = open();
  struct Counting : render::PageSink {
    explicit Counting(render::PageSink& to) : to(to) {}
    void Page(render::DisplayPage&& page) override {
      ++pages;
      to.Page(std::move(page));
    }
    render::PageSink& to;
    int pages = 0;
  } counting(sink);
  GraphicFieldPainter graphics(text);
  PageLayout layout(report, text, counting, &graphics);
  if (!RunGenerationPass(report, layout, platform::ReportClock())) return -1;
  return counting.pages;
}

int Output(TQuickRep& report, render::TextEngine& text, const std::function<render::Canvas&()>& open,
           const std::string& target) {
  render::Canvas* canvas = nullptr;
  std::optional<render::StreamingSink> sink;
  const int pages = OutputPages(report, text, [&]() -> render::PageSink& {
    canvas = &open();
    return sink.emplace(*canvas);
  });
  if (pages < 0) return pages;
  if (!canvas->Finish()) throw platform::InOutError(texts::CannotWrite(target, canvas->Error()));
  return pages;
}

int ExportPdf(TQuickRep& report, const std::string& path) {
  // Written beside the target and moved over it when complete, so a failed
  // pass never leaves a half-written file in place of a good one.
  const std::string partial = path + ".part" + std::to_string(platform::ProcessId());
  render::TextEngine text;
  std::optional<render::PdfCanvas> canvas;
  int pages;
  try {
    pages = Output(report, text,
                   [&]() -> render::Canvas& {
                     if (path.empty()) throw platform::InOutError(std::string(texts::kNoPdfFileName));
                     render::PdfInfo info;
                     info.title = platform::ToUtf8(report.ReportTitle());
                     info.epoch = platform::SourceDateEpoch();
                     const render::Rect paper = PageLayout::PaperOf(report);
                     canvas.emplace(partial, paper.w, paper.h, info, text);
                     if (!canvas->Ok()) throw platform::InOutError(texts::CannotWrite(path, canvas->Error()));
                     return *canvas;
                   },
                   path);
    canvas.reset();
  } catch (...) {
    canvas.reset();
    if (!path.empty()) std::remove(partial.c_str());
    throw;
  }
  // No pass ran: nothing was opened, and the partial name may be another pass's.
  if (pages < 0) return pages;
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::remove(partial.c_str());
    throw platform::InOutError(texts::CannotWrite(path, ec.message()));
  }
  return pages;
}

int ExportPdf(TQuickRep& report, render::TextEngine& text, const render::PdfCanvas::Writer& write) {
  std::optional<render::PdfCanvas> canvas;
  return Output(report, text,
                [&]() -> render::Canvas& {
                  render::PdfInfo info;
                  info.title = platform::ToUtf8(report.ReportTitle());
                  info.epoch = platform::SourceDateEpoch();
                  const render::Rect paper = PageLayout::PaperOf(report);
                  canvas.emplace(write, paper.w, paper.h, info, text);
                  return *canvas;
                },
                "PDF");
}

const std::string& PrinterFor(const TQuickRep& report) {
  const TQRPrinter& printer = TQRPrinter::Shared();
  if (!printer.HasPrinters()) throw platform::PlatformError(std::string(texts::kNoPrinter));
  int index = report.PrinterSettings().PrinterIndex;
  if (index < 0 || index >= static_cast<int>(printer.Printers().size())) index = printer.DefaultIndex();
  return printer.Printers()[static_cast<std::size_t>(index)].name;
}

int ExportPng(TQuickRep& report, const std::string& pattern, int dpi) {
  render::TextEngine text;
  std::unique_ptr<render::Canvas> canvas;
  return Output(report, text,
                [&]() -> render::Canvas& {
                  canvas = render::MakePngCanvas(pattern, dpi, text);
                  if (!canvas->Ok()) throw platform::InOutError(canvas->Error());
                  return *canvas;
                },
                pattern);
}

}  // namespace virelo::engine
