#include "engine/layout.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/graphic_fields.h"
#include "engine/limits.h"
#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "texts/texts.h"

namespace virelo::engine {
namespace {

using render::Op;
using render::Rect;

// A pen unit is one screen pixel of the hosts' world: 1/96 inch.
constexpr double kPointsPerPenUnit = 0.75;

// psInsideFrame and psClear both reach the default: the first is a solid line that BuildShape
// moves inward, the second is never stroked there.
render::Dash DashOf(platform::TPenStyle style) {
  using platform::TPenStyle;
  switch (style) {
    case TPenStyle::psDash: return render::Dash::Dash;
    case TPenStyle::psDot: return render::Dash::Dot;
    case TPenStyle::psDashDot: return render::Dash::DashDot;
    case TPenStyle::psDashDotDot: return render::Dash::DashDotDot;
    default: return render::Dash::Solid;
  }
}

// Calls each with the text's paragraphs, split at line breaks (CR LF, LF or CR).
template <class F>
void ForEachParagraph(std::string_view text, F&& each) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      each(text.substr(start, i - start));
      // CR LF is one break; without this skip the LF would add an empty paragraph.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // Runs even when nothing is left, so text ending in a break yields a last empty paragraph, which
  // takes up a line.
  each(text.substr(start));
}

// Keeps the clusters of a run that reach into [left, right) of its own
// coordinates; false when none does. A cluster goes whole, so a mark never
// loses its base; the text keeps only the characters of what is kept.
bool KeepGlyphsWithin(render::TextRun& run, double left, double right) {
  std::vector<render::Glyph>& glyphs = run.glyphs;
  std::vector<render::Glyph> kept;
  std::vector<std::uint32_t> from;  // the old index of every kept glyph, for the spans
  kept.reserve(glyphs.size());
  std::uint32_t keptTop = 0;
  bool anyKept = false;
  for (std::size_t i = 0; i < glyphs.size();) {
    std::size_t end = i;
    double lo = glyphs[i].x, hi = glyphs[i].x + glyphs[i].advance;
    while (end < glyphs.size() && glyphs[end].cluster == glyphs[i].cluster) {
      lo = std::min(lo, glyphs[end].x);
      hi = std::max(hi, glyphs[end].x + glyphs[end].advance);
      ++end;
    }
    if (hi > left && lo < right) {
      for (std::size_t j = i; j < end; ++j) {
        kept.push_back(glyphs[j]);
        from.push_back(static_cast<std::uint32_t>(j));
      }
      keptTop = anyKept ? std::max(keptTop, glyphs[i].cluster) : glyphs[i].cluster;
      anyKept = true;
    }
    i = end;
  }
  if (!anyKept) return false;
  if (kept.size() == glyphs.size()) return true;
  // The text ends where the first cluster beyond the kept ones began, so the
  // last kept glyph stands for its own characters only.
  std::size_t textEnd = run.utf8.size();
  for (const render::Glyph& g : glyphs) {
    if (g.cluster > keptTop && g.cluster < textEnd) textEnd = g.cluster;
  }
  run.utf8.resize(textEnd);
  render::GlyphSpans spans;
  std::size_t k = 0;
  for (const render::GlyphSpan& span : run.spans) {
    const std::size_t begin = k;
    while (k < from.size() && from[k] < span.end) ++k;
    if (k > begin) spans.push_back({span.face, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(k)});
  }
  run.spans = std::move(spans);
  glyphs = std::move(kept);
  return true;
}

// Sizes summed from millimetres differ in their last bits between builds: a
// 72 mm field in the 72 mm between the margins of an 80 mm paper fits.
constexpr double kSlack = 1e-6;

}  // namespace

render::FontRequest FontRequestFor(const platform::TFont& font, double size) {
  render::FontRequest request;
  request.family = platform::ToUtf8(font.Name);
  request.size = size > 0 ? size : 10;
  request.bold = font.Style & platform::fsBold;
  request.italic = font.Style & platform::fsItalic;
  return request;
}

