#include "render/canvas_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <ctime>

namespace virelo::render {
namespace {

std::string PdfDate(std::int64_t epoch) {
  const std::time_t t = static_cast<std::time_t>(epoch);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

}  // namespace

PdfCanvas::PdfCanvas(const std::string& path, double widthPt, double heightPt, const PdfInfo& info,
                     TextEngine& text)
    : CairoCanvas(text), path_(path) {
  surface_ = cairo_pdf_surface_create(path.c_str(), widthPt, heightPt);
  Open(info);
}

PdfCanvas::PdfCanvas(Writer write, double widthPt, double heightPt, const PdfInfo& info, TextEngine& text)
    : CairoCanvas(text), write_(std::move(write)) {
  const auto forward = [](void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<PdfCanvas*>(closure)->write_(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  };
  surface_ = cairo_pdf_surface_create_for_stream(forward, this, widthPt, heightPt);
  Open(info);
}

void PdfCanvas::Open(const PdfInfo& info) {
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    SetError(cairo_status_to_string(cairo_surface_status(surface_)));
    return;
  }
  if (!info.title.empty()) cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, info.title.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Virelo");
  if (info.epoch) {
    const std::string date = PdfDate(*info.epoch);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
  }
  cr_ = cairo_create(surface_);
}

PdfCanvas::~PdfCanvas() {
  if (!finished_) Finish();
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

void PdfCanvas::BeginPage(const DisplayPage& page) {
  cairo_pdf_surface_set_size(surface_, page.width, page.height);
}

void PdfCanvas::EndPage(const DisplayPage&) {
  cairo_show_page(cr_);
  CheckCairo("writing a page");
}

bool PdfCanvas::Finish() {
  if (finished_) return Ok();
  finished_ = true;
  if (!surface_) return Ok();
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  if (status != CAIRO_STATUS_SUCCESS) SetError(cairo_status_to_string(status));
  return Ok();
}

}  // namespace virelo::render
