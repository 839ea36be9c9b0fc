// The engine's output operations: one generation pass laid out into pages
// and written to a file, a print job or a window. Errors are thrown with
// their reason.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/report.h"
#include "render/canvas.h"
#include "render/canvas_pdf.h"
#include "render/text.h"

namespace virelo::engine {

// The one way into a generation pass for every output. While a pass of the
// report runs nothing is opened and -1 comes back; otherwise `open` makes
// the sink (throwing with its reason when it cannot), the pass lays every
// page out into it, and the number of pages comes back.
int OutputPages(TQuickRep& report, render::TextEngine& text, const std::function<render::PageSink&()>& open);

// The same onto a canvas: each page is drawn as soon as it is laid out, then
// the canvas is finished. target names the output in the error a failing
// canvas gives ("Cannot write <target>: <reason>").
int Output(TQuickRep& report, render::TextEngine& text, const std::function<render::Canvas&()>& open,
           const std::string& target);

// Returns the number of pages written; -1 when a pass of the report is
// already running (the request is ignored).
int ExportPdf(TQuickRep& report, const std::string& path);
int ExportPng(TQuickRep& report, const std::string& pattern, int dpi);
// The document ExportPdf writes, handed to write as it is made instead of
// going to a file (for hosts of the engine that keep it elsewhere, or drop
// it), with fonts from an engine the caller may keep from pass to pass.
int ExportPdf(TQuickRep& report, render::TextEngine& text, const render::PdfCanvas::Writer& write);

// The name of the printer a print of the report goes to: its settings' choice,
// the system's default for -1 or an index outside the list. Throws the
// library's "no printer" error when the system has none.
const std::string& PrinterFor(const TQuickRep& report);

// Where a print went: the printer and the print system's job id (0 when it
// gives none). An empty printer: nothing was printed.
struct PrintedJob {
  std::string printer;
  int id = 0;
};

// Prints one pass on the printer the report's settings name (-1 or an index
// outside the list: the system's default printer), under the report's title
// as the job's name; returns when the job has been handed over. A pass
// already running makes it do nothing. A roll's job is opened once its page
// is laid out, so that its paper has the page's length. A change the print
// system made to suit the printer is shown as a message. One file per
// system: the job is a stream of PDF (print_pdf_stream_posix.cpp) or a printer's
// device context (print_gdi.cpp).
PrintedJob Print(TQuickRep& report);

// Keeps the pages of a pass: a roll's one page, before its job is opened.
struct KeptPages : render::PageSink {
  std::vector<render::DisplayPage> pages;
  void Page(render::DisplayPage&& page) override { pages.push_back(std::move(page)); }
};

}  // namespace virelo::engine
