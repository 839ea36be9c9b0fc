#include "engine/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/graphics_painter.h"
#include "engine/layout.h"
#include "engine/qrprinter.h"
#include "platform/clock.h"
#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/export_file.h"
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
  struct Discard : render::PageSink {
    void Page(render::DisplayPage&&) override {}
  } discard;
  PageLayout pageCounter(report, text, discard, nullptr, true);
  if (!RunGenerationPass(report, layout, platform::ReportClock(), &pageCounter)) return -1;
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

namespace {

namespace fs = std::filesystem;

// The node a file name leads to. Links are followed, so that a link stays a
// link and what it names gets the new content. A name that is no link comes
// back byte for byte: a path object need not give back the bytes of a name
// in a Windows code page.
std::string Followed(const std::string& path) {
  fs::path p = path;
  bool followed = false;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
    followed = true;
  }
  return followed ? p.string() : path;  // a loop ends here too: opening it gives the system's reason
}

enum class Writing { Beside, InPlace };

// How a file goes to what the name leads to: a file, or no file yet, is
// written beside and moved over it when complete; a device or FIFO takes the
// bytes in place (moving a file over it would replace the node). Anything
// else is refused: the reason, empty when it can be written.
std::string HowToWrite(const std::string& target, Writing& how) {
  std::error_code ec;
  const fs::file_status st = fs::status(fs::path(target), ec);
  switch (st.type()) {
    case fs::file_type::not_found:
    case fs::file_type::regular: how = Writing::Beside; return {};
    case fs::file_type::character:
    case fs::file_type::fifo: how = Writing::InPlace; return {};
    case fs::file_type::directory: return std::make_error_code(std::errc::is_a_directory).message();
    default: return ec ? ec.message() : std::string(texts::kNotAFile);
  }
}

// Opens what a name leads to for an export; empty, or the system's reason.
std::string OpenTarget(const std::string& path, platform::ExportFile& file) {
  // A descriptor of the process (/dev/stdout) is written where it stands:
  // following its link would find a pipe's pseudo name, or a file the host
  // keeps open and would go on writing after the document was moved over it.
  if (const int descriptor = platform::ProcessDescriptor(path); descriptor >= 0) {
    return file.OpenDescriptor(descriptor) ? std::string() : file.Error();
  }
  if (file.OpenDevice(path)) return file.Error();
  const std::string target = Followed(path);
  Writing how = Writing::Beside;
  if (std::string why = HowToWrite(target, how); !why.empty()) return why;
  const bool open = how == Writing::InPlace ? file.OpenInPlace(target) : file.OpenBeside(target);
  return open ? std::string() : file.Error();
}

// A whole file's bytes, the way a PDF is written: "name: reason" when not.
std::string WriteWholeFile(const std::string& path, const std::string& bytes) {
  platform::ExportFile file;
  if (const std::string why = OpenTarget(path, file); !why.empty()) return path + ": " + why;
  if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) return path + ": " + file.Error();
  return {};
}

}  // namespace

int ExportPdf(TQuickRep& report, const std::string& path) {
  // Written beside the target and moved over it when complete, so a failed
  // pass never leaves a half-written file in place of a good one.
  platform::ExportFile file;
  render::TextEngine text;
  std::optional<render::PdfCanvas> canvas;
  const int pages = Output(report, text,
                           [&]() -> render::Canvas& {
                             if (path.empty()) throw platform::InOutError(std::string(texts::kNoPdfFileName));
                             if (const std::string why = OpenTarget(path, file); !why.empty()) {
                               throw platform::InOutError(texts::CannotWrite(path, why));
                             }
                             render::PdfInfo info;
                             info.title = platform::ToUtf8(report.ReportTitle());
                             info.epoch = platform::SourceDateEpoch();
                             const render::Rect paper = PageLayout::PaperOf(report);
                             canvas.emplace(
                                 [&file](const unsigned char* data, unsigned int length) {
                                   return file.Write(data, length);
                                 },
                                 paper.w, paper.h, info, text);
                             if (!canvas->Ok()) throw platform::InOutError(texts::CannotWrite(path, canvas->Error()));
                             return *canvas;
                           },
                           path);
  // No pass ran: nothing was opened.
  if (pages < 0) return pages;
  if (!file.Commit()) throw platform::InOutError(texts::CannotWrite(path, file.Error()));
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
                std::string(texts::kPdfStream));
}

const std::string& PrinterFor(const TQuickRep& report) {
  const TQRPrinter& printer = TQRPrinter::Current();
  if (!printer.HasPrinters()) {
    throw platform::PlatformError(printer.Error().empty() ? std::string(texts::kNoPrinter) : printer.Error());
  }
  int index = report.PrinterSettings().PrinterIndex;
  if (index < 0 || index >= static_cast<int>(printer.Printers().size())) index = printer.DefaultIndex();
  return printer.Printers()[static_cast<std::size_t>(index)].name;
}

int ExportPng(TQuickRep& report, const std::string& pattern, int dpi) {
  render::TextEngine text;
  std::unique_ptr<render::Canvas> canvas;
  return Output(report, text,
                [&]() -> render::Canvas& {
                  // Each page like a PDF: a file is replaced only once complete, a FIFO nobody
                  // reads is refused rather than waited on.
                  canvas = render::MakePngCanvas(pattern, dpi, text, WriteWholeFile);
                  if (!canvas->Ok()) throw platform::InOutError(canvas->Error());
                  return *canvas;
                },
                pattern);
}

}  // namespace virelo::engine