PageLayout::PageLayout(TQuickRep& report, render::TextEngine& text, render::PageSink& sink,
                       GraphicPainter* graphics, bool heightsOnly)
    : report_(report), text_(text), sink_(sink), graphics_(graphics), heightsOnly_(heightsOnly) {
  paper_ = PaperOf(report);
  const auto& m = report.Page().MarginsPt();
  roll_ = report.Page().IsRoll();
  // A roll has no bottom: its page grows with what is placed on it.
  const double height = roll_ ? std::numeric_limits<double>::infinity() : paper_.h - m[1] - m[3];
  printable_ = {m[0], m[1], paper_.w - m[0] - m[2], height};
  if (printable_.w <= 0 || printable_.h <= 0) throw platform::PlatformError(std::string(texts::kNoRoomToPrint));
  columnWidth_ = printable_.w / std::max(1, report.Page().Columns());
  across_ = report.Page().ColumnOrder() == TQRColumnOrder::Across && report.Page().Columns() > 1;
}

Rect PageLayout::PaperOf(const TQuickRep& report) {
  return {0, 0, report.Page().WidthPt(), report.Page().LengthPt()};
}

render::FontId PageLayout::FontFor(Field& field) {
  const platform::TFont& font = field.label->Font();
  // The font is compared by value on each use, so one changed between records is picked up while
  // an unchanged one skips the request to the text engine.
  if (field.fontKnown && field.font == font) return field.fontId;
  field.fontId = text_.Font(FontRequestFor(font, font.Size));
  field.font = font;
  field.fontKnown = true;
  return field.fontId;
}

void PageLayout::BuildLabel(Field& field, PrintContext& context, double bandWidth, BandImage& image) {
  const TQRCustomLabel& label = *field.label;
  const TQRSize& size = label.Size();
  const render::FontId font = FontFor(field);
  const render::FontMetrics& metrics = text_.Metrics(font);
  const platform::TFont& tfont = label.Font();

  std::string text = label.PrintText(context);
  std::vector<render::TextRun>& runs = runs_;
  runs.clear();
  if (text.empty()) {
    for (const std::string& line : label.Lines().Lines()) runs.push_back(text_.ShapeLine(font, platform::ToUtf8(line)));
  } else {
    if (!platform::IsValidUtf8(text)) text = platform::ToUtf8(text);
    ForEachParagraph(text, [&](std::string_view paragraph) {
      render::TextRun run = text_.ShapeLine(font, paragraph);
      if (label.WordWrap && !label.AutoSize && size.widthPt > 0 && run.width > size.widthPt) {
        for (render::TextRun& line : text_.Wrap(run, size.widthPt)) runs.push_back(std::move(line));
      } else {
        runs.push_back(std::move(run));
      }
    });
  }

  double left = size.leftPt, width = size.widthPt;
  double widest = 0;
  for (const render::TextRun& run : runs) widest = std::max(widest, run.width);
  if (label.AutoSize && widest > width) {
    if (label.Alignment == TAlignment::taRightJustify) {
      left -= widest - width;
    } else if (label.Alignment == TAlignment::taCenter) {
      left -= (widest - width) / 2;
    }
    width = widest;
  }

  // Only a stretching field makes its band taller; anything else is clipped to the band.
  const double lineHeight = metrics.LineHeight();
  const double block = lineHeight * static_cast<double>(runs.size());
  if (label.AutoStretch) image.height = std::max(image.height, size.topPt + std::max(size.heightPt, block));

  const render::Rgb color = render::FromColorRef(tfont.Color);
  double baseline = size.topPt + BlockOffset(label, block) + metrics.ascent;
  for (render::TextRun& run : runs) {
    double x = left;
    if (label.Alignment == TAlignment::taRightJustify) {
      x = left + width - run.width;
    } else if (label.Alignment == TAlignment::taCenter) {
      x = left + (width - run.width) / 2;
    }
    run.x = x;
    run.baseline = baseline;
    run.color = color;
    run.underline = tfont.Style & platform::fsUnderline;
    run.strikeOut = tfont.Style & platform::fsStrikeOut;
    if (x < -kSlack || x + run.width > bandWidth + kSlack || baseline + metrics.descent > image.height + kSlack) {
      image.overflows = true;
    }
    if (!run.utf8.empty()) image.ops.emplace_back(std::move(run));
    baseline += lineHeight;
  }
}

// Where a block of lines starts below its field's top. Text taller than its
// field stays at the top, and is clipped where it always was.
double PageLayout::BlockOffset(const TQRCustomLabel& label, double block) {
  const double room = label.Size().heightPt - block;
  if (room <= 0) return 0;
  switch (label.VerticalAlignment) {
    case TVerticalAlignment::vaCenter: return room / 2;
    case TVerticalAlignment::vaBottom: return room;
    case TVerticalAlignment::vaTop: break;
  }
  return 0;
}

