/*
 * Turns drawing calls into PDF content on the current page of a document writer, whose bytes leave
 * through one sink ending in a file or a caller's function. Drawing belongs between BeginPage and
 * EndPage, and Finish closes the document, then the file. Fonts and repeated vector drawings are
 * registered with the document on first use and referred to by number afterwards. Writer errors
 * are picked up by Check at several points along the way.
 */
#include "render/canvas_pdf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "render/pdf/document.h"
#include "render/text.h"
#include "texts/texts.h"

namespace virelo::render {

PdfCanvas::PdfCanvas(const std::string& path, double widthPt, double heightPt, const PdfInfo& info,
                     TextEngine& text)
    : text_(text), width_(widthPt), height_(heightPt) {
  // Binary mode matters: a text-mode stream on Windows would expand newline bytes and corrupt the
  // output. On failure doc_ stays null, which Check and Finish allow for but the drawing methods
  // don't, so Ok() must be tested before the first page.
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    SetError(std::strerror(errno));
    return;
  }
  // The function captures this and reads file_ at each call, so the file has to stay open until
  // the document has finished writing.
  Open(
      [this](const unsigned char* data, unsigned int length) {
        return std::fwrite(data, 1, length, file_) == length;
      },
      info);
}

PdfCanvas::PdfCanvas(Writer write, double widthPt, double heightPt, const PdfInfo& info, TextEngine& text)
    : text_(text), width_(widthPt), height_(heightPt) {
  Open(std::move(write), info);
}

void PdfCanvas::Open(Writer write, const PdfInfo& info) {
  pdf::DocumentInfo docInfo;
  docInfo.title = info.title;
  // Presence is what counts, so an epoch of 0 is used as a real date, and the clock is read only
  // when none is given.
  docInfo.epoch = info.epoch ? *info.epoch : static_cast<std::int64_t>(std::time(nullptr));
  pdf::Sink sink = [write = std::move(write)](const std::uint8_t* data, std::size_t length, std::string& error) {
    // Cleared first, so that a writer that refuses data without setting errno gets the general
    // message and not the text of some older failure.
    errno = 0;
    while (length > 0) {
      // The writer takes an unsigned int, which may be narrower than size_t, so long data goes in
      // pieces of at most 1 GiB: 2.5 GiB goes as 1, 1 and 0.5.
      const auto piece = static_cast<unsigned int>(std::min<std::size_t>(length, 1u << 30));
      if (!write(data, piece)) {
        error = errno ? std::strerror(errno) : std::string(texts::kReceiverFull);
        return false;
      }
      data += piece;
      length -= piece;
    }
    return true;
  };
  doc_ = std::make_unique<pdf::Document>(std::move(sink), std::move(docInfo));
}

PdfCanvas::~PdfCanvas() {
  // Errors met here can no longer be read by the caller, who should call Finish to learn the
  // result.
  if (!finished_) Finish();
}

bool PdfCanvas::Check() {
  if (doc_ && !doc_->Ok()) SetError(doc_->Error());
  return Ok();
}

int PdfCanvas::FontOf(FaceId face) {
  // Faces index the table directly: with two entries, face 4 grows it to five, the new ones marked
  // -1.
  if (face >= fonts_.size()) fonts_.resize(face + 1, -1);
  if (fonts_[face] < 0) {
    const FaceInfo& info = text_.Face(face);
    if (!info.face) {
      SetError(texts::FontWithoutData(info.family, info.style));
      return -1;
    }
    pdf::FontFace f;
    f.face = info.face;
    f.postscriptName = info.postscriptName.empty() ? info.family + "-" + info.style : info.postscriptName;
    f.unitsPerEm = info.unitsPerEm;
    f.ascender = info.ascender;
    f.descender = info.descender;
    f.capHeight = info.capHeight;
    f.xMin = info.xMin, f.yMin = info.yMin, f.xMax = info.xMax, f.yMax = info.yMax;
    f.italicAngle = info.italicAngle;
    f.fixedPitch = info.fixedPitch;
    f.serif = info.serif;
    fonts_[face] = doc_->AddFont(f);
  }
  return fonts_[face];
}

