#include "engine/graphics_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/graphic_fields.h"
#include "platform/encoding.h"
#include "render/barcode.h"

namespace virelo::engine {
namespace {

using render::Rect;

// CharWidth counts screen pixels of the hosts' world (1/96 inch), as pen widths do.
constexpr double kPointsPerPixel = 0.75;
// Narrower modules than about one dot of a 300 dpi printer do not print.
constexpr double kMinModulePt = 0.25;

render::Symbology SymbologyOf(TBarType type) {
  switch (type) {
    case TBarType::btCode39: return render::Symbology::Code39;
    case TBarType::btCode39wCheck: return render::Symbology::Code39Check;
    case TBarType::btEAN13: return render::Symbology::Ean13;
    case TBarType::btEAN8: return render::Symbology::Ean8;
    case TBarType::btCode128: return render::Symbology::Code128;
    case TBarType::btITF: return render::Symbology::Itf;
    case TBarType::btITFwCheck: return render::Symbology::ItfCheck;
    case TBarType::btPostnet: return render::Symbology::Postnet;
    case TBarType::btUPCA: return render::Symbology::UpcA;
    case TBarType::btGS1128: return render::Symbology::Gs1128;
    case TBarType::btQR: return render::Symbology::Qr;
    case TBarType::btDataMatrix: return render::Symbology::DataMatrix;
    case TBarType::btPDF417: return render::Symbology::Pdf417;
  }
  return render::Symbology::Code39;
}

render::Barcode Encode(const TBarCode& barcode, std::string_view code) {
  render::BarcodeOptions options;
  options.qrLevel = static_cast<int>(barcode.QRLevel) + 1;
  options.text = barcode.ShowText;
  const render::Symbology symbology = SymbologyOf(barcode.BarType);
  if (render::IsMatrix(symbology)) return render::EncodeBarcode(symbology, platform::ToUtf8(code), options);
  return render::EncodeBarcode(symbology, code, options);
}

double AutoWidthPt(const TBarCode& barcode, const render::Barcode& symbol) {
  // In floating point: a huge AUTOANCHO must not overflow.
  return static_cast<double>(symbol.characters) * barcode.CharWidth * kPointsPerPixel;
}

double ModulePt(double boxWidth, const render::Barcode& symbol) {
  const double exact = boxWidth / symbol.width;
  return exact >= 1 ? std::floor(exact) : std::max(exact, kMinModulePt);
}

// The largest module that fits the whole 2-D symbol, quiet zones included, into the box.
double MatrixModulePt(double boxWidth, double boxHeight, const render::Barcode& symbol) {
  return std::max(std::min(boxWidth / symbol.width, boxHeight / symbol.height), kMinModulePt);
}

render::Rgb RgbOf(pictures::PictureColor c) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0}; }

render::Path::Verb VerbOf(pictures::PicturePath::Verb v) {
  switch (v) {
    case pictures::PicturePath::Verb::Move: return render::Path::Verb::Move;
    case pictures::PicturePath::Verb::Line: return render::Path::Verb::Line;
    case pictures::PicturePath::Verb::Curve: return render::Path::Verb::Curve;
    case pictures::PicturePath::Verb::Close: return render::Path::Verb::Close;
  }
  return render::Path::Verb::Close;
}

render::Dash DashOf(pictures::PicturePen::Style s) {
  switch (s) {
    case pictures::PicturePen::Style::Dash: return render::Dash::Dash;
    case pictures::PicturePen::Style::Dot: return render::Dash::Dot;
    case pictures::PicturePen::Style::DashDot: return render::Dash::DashDot;
    case pictures::PicturePen::Style::DashDotDot: return render::Dash::DashDotDot;
    default: return render::Dash::Solid;
  }
}

render::Image ImageOf(const pictures::PictureBitmap& bitmap, const Rect& rect) {
  render::Image image;
  image.rect = rect;
  image.width = bitmap.width, image.height = bitmap.height;
  image.rgba = bitmap.rgba;
  image.opaque = bitmap.opaque;
  image.jpeg = bitmap.jpeg;
  image.jpegComponents = bitmap.jpegComponents;
  return image;
}

void Clipped(const Rect& box, bool clip, std::vector<render::Op>& ops, auto&& draw) {
  if (clip) ops.emplace_back(render::PushClip{box});
  draw();
  if (clip) ops.emplace_back(render::PopClip{});
}

}  // namespace