void PageLayout::BuildShape(const TQRShape& shape, BandImage& image) {
  const TQRSize& s = shape.Size();
  if (shape.Pen.Style == platform::TPenStyle::psClear && shape.Brush.Clear) return;
  render::Stroke stroke;
  // A pen width of 0 or less counts as one unit, 0.75 pt; a width of 4 gives 3 pt.
  stroke.width = std::max(1, shape.Pen.Width) * kPointsPerPenUnit;
  stroke.color = render::FromColorRef(shape.Pen.Color);
  stroke.dash = DashOf(shape.Pen.Style);
  const bool stroked = shape.Pen.Style != platform::TPenStyle::psClear;
  Rect r{s.leftPt, s.topPt, s.widthPt, s.heightPt};
  // Inside-frame pens keep the whole line within the field.
  const double inset = shape.Pen.Style == platform::TPenStyle::psInsideFrame ? stroke.width / 2 : 0;
  // The line shapes go through here so that a clear pen draws nothing, even when the brush is not
  // clear and the early return was passed.
  const auto line = [&](double x1, double y1, double x2, double y2) {
    if (stroked) image.ops.emplace_back(render::Line{x1, y1, x2, y2, stroke});
  };
  switch (shape.Shape) {
    case TQRShapeType::qrsRectangle:
    case TQRShapeType::qrsCircle: {
      render::Box box;
      // A stroke is centred on its path, so moving each side in by half its width puts the outer
      // edge on the field's edge: with a 3 pt pen, a field 100 wide gets a box 97 wide starting
      // 1.5 in.
      box.rect = {r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset};
      box.ellipse = shape.Shape == TQRShapeType::qrsCircle;
      box.stroked = stroked;
      box.stroke = stroke;
      box.filled = !shape.Brush.Clear;
      box.fill = render::FromColorRef(shape.Brush.Color);
      image.ops.emplace_back(box);
      break;
    }
    case TQRShapeType::qrsHorLine: line(r.x, r.y + r.h / 2, r.x + r.w, r.y + r.h / 2); break;
    case TQRShapeType::qrsVertLine: line(r.x + r.w / 2, r.y, r.x + r.w / 2, r.y + r.h); break;
    case TQRShapeType::qrsTopAndBottom:
      line(r.x, r.y + inset, r.x + r.w, r.y + inset);
      line(r.x, r.y + r.h - inset, r.x + r.w, r.y + r.h - inset);
      break;
    case TQRShapeType::qrsRightAndLeft:
      line(r.x + inset, r.y, r.x + inset, r.y + r.h);
      line(r.x + r.w - inset, r.y, r.x + r.w - inset, r.y + r.h);
      break;
  }
}

// A band's controls by kind, found once per band: the pass lays the same
// bands out record after record.
std::vector<PageLayout::Field>& PageLayout::FieldsOf(const TQRCustomBand& band) {
  std::vector<Field>& fields = fields_[&band];
  // Only the number of controls is compared, so the cache relies on a band keeping the same
  // control objects while this layout lives, unless their number changes.
  if (fields.size() == band.ControlCount()) return fields;
  fields.clear();
  for (std::size_t i = 0; i < band.ControlCount(); ++i) {
    const TControl* control = band.Control(i);
    Field f;
    f.printable = dynamic_cast<const TQRPrintable*>(control);
    // The label test must precede the general one: a label is also a TQRPrintable and would
    // otherwise be taken for a graphic field.
    if ((f.label = dynamic_cast<const TQRCustomLabel*>(control))) {
      f.kind = Field::Kind::Label;
    } else if ((f.shape = dynamic_cast<const TQRShape*>(control))) {
      f.kind = Field::Kind::Shape;
    } else if (f.printable) {
      f.kind = Field::Kind::Graphic;
    }
    fields.push_back(f);
  }
  return fields;
}