void PdfCanvas::BeginPage(const DisplayPage& page) {
  // Width and height fall back separately, so a page of 0 by 500 takes the default width and keeps
  // its 500.
  doc_->BeginPage(page.width > 0 ? page.width : width_, page.height > 0 ? page.height : height_);
}

void PdfCanvas::EndPage(const DisplayPage&) {
  doc_->EndPage();
  Check();
}

bool PdfCanvas::Finish() {
  if (finished_) return Ok();
  // Set before any work, so that a second call, or the destructor, only reports the result and
  // writes nothing twice.
  finished_ = true;
  if (doc_) {
    doc_->Finish();
    Check();
  }
  if (file_) {
    const bool flushed = std::fflush(file_) == 0;
    // Kept because fclose may change errno. The file is closed even after a failed flush, and the
    // flush's error is then the one reported.
    const int error = errno;
    if (std::fclose(file_) != 0 || !flushed) SetError(std::strerror(flushed ? errno : error));
    file_ = nullptr;
  }
  return Ok();
}

void PdfCanvas::SetStroke(pdf::Content& c, const Stroke& s) {
  c.StrokeColor(s.color);
  const DashPattern d = DashPatternOf(s);
  c.LineWidth(d.width);
  // A count of zero sets a solid line, clearing any dash left by an earlier stroke.
  c.Dash(d.count ? d.lengths : nullptr, d.count);
}

void PdfCanvas::DrawText(const TextRun& run) {
  for (const GlyphSpan& span : run.spans) {
    const int font = FontOf(span.face);
    // Gives up the rest of the run, its underline and strike-out included; spans already drawn
    // stay.
    if (font < 0) return;
    pdf::GlyphDraw g;
    g.font = font;
    g.size = run.size;
    g.x = run.x;
    g.baseline = run.baseline;
    g.run = &run;
    g.begin = span.begin;
    g.end = span.end;
    g.color = run.color;
    const FaceInfo& info = text_.Face(span.face);
    g.bold = info.syntheticBold;
    g.italic = info.syntheticItalic;
    doc_->Glyphs(g);
  }
  if (run.underline || run.strikeOut) {
    const TextDecoration d = DecorationOf(run);
    pdf::Content& c = doc_->Page();
    c.StrokeColor(run.color);
    c.LineWidth(d.thickness);
    c.Dash(nullptr, 0);
    if (run.underline) {
      c.MoveTo(run.x, d.underlineY);
      c.LineTo(run.x + run.width, d.underlineY);
    }
    if (run.strikeOut) {
      c.MoveTo(run.x, d.strikeY);
      c.LineTo(run.x + run.width, d.strikeY);
    }
    c.Paint(false, true, false);
  }
}

void PdfCanvas::DrawLine(const Line& line) {
  SetStroke(doc_->Page(), line.stroke);
  pdf::Content& c = doc_->Page();
  c.MoveTo(line.x1, line.y1);
  c.LineTo(line.x2, line.y2);
  c.Paint(false, true, false);
}

void PdfCanvas::DrawBox(const Box& box) {
  const Rect& r = box.rect;
  pdf::Content& c = doc_->Page();
  if (!box.filled && !box.stroked) return;
  if (box.ellipse) {
    // Only ellipses are dropped for an empty or negative size; rectangles are passed on as they
    // are.
    if (r.w <= 0 || r.h <= 0) return;
    c.Ellipse(r.x, r.y, r.w, r.h);
  } else {
    c.Rectangle(r.x, r.y, r.w, r.h);
  }
  if (box.filled) c.FillColor(box.fill);
  if (box.stroked) SetStroke(c, box.stroke);
  c.Paint(box.filled, box.stroked, false);
}

void PdfCanvas::DrawBars(const Bars& bars) {
  if (bars.rects.empty()) return;
  pdf::Content& c = doc_->Page();
  c.FillColor(bars.color);
  // The bars form one path, painted by a single fill.
  for (const Rect& r : bars.rects) c.Rectangle(r.x, r.y, r.w, r.h);
  c.Paint(true, false, false);
}