double BarcodeModulePt(const TBarCode& barcode, std::string_view code) {
  const render::Barcode symbol = Encode(barcode, code);
  if (!symbol.Ok() || symbol.width <= 0) return -1;
  if (symbol.matrix) {
    const TQRSize& size = barcode.Size();
    return size.widthPt > 0 && size.heightPt > 0 ? MatrixModulePt(size.widthPt, size.heightPt, symbol) : -1;
  }
  const double width = barcode.AutoWidth ? AutoWidthPt(barcode, symbol) : barcode.Size().widthPt;
  return width > 0 ? ModulePt(width, symbol) : -1;
}

bool GraphicFieldPainter::Paint(const TQRPrintable& field, const Rect& box, std::vector<render::Op>& ops) {
  if (const auto* barcode = dynamic_cast<const TBarCode*>(&field)) {
    PaintBarcode(*barcode, box, ops);
    return true;
  }
  if (const auto* image = dynamic_cast<const TQRImage*>(&field)) {
    PaintImage(*image, box, ops);
    return true;
  }
  return false;
}

render::FontId GraphicFieldPainter::FontOf(const platform::TFont& font, double size) {
  return text_.Font(FontRequestFor(font, size));
}

// Bars on whole points when the box gives each module at least one, so every
// bar of a kind has the same width on the page; centred, quiet zones included.
// The ordinary bars take the box's height less what guard bars and digits need
// below them, which grows with the module, not with the box.
void GraphicFieldPainter::PaintBarcode(const TBarCode& barcode, Rect box, std::vector<render::Op>& ops) {
  if (barcode.Text.empty()) return;
  const render::Barcode symbol = Encode(barcode, barcode.Text);
  if (!symbol.Ok()) {
    PaintCodeText(barcode, box, ops);
    return;
  }
  if (symbol.matrix) {
    PaintMatrix(symbol, box, ops);
    return;
  }
  if (barcode.AutoWidth) {
    box.w = AutoWidthPt(barcode, symbol);
    // The component sizes itself as it draws, and the layout reads the size back
    // for its clipping; the field is the report's own, never a constant object.
    const_cast<TBarCode&>(barcode).Size().widthPt = box.w;
  }
  if (box.w <= 0 || box.h <= 0) return;

  const double module = ModulePt(box.w, symbol);
  const double left = box.x + (box.w - symbol.width * module) / 2;

  double barsBottom = symbol.barHeight;
  for (const Rect& r : symbol.bars) barsBottom = std::max(barsBottom, r.y + r.h);
  bool digits = !symbol.texts.empty();
  double below = ((digits ? symbol.height : barsBottom) - symbol.barHeight) * module;
  if (digits && below > box.h / 2) {  // no room for the digits: the bars matter more
    digits = false;
    below = (barsBottom - symbol.barHeight) * module;
  }
  const bool squeezed = below > box.h / 2;
  below = std::min(below, box.h / 2);
  const double stretch = (box.h - below) / symbol.barHeight;
  const auto y = [&](double v) {
    return v <= symbol.barHeight ? box.y + v * stretch : box.y + box.h - below + (v - symbol.barHeight) * module;
  };

  const bool clip = squeezed || symbol.width * module > box.w + 1e-9;
  Clipped(box, clip, ops, [&] {
    render::Bars bars;
    bars.rects.reserve(symbol.bars.size());
    for (const Rect& r : symbol.bars) {
      const double top = y(r.y);
      bars.rects.push_back({left + r.x * module, top, r.w * module, y(r.y + r.h) - top});
    }
    ops.emplace_back(std::move(bars));
    if (!digits) return;
    // zint reads a Code 128's bytes as Latin-1; the host's text is the host's encoding.
    const bool hostText = barcode.BarType == TBarType::btCode128 && symbol.texts.size() == 1;
    for (const render::BarcodeText& t : symbol.texts) {
      render::TextRun run =
          text_.ShapeLine(FontOf(barcode.Font(), t.size * module), hostText ? platform::ToUtf8(barcode.Text) : t.utf8);
      const double x = left + t.x * module;
      run.x = t.align == render::BarcodeText::Align::Left    ? x
              : t.align == render::BarcodeText::Align::Right ? x - run.width
                                                             : x - run.width / 2;
      run.baseline = y(t.baseline);
      ops.emplace_back(std::move(run));
    }
  });
}