void PageLayout::Build(const TQRCustomBand& band, double width, PrintContext& context, BandImage& image) {
  image.ops.clear();
  image.height = band.Size().heightPt;
  image.overflows = false;
  std::vector<Field>& fields = FieldsOf(band);
  for (Field& f : fields) {
    if (heightsOnly_ && (f.kind != Field::Kind::Label || !f.label->AutoStretch)) continue;
    switch (f.kind) {
      case Field::Kind::Label: BuildLabel(f, context, width, image); break;
      case Field::Kind::Shape: BuildShape(*f.shape, image); break;
      case Field::Kind::Graphic:
        if (graphics_) {
          const TQRSize& s = f.printable->Size();
          graphics_->Paint(*f.printable, {s.leftPt, s.topPt, s.widthPt, s.heightPt}, image.ops);
        }
        break;
      case Field::Kind::Other: break;
    }
  }
  for (const Field& f : fields) {
    if (image.overflows) break;
    if (!f.printable) continue;
    const TQRSize& s = f.printable->Size();
    if (s.leftPt < 0 || s.leftPt + s.widthPt > width + kSlack || s.topPt < 0 ||
        s.topPt + s.heightPt > image.height + kSlack) {
      image.overflows = true;
    }
  }
  if (image.overflows && !heightsOnly_) DropClippedText(image, width);
}

// Clipped text would still be in a PDF's text layer, found by search and
// copy: a line wholly above or below the band goes, and of a line cut at a
// side only the glyphs that show stay. Done here so every output agrees.
void PageLayout::DropClippedText(BandImage& image, double width) {
  const double height = image.height;
  const auto hidden = [&](Op& op) {
    auto* run = std::get_if<render::TextRun>(&op);
    if (!run) return false;
    const render::FontMetrics& m = text_.Metrics(run->font);
    if (run->baseline - m.ascent >= height || run->baseline + m.descent <= 0) return true;
    if (run->x >= -kSlack && run->x + run->width <= width + kSlack) return false;
    return !KeepGlyphsWithin(*run, -run->x, width - run->x);
  };
  image.ops.erase(std::remove_if(image.ops.begin(), image.ops.end(), hidden), image.ops.end());
}

// The image's ops move into the page: an image is placed once, then rebuilt.
void PageLayout::Place(BandImage& image, double x, double y, double width) {
  if (image.overflows) page_.ops.emplace_back(render::PushClip{{x, y, width, image.height}});
  for (Op& op : image.ops) {
    Op& placed = page_.ops.emplace_back(std::move(op));
    render::Translate(placed, x, y);
  }
  image.ops.clear();
  if (image.overflows) page_.ops.emplace_back(render::PopClip{});
}

// Adds up the declared heights without building anything: footers of 20 and 10 pt, the first with
// a child band of 15, reserve 45.
double PageLayout::FixedHeight(TQRBandType type) const {
  double height = 0;
  for (const TQRCustomBand* band : report_.Bands()) {
    if (band->BandType() != type) continue;
    std::size_t guard = 0;
    // The guard ends the walk after at most BandCount() + 1 bands, so a child chain that loops
    // back on itself cannot hang the layout.
    for (const TQRCustomBand* b = band; b && guard++ <= report_.BandCount(); b = report_.ChildBandOf(b)) {
      height += b->Size().heightPt;
    }
  }
  return height;
}

double PageLayout::PlaceFixedBands(TQRBandType type, double y, PrintContext& context) {
  for (const TQRCustomBand* band : report_.Bands()) {
    if (band->BandType() != type) continue;
    std::size_t guard = 0;
    for (const TQRCustomBand* b = band; b && guard++ <= report_.BandCount(); b = report_.ChildBandOf(b)) {
      // Each band is placed before the next is built, since all of them share scratch_. The
      // position advances by the built height, which includes any stretching.
      Build(*b, printable_.w, context, scratch_);
      Place(scratch_, printable_.x, y, printable_.w);
      y += scratch_.height;
    }
  }
  return y;
}

void PageLayout::StartPage(PrintContext& context) {
  page_ = render::DisplayPage{};
  page_.number = ++pageCount_;
  page_.width = paper_.w;
  page_.height = paper_.h;
  pageOpen_ = true;
  context.pageNumber = page_.number;
  footerHeight_ = FixedHeight(TQRBandType::rbPageFooter);
  bottomLimit_ = printable_.y + printable_.h - footerHeight_;
  rollLimit_ = kMaxRollPagePt - report_.Page().MarginsPt()[3] - footerHeight_;

  computed_.PageStarted();
  double top = printable_.y;
  top = PlaceFixedBands(TQRBandType::rbPageHeader, top, context);
  columnTop_ = top;
  y_ = top;
  column_ = 0;
  bandsOnPage_ = false;
  bandsInColumn_ = false;
  freshColumn_ = true;
  contentEnd_ = top;
}

