#include "engine/output.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/graphics_painter.h"
#include "engine/layout.h"
#include "engine/qrprinter.h"
#include "platform/clock.h"
#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/print_job.h"
#include "render/canvas_pdf.h"
#include "render/canvas_png.h"

namespace virelo::engine {
namespace {

// what names the output in error messages.
int Run(TQuickRep& report, render::Canvas& canvas, render::TextEngine& text, const std::string& what) {
  if (report.PassRunning()) return -1;
  render::StreamingSink sink(canvas);
  GraphicFieldPainter graphics(text);
  PageLayout layout(report, text, sink, &graphics);
  if (!RunGenerationPass(report, layout, platform::ReportClock())) return -1;
  if (!canvas.Finish()) throw platform::InOutError("Cannot write " + what + ": " + canvas.Error());
  return sink.Pages();
}

}  // namespace

int ExportPdf(TQuickRep& report, const std::string& path) {
  if (report.PassRunning()) return -1;
  if (path.empty()) throw platform::InOutError("No file name for the PDF");
  // Written beside the target and moved over it when complete, so a failed
  // pass never leaves a half-written file in place of a good one.
  const std::string partial = path + ".part" + std::to_string(::getpid());
  render::TextEngine text;
  render::PdfInfo info;
  info.title = platform::ToUtf8(report.ReportTitle());
  info.epoch = platform::SourceDateEpoch();
  const render::Rect paper = PageLayout::PaperOf(report);
  int pages;
  try {
    render::PdfCanvas canvas(partial, paper.w, paper.h, info, text);
    if (!canvas.Ok()) throw platform::InOutError("Cannot write " + path + ": " + canvas.Error());
    pages = Run(report, canvas, text, path);
  } catch (...) {
    std::remove(partial.c_str());
    throw;
  }
  if (pages < 0) {
    std::remove(partial.c_str());
    return pages;
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::remove(partial.c_str());
    throw platform::InOutError("Cannot write " + path + ": " + ec.message());
  }
  return pages;
}

void Print(TQuickRep& report) {
  if (report.PassRunning()) return;
  const TQRPrinter& printer = TQRPrinter::Shared();
  if (!printer.HasPrinters()) throw platform::PlatformError("ERROR: No hay impresora definida.");
  int index = report.PrinterSettings().PrinterIndex;
  if (index < 0 || index >= static_cast<int>(printer.Printers().size())) index = printer.DefaultIndex();
  const std::string& name = printer.Printers()[static_cast<std::size_t>(index)].name;

  const std::string title = platform::ToUtf8(report.ReportTitle());
  const render::Rect paper = PageLayout::PaperOf(report);
  platform::PrintJob job(name, title.empty() ? "Virelo" : title, paper.w, paper.h);
  render::TextEngine text;
  render::PdfInfo info;
  info.title = title;
  info.epoch = platform::SourceDateEpoch();
  render::PdfCanvas canvas([&job](const unsigned char* data, unsigned int length) { return job.Write(data, length); },
                           paper.w, paper.h, info, text);
  if (!canvas.Ok()) throw platform::PlatformError("ERROR: No se pudo imprimir en " + name + ": " + canvas.Error());
  // The document streams into the job page by page.
  try {
    if (Run(report, canvas, text, "the print job for " + name) < 0) return;
  } catch (const platform::InOutError&) {
    if (!job.Error().empty()) throw platform::PlatformError("ERROR: No se pudo imprimir en " + name + ": " + job.Error());
    throw;
  }
  job.Finish();
}

int ExportPng(TQuickRep& report, const std::string& pattern, int dpi) {
  if (report.PassRunning()) return -1;
  render::TextEngine text;
  render::PngCanvas canvas(pattern, dpi, text);
  if (!canvas.Ok()) throw platform::InOutError(canvas.Error());
  return Run(report, canvas, text, pattern);
}

}  // namespace virelo::engine