void PdfCanvas::DrawPath(const Path& path) { PathOps(doc_->Page(), path); }

void PdfCanvas::PathOps(pdf::Content& c, const Path& path) {
  if (!path.filled && !path.stroked) return;
  // Index of the next unused point: Move, Line, Curve, Close take points 0, 1, 2 to 4 and none,
  // leaving p at 5.
  std::size_t p = 0;  // the callers have checked that the verbs have their points
  for (const Path::Verb verb : path.verbs) {
    switch (verb) {
      case Path::Verb::Move: c.MoveTo(path.points[p].x, path.points[p].y), p += 1; break;
      case Path::Verb::Line: c.LineTo(path.points[p].x, path.points[p].y), p += 1; break;
      case Path::Verb::Curve:
        c.CurveTo(path.points[p].x, path.points[p].y, path.points[p + 1].x, path.points[p + 1].y,
                  path.points[p + 2].x, path.points[p + 2].y);
        p += 3;
        break;
      case Path::Verb::Close: c.Close(); break;
    }
  }
  if (path.filled) c.FillColor(path.fill);
  if (path.stroked) SetStroke(c, path.stroke);
  c.Paint(path.filled, path.stroked, path.evenOdd);
}

void PdfCanvas::DrawShared(const Drawing& d) {
  const std::size_t end = std::min<std::size_t>(d.end, d.parts->ops.size());
  if (d.begin >= end) return;
  // Images are shared already: their parts are drawn one by one.
  for (std::size_t i = d.begin; i < end; ++i) {
    // One part that isn't a path sends the whole drawing to the base class.
    if (!std::holds_alternative<Path>(d.parts->ops[i])) return Canvas::DrawShared(d);
  }
  const double unit = doc_->Unit();
  const auto key = std::make_tuple(d.parts.get(), d.begin, d.end, unit);
  auto it = forms_.find(key);
  if (it == forms_.end() || it->second.parts.expired()) {
    // Sweeps out all dead entries, keeping the map from growing with drawings that are gone. This
    // may invalidate the iterator, which is set again below.
    std::erase_if(forms_, [](const auto& f) { return f.second.parts.expired(); });
    pdf::Content form;
    form.BeginForm(unit);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, widest = 0;
    bool any = false;
    for (std::size_t i = d.begin; i < end; ++i) {
      const Path& path = std::get<Path>(d.parts->ops[i]);
      // PathOps reads points without checking bounds, so malformed paths must be left out here.
      if (!WellFormed(path)) continue;
      PathOps(form, path);
      if (path.stroked) widest = std::max(widest, DashPatternOf(path.stroke).width);
      for (const Point& p : path.points) {
        // The first point seeds the box; starting from zero would stretch it to the origin.
        // Control points count too, and since a Bézier curve stays within their hull, the box
        // holds the curve.
        if (!any) x0 = x1 = p.x, y0 = y1 = p.y, any = true;
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
    }
    // Mitred joins reach beyond the points by up to five widths (the default limit of 10).
    const double m = 5 * widest + 1;
    // With x from 10 to 20 and a widest stroke of 2, m is 11, so the box starts at -1 and is 32
    // wide.
    const int number = doc_->AddForm(form.End(), {x0 - m, y0 - m, x1 - x0 + 2 * m, y1 - y0 + 2 * m});
    it = forms_.insert_or_assign(key, Form{d.parts, number}).first;
  }
  doc_->DrawForm(it->second.number, d.dx, d.dy);
  Check();
}

void PdfCanvas::DrawImage(const Image& image) {
  if (!image.rgba) return;
  doc_->Image(image.rgba, image.width, image.height, image.opaque, image.rect, image.jpeg, image.jpegComponents);
  Check();
}

// Each PushClip needs its PopClip on the same page. Restoring also brings back the colours, line
// width and dash from before the push, so drawing methods set their own each time.
void PdfCanvas::PushClip(const Rect& rect) {
  pdf::Content& c = doc_->Page();
  c.Save();
  c.Clip(rect);
}

void PdfCanvas::PopClip() { doc_->Page().Restore(); }

}  // namespace virelo::render