void PageLayout::FinishPage(PrintContext& context) {
  if (!pageOpen_) return;
  if (roll_) {
    const double end = PlaceFixedBands(TQRBandType::rbPageFooter, contentEnd_, context);
    page_.height = end + report_.Page().MarginsPt()[3];
  } else {
    PlaceFixedBands(TQRBandType::rbPageFooter, bottomLimit_, context);
  }
  pageOpen_ = false;
  // The page is moved out here; StartPage assigns a fresh one before anything else is placed.
  sink_.Page(std::move(page_));
}

void PageLayout::NextColumn(PrintContext& context) {
  freshColumn_ = true;
  if (column_ + 1 < report_.Page().Columns()) {
    ++column_;
    y_ = columnTop_;
    bandsInColumn_ = false;
  } else if (roll_) {
    // The roll's one page goes on: a new row of columns below everything so far.
    column_ = 0;
    columnTop_ = y_ = contentEnd_;
    bandsInColumn_ = false;
  } else {
    FinishPage(context);
    StartPage(context);
  }
}

void PageLayout::BeginPass(TQuickRep&, PrintContext& context) {
  pageCount_ = 0;
  instance_ = 0;
  aheadHolds_ = true;
  groups_.clear();
  computed_.BeginPass(report_);
  StartPage(context);
}

void PageLayout::GroupOpened(const TQRSubDetail& subDetail) {
  groups_.push_back({&subDetail, false});
  computed_.RunStarted(subDetail);
}

void PageLayout::GroupClosed(const TQRSubDetail& subDetail) {
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) {
    if (it->subDetail == &subDetail) {
      groups_.erase(std::next(it).base());
      return;
    }
  }
}

void PageLayout::PlaceInFlow(BandImage& image, bool atBottom) {
  const double x = printable_.x + column_ * columnWidth_;
  double y = y_;
  if (atBottom) y = std::max(y_, bottomLimit_ - image.height);
  Place(image, x, y, columnWidth_);
  y_ = atBottom ? std::max(bottomLimit_, y + image.height) : y + image.height;
  contentEnd_ = std::max(contentEnd_, y_);
  bandsOnPage_ = true;
  bandsInColumn_ = true;
  freshColumn_ = false;
}

double PageLayout::KeptBelow(const TQRCustomBand& band, std::size_t instance, double height) const {
  if (!band.KeepWithNext || band.AlignToBottom || roll_ || !ahead_ || !aheadHolds_) return 0;
  double below = 0;
  for (std::size_t i = instance + 1; i < ahead_->size(); ++i) {
    const TQRCustomBand& next = *(*ahead_)[i].band;
    if (next.ForceNewPage || next.ForceNewColumn) break;  // it begins a column of its own anyway
    below += (*ahead_)[i].height;
    if (!next.KeepWithNext || next.AlignToBottom) break;
  }
  // A run no empty column holds is kept nowhere: moving it would leave the same gap.
  return height + below > bottomLimit_ - columnTop_ + kSlack ? 0 : below;
}

// Built afresh on the new page; they are not bands of the column, so the band
// that follows them is not moved on again.
void PageLayout::RepeatGroupHeaders(PrintContext& context) {
  if (!freshColumn_) return;
  const bool onPage = bandsOnPage_, inColumn = bandsInColumn_;
  for (const OpenGroup& group : groups_) {
    const TQRCustomBand* header = group.subDetail->HeaderBand();
    if (!group.headerPrinted || !header || !header->RepeatOnNewPage) continue;
    std::size_t guard = 0;
    for (const TQRCustomBand* b = header; b && guard++ <= report_.BandCount(); b = report_.ChildBandOf(b)) {
      Build(*b, columnWidth_, context, scratch_);
      PlaceInFlow(scratch_, false);
    }
  }
  freshColumn_ = false;
  bandsOnPage_ = onPage;
  bandsInColumn_ = inColumn;
}