// A 2-D symbol keeps the proportions of its modules (square, or PDF417's
// rows three modules tall): scaled as a whole to fit the box and centred in it.
// The field's width stays as given, AUTOANCHO or not.
void GraphicFieldPainter::PaintMatrix(const render::Barcode& symbol, const Rect& box, std::vector<render::Op>& ops) {
  if (box.w <= 0 || box.h <= 0) return;
  const double module = MatrixModulePt(box.w, box.h, symbol);
  const double left = box.x + (box.w - symbol.width * module) / 2;
  const double top = box.y + (box.h - symbol.height * module) / 2;
  const bool clip = symbol.width * module > box.w + 1e-9 || symbol.height * module > box.h + 1e-9;
  Clipped(box, clip, ops, [&] {
    render::Bars bars;
    bars.rects.reserve(symbol.bars.size());
    for (const Rect& r : symbol.bars) {
      bars.rects.push_back({left + r.x * module, top + r.y * module, r.w * module, r.h * module});
    }
    ops.emplace_back(std::move(bars));
  });
}

// A code its symbology cannot carry is printed as text in place of the bars,
// so the page shows what was wrong.
void GraphicFieldPainter::PaintCodeText(const TBarCode& barcode, const Rect& box, std::vector<render::Op>& ops) {
  if (box.w <= 0 || box.h <= 0) return;
  const platform::TFont& font = barcode.Font();
  const render::FontId id = FontOf(font, font.Size);
  const render::FontMetrics& metrics = text_.Metrics(id);
  render::TextRun run = text_.ShapeLine(id, platform::ToUtf8(barcode.Text));
  run.x = box.x + std::max(0.0, (box.w - run.width) / 2);
  run.baseline = box.y + (box.h - metrics.LineHeight()) / 2 + metrics.ascent;
  run.color = render::FromColorRef(font.Color);
  run.underline = font.Style & platform::fsUnderline;
  run.strikeOut = font.Style & platform::fsStrikeOut;
  const bool clip = run.width > box.w || metrics.LineHeight() > box.h;
  Clipped(box, clip, ops, [&] { ops.emplace_back(std::move(run)); });
}

// Stretch scales the picture to the field; Center centres it at its own size;
// otherwise it sits at the field's top-left corner. Whatever reaches beyond the
// field is cut off. AutoSize has already given the field the picture's size.
void GraphicFieldPainter::PaintImage(const TQRImage& image, const Rect& box, std::vector<render::Op>& ops) {
  if (!image.Picture || box.w <= 0 || box.h <= 0) return;
  const pictures::Picture& picture = *image.Picture;
  const double w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return;
  Rect at{box.x, box.y, w, h};
  if (image.Stretch) {
    at = box;
  } else if (image.Center) {
    at.x += (box.w - w) / 2;
    at.y += (box.h - h) / 2;
  }
  if (const auto* bitmap = std::get_if<pictures::PictureBitmap>(&picture.content)) {
    const bool clip = !image.Stretch && (w > box.w || h > box.h);
    // Every use of the picture shares its pixels.
    Clipped(box, clip, ops, [&] { ops.emplace_back(ImageOf(*bitmap, at)); });
    return;
  }
  // A drawing's records may reach beyond its frame: always cut at the field.
  const std::shared_ptr<const render::DrawingParts> parts = PartsOf(image.Picture, at.w / w, at.h / h);
  Clipped(box, true, ops, [&] {
    for (const render::Op& use : parts->uses) {
      render::Op& op = ops.emplace_back(use);
      if (auto* drawing = std::get_if<render::Drawing>(&op)) drawing->parts = parts;
      render::Translate(op, at.x, at.y);
    }
  });
}

// Only drawings on pages not yet dropped are remembered, so a report of a
// different picture in every record keeps no more than a page of them.
std::shared_ptr<const render::DrawingParts> GraphicFieldPainter::PartsOf(
    const std::shared_ptr<const pictures::Picture>& picture, double sx, double sy) {
  std::erase_if(converted_, [](const Converted& c) { return c.parts.expired() || c.picture.expired(); });
  for (const Converted& c : converted_) {
    if (c.sx != sx || c.sy != sy || c.picture.lock() != picture) continue;
    if (auto parts = c.parts.lock()) return parts;
  }
  auto parts = std::make_shared<render::DrawingParts>();
  PaintDrawing(std::get<std::vector<pictures::PictureRecord>>(picture->content), Mapping{0, 0, sx, sy}, *parts);
  converted_.push_back({picture, sx, sy, parts});
  return parts;
}