void PageLayout::LayOut(const TQRCustomBand& band, PrintContext& context) {
  const std::size_t instance = instance_++;
  if (ahead_ && (instance >= ahead_->size() || (*ahead_)[instance].band != &band)) aheadHolds_ = false;
  if (across_) {
    LayOutAcross(band, context);
    return;
  }
  if (band.ForceNewPage && bandsOnPage_ && !roll_) {
    FinishPage(context);
    StartPage(context);
  } else if (band.ForceNewColumn && bandsInColumn_) {
    NextColumn(context);
  }
  RepeatGroupHeaders(context);
  // Read now: by the time the band is placed the feed may hold another record.
  computed_.Read(band, context, record_);
  Build(band, columnWidth_, context, scratch_);
  const double kept = KeptBelow(band, instance, scratch_.height);
  if (y_ + scratch_.height + kept > bottomLimit_ + kSlack && bandsInColumn_) {
    NextColumn(context);
    RepeatGroupHeaders(context);
    Build(band, columnWidth_, context, scratch_);  // the page number may have changed
  }
  if (roll_ && y_ + scratch_.height > rollLimit_ && bandsOnPage_) {
    FinishPage(context);
    StartPage(context);
    RepeatGroupHeaders(context);
    Build(band, columnWidth_, context, scratch_);
  }
  CountPlacedBand(record_);
  // A band that shows computed fields of its own shows itself counted.
  if (record_.band && computed_.Holds(band)) Build(band, columnWidth_, context, scratch_);
  if (measure_) measure_->push_back({&band, scratch_.height});
  // A roll has no bottom to align to: the band simply follows.
  PlaceInFlow(scratch_, band.AlignToBottom && !roll_);
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) {
    if (it->subDetail->HeaderBand() == &band) {
      it->headerPrinted = true;
      break;
    }
  }
}

// A title or summary band is the heading or the closing line of a sheet,
// not one of its labels: it takes a row of its own, across the page, and so
// do the child bands that follow it.
bool PageLayout::SpansRow(const TQRCustomBand& band) const {
  const TQRCustomBand* b = &band;
  for (std::size_t guard = 0; b && b->BandType() == TQRBandType::rbChild && guard <= report_.BandCount(); ++guard) {
    const auto* child = dynamic_cast<const TQRChildBand*>(b);
    b = child ? child->ParentBand() : nullptr;
  }
  return b && (b->BandType() == TQRBandType::rbTitle || b->BandType() == TQRBandType::rbSummary);
}

// Across the columns: column_ is the next free cell of the row whose top is
// columnTop_, y_ the lowest edge of the row's bands so far; a row is as tall
// as its tallest band.
void PageLayout::NextRow() {
  column_ = 0;
  columnTop_ = y_;
  bandsInColumn_ = false;
}

void PageLayout::LayOutAcross(const TQRCustomBand& band, PrintContext& context) {
  const int columns = report_.Page().Columns();
  const bool spans = SpansRow(band);
  const bool atBottom = band.AlignToBottom && !roll_;
  if (band.ForceNewPage && bandsOnPage_ && !roll_) {
    FinishPage(context);
    StartPage(context);
  } else if (bandsInColumn_ && (column_ >= columns || spans || atBottom || band.ForceNewColumn)) {
    // AVANCE COLUMNA starts the next row: every band already takes a cell of its own.
    NextRow();
  }
  const double width = spans ? printable_.w : columnWidth_;
  computed_.Read(band, context, record_);
  Build(band, width, context, scratch_);
  // A lower row has less room still: a band that does not fit goes to the next page.
  const bool full = columnTop_ + scratch_.height > bottomLimit_ + kSlack ||
                    (roll_ && columnTop_ + scratch_.height > rollLimit_);
  if (full && bandsOnPage_) {
    FinishPage(context);
    StartPage(context);
    Build(band, width, context, scratch_);  // the page number may have changed
  }
  CountPlacedBand(record_);
  if (record_.band && computed_.Holds(band)) Build(band, width, context, scratch_);
  const double x = printable_.x + (spans ? 0 : column_ * columnWidth_);
  const double y = atBottom ? std::max(columnTop_, bottomLimit_ - scratch_.height) : columnTop_;
  Place(scratch_, x, y, width);
  y_ = std::max(y_, y + scratch_.height);
  if (atBottom) y_ = std::max(y_, bottomLimit_);
  // A band across the page, or one at its bottom, leaves no cell beside it.
  column_ = spans || atBottom ? columns : column_ + 1;
  contentEnd_ = std::max(contentEnd_, y_);
  bandsOnPage_ = true;
  bandsInColumn_ = true;
}

void PageLayout::CountPlacedBand(const ComputedValues::Record& record) { computed_.Placed(record); }

void PageLayout::EndPass(TQuickRep&, PrintContext& context) {
  FinishPage(context);
  // Once, from the pass that prints: the page-counting pass reads the same values.
  if (!heightsOnly_ && !computed_.Notice().empty()) platform::ShowMessage(computed_.Notice());
}

}  // namespace virelo::engine