// Paths and images go to the shared parts; texts, which the layout may still
// cut at the band's edge, and clips are each use's own.
void GraphicFieldPainter::PaintDrawing(const std::vector<pictures::PictureRecord>& records, const Mapping& m,
                                       render::DrawingParts& parts) {
  std::vector<render::Op>& uses = parts.uses;
  // Consecutive records under the same clip share one clip op.
  bool clipping = false;
  pictures::PictureRect active;
  for (const pictures::PictureRecord& record : records) {
    const bool sameClip = record.clipped == clipping &&
                          (!clipping || (record.clip.x == active.x && record.clip.y == active.y &&
                                         record.clip.w == active.w && record.clip.h == active.h));
    if (!sameClip) {
      if (clipping) uses.emplace_back(render::PopClip{});
      clipping = record.clipped;
      active = record.clip;
      if (clipping) uses.emplace_back(render::PushClip{m.Map(active)});
    }
    if (std::holds_alternative<pictures::PictureText>(record.shape)) {
      PaintRecord(std::get<pictures::PictureText>(record.shape), m, uses);
      continue;
    }
    const std::size_t had = parts.ops.size();
    std::visit([&](const auto& shape) { PaintRecord(shape, m, parts.ops); }, record.shape);
    if (parts.ops.size() == had) continue;
    auto* last = uses.empty() ? nullptr : std::get_if<render::Drawing>(&uses.back());
    if (last && last->end == had) {
      last->end = static_cast<std::uint32_t>(parts.ops.size());
    } else {
      uses.emplace_back(render::Drawing{0, 0, nullptr, static_cast<std::uint32_t>(had),
                                        static_cast<std::uint32_t>(parts.ops.size())});
    }
  }
  if (clipping) uses.emplace_back(render::PopClip{});
}

void GraphicFieldPainter::PaintRecord(const pictures::PicturePath& p, const Mapping& m, std::vector<render::Op>& ops) {
  render::Path path;
  path.verbs.reserve(p.verbs.size());
  for (const pictures::PicturePath::Verb v : p.verbs) path.verbs.push_back(VerbOf(v));
  path.points.reserve(p.points.size());
  for (const pictures::PicturePoint& q : p.points) path.points.push_back({m.x + q.x * m.sx, m.y + q.y * m.sy});
  path.evenOdd = p.evenOdd;
  path.filled = !p.brush.none;
  path.fill = RgbOf(p.brush.color);
  path.stroked = p.pen.style != pictures::PicturePen::Style::None;
  if (path.stroked) {
    // Widths scale with the area, so a stretched drawing keeps its proportions.
    path.stroke.width = p.pen.width * std::sqrt(std::abs(m.sx * m.sy));
    path.stroke.color = RgbOf(p.pen.color);
    path.stroke.dash = DashOf(p.pen.style);
  }
  if (path.filled || path.stroked) ops.emplace_back(std::move(path));
}

void GraphicFieldPainter::PaintRecord(const pictures::PictureText& t, const Mapping& m, std::vector<render::Op>& ops) {
  render::FontRequest request;
  request.family = t.family.empty() ? "Arial" : t.family;
  request.size = t.size * std::abs(m.sy);
  request.bold = t.bold, request.italic = t.italic;
  if (request.size < 0.1 || request.size > 2000) return;
  render::FontId id = text_.Font(request);
  if (t.cellHeight) {  // the line's height was given: the em is that much smaller
    const double line = text_.Metrics(id).LineHeight();
    if (line > 0) request.size *= request.size / line;
    id = text_.Font(request);
  }
  const render::FontMetrics& metrics = text_.Metrics(id);
  render::TextRun run = text_.ShapeLine(id, t.utf8);
  const double x = m.x + t.at.x * m.sx, y = m.y + t.at.y * m.sy;
  using Align = pictures::PictureText::Align;
  using Anchor = pictures::PictureText::Anchor;
  run.x = t.align == Align::Left ? x : t.align == Align::Right ? x - run.width : x - run.width / 2;
  run.baseline = t.anchor == Anchor::Top ? y + metrics.ascent : t.anchor == Anchor::Bottom ? y - metrics.descent : y;
  run.color = RgbOf(t.color);
  run.underline = t.underline, run.strikeOut = t.strikeOut;
  if (t.opaque) {  // the text's cell in the background colour, as an opaque background mode paints it
    render::Box cell;
    cell.rect = {run.x, run.baseline - metrics.ascent, run.width, metrics.LineHeight()};
    cell.stroked = false;
    cell.filled = true;
    cell.fill = RgbOf(t.background);
    ops.emplace_back(cell);
  }
  ops.emplace_back(std::move(run));
}

void GraphicFieldPainter::PaintRecord(const pictures::PictureImage& i, const Mapping& m, std::vector<render::Op>& ops) {
  ops.emplace_back(ImageOf(i.bitmap, m.Map(i.rect)));
}

}  // namespace virelo::engine
