/*
 * Plays GDI-style calls into picture records. State calls only change dc_. Drawing calls convert
 * each logical point with the mapping in force at that moment, so a later change of mapping never
 * moves points already gathered. Shapes build their figure in what Target() returns and end with
 * Shape(), which emits it at once, or leaves it in path_ while a path is open until DrawPath()
 * consumes it. Text, bitmaps and filled boxes bypass the path. All records enter through Push(),
 * which applies the finiteness test, the memory budget and the current clip.
 */
#include "pictures/metafile_player.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "pictures/picture_formats.h"

namespace virelo::pictures {
namespace {

constexpr double kPi = std::numbers::pi;

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

bool Finite(const Affine& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) && std::isfinite(t.e) &&
         std::isfinite(t.f);
}

bool Finite(const PictureRect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

bool Finite(const PictureRecord::Shape& shape) {
  if (const auto* path = std::get_if<PicturePath>(&shape)) {
    return std::isfinite(path->pen.width) && std::all_of(path->points.begin(), path->points.end(), [](const PicturePoint& p) {
             return std::isfinite(p.x) && std::isfinite(p.y);
           });
  }
  if (const auto* text = std::get_if<PictureText>(&shape)) {
    return std::isfinite(text->size) && std::isfinite(text->at.x) && std::isfinite(text->at.y);
  }
  // std::get throws for any other alternative, so a new kind of shape needs its own test above
  // this line.
  return Finite(std::get<PictureImage>(shape).rect);
}

// Millimetres per logical unit of the fixed-scale mapping modes (2 to 6).
double MmPerUnit(int mode) {
  switch (mode) {
    case 2: return 0.1;
    case 3: return 0.01;
    case 4: return 0.254;
    case 5: return 0.0254;
    // An inch is 25.4 mm, so a unit here is 1/1440 inch.
    case 6: return 25.4 / 1440;
  }
  return 1;
}

}  // namespace

PicturePen::Style PenStyleOf(std::uint32_t style) {
  // Only the style bits decide; other bits in the word are masked off, and a style not listed
  // draws solid.
  switch (style & U_PS_STYLE_MASK) {
    case U_PS_DASH: return PicturePen::Style::Dash;
    case U_PS_DOT: return PicturePen::Style::Dot;
    case U_PS_DASHDOT: return PicturePen::Style::DashDot;
    case U_PS_DASHDOTDOT: return PicturePen::Style::DashDotDot;
    case U_PS_NULL: return PicturePen::Style::None;
  }
  return PicturePen::Style::Solid;
}

// Order matters: this transform applies first, then n. Doubling followed by a shift of 3 takes x =
// 5 to 13; the other order would give 16.
Affine Affine::Then(const Affine& n) const {
  return {n.a * a + n.c * b,     n.b * a + n.d * b,     n.a * c + n.c * d,
          n.b * c + n.d * d,     n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
}

void MetafilePlayer::Figure::Curve(PicturePoint a, PicturePoint b, PicturePoint c) {
  verbs.push_back(PicturePath::Verb::Curve);
  points.insert(points.end(), {a, b, c});
}

MetafilePlayer::MetafilePlayer(double pixelsPerMmX, double pixelsPerMmY, const Affine& deviceToPicture,
                               std::uint64_t budget)
    : pixelsPerMmX_(pixelsPerMmX), pixelsPerMmY_(pixelsPerMmY), deviceToPicture_(deviceToPicture), budget_(budget) {
  // Text drawn before any font is selected still needs a family name.
  dc_.font.family = "Arial";
}

//----- coordinate spaces

void MetafilePlayer::SetMapMode(int mode) {
  // Other modes leave the current one in place. ToPicture() relies on this range: it treats
  // everything from 7 up as scaled by the extents.
  if (mode >= 1 && mode <= 8) dc_.mapMode = mode;
}

// Extents of zero would divide by zero; GDI refuses them too.
void MetafilePlayer::SetWindowExt(double x, double y) {
  if (x != 0 && y != 0) dc_.windowExt = {x, y};
}

void MetafilePlayer::SetViewportExt(double x, double y) {
  if (x != 0 && y != 0) dc_.viewportExt = {x, y};
}

void MetafilePlayer::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
  // One zero denominator cancels the change on both axes. The result goes through the setter, so a
  // zero numerator is ignored too and the extents stay fit to divide by.
  if (xDenom != 0 && yDenom != 0) SetWindowExt(dc_.windowExt.x * xNum / xDenom, dc_.windowExt.y * yNum / yDenom);
}

void MetafilePlayer::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (xDenom != 0 && yDenom != 0) {
    SetViewportExt(dc_.viewportExt.x * xNum / xDenom, dc_.viewportExt.y * yNum / yDenom);
  }
}

void MetafilePlayer::SetWorldTransform(const Affine& world) {
  if (Finite(world)) dc_.world = world;
}

void MetafilePlayer::ModifyWorldTransform(const Affine& world, int mode) {
  if (mode == 1) dc_.world = Affine{};
  // Finite factors can still overflow when multiplied, so the product passes the setter's test; if
  // it fails, the old transform stays.
  if (mode == 2) SetWorldTransform(world.Then(dc_.world));
  if (mode == 3) SetWorldTransform(dc_.world.Then(world));
}

// Each save copies the whole state; a file of nothing but saves would
// otherwise grow memory many times its size.
void MetafilePlayer::SaveDC() {
  if (saved_.size() < kMostSaved) saved_.push_back(dc_);
}

void MetafilePlayer::RestoreDC(int which) {
  // Positive numbers count saves from 1, negative ones back from the newest. With three saves, -1
  // gives index 2 and 1 gives index 0; 0 gives -1 and is ignored.
  const long target = which < 0 ? static_cast<long>(saved_.size()) + which : which - 1;
  if (target < 0 || target >= static_cast<long>(saved_.size())) return;
  dc_ = saved_[target];
  // The restored state leaves the stack along with every later one, so it cannot be restored
  // twice.
  saved_.resize(target);
}

// World transform, then the page transform of the mapping mode into device
// pixels, then the device into the picture.
Affine MetafilePlayer::ToPicture() const {
  double sx = 1, sy = 1;
  if (dc_.mapMode >= 2 && dc_.mapMode <= 6) {
    sx = MmPerUnit(dc_.mapMode) * pixelsPerMmX_;
    sy = -MmPerUnit(dc_.mapMode) * pixelsPerMmY_;  // y grows upwards
  } else if (dc_.mapMode >= 7) {
    // The setters never store a zero extent and both start at 1, so neither division is by zero.
    sx = dc_.viewportExt.x / dc_.windowExt.x;
    sy = dc_.viewportExt.y / dc_.windowExt.y;
    if (dc_.mapMode == 7) {  // the same scale on both axes, the smaller one
      // A window of 100 x 100 in a viewport of 200 x 100 gives scales 2 and 1, and both become 1.
      // Copying the signs back keeps an axis that was flipped flipped.
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(m, sx), sy = std::copysign(m, sy);
    }
  }
  // The window origin lands exactly on the viewport origin: x maps to (x - windowOrg.x) * sx +
  // viewportOrg.x. Mode 1 uses the origins too, with a scale of 1.
  const Affine page{sx, 0, 0, sy, dc_.viewportOrg.x - dc_.windowOrg.x * sx, dc_.viewportOrg.y - dc_.windowOrg.y * sy};
  return dc_.world.Then(page).Then(deviceToPicture_);
}

//----- objects

std::size_t MetafilePlayer::FreeSlot() const {
  for (std::size_t w = 0; w < fullWords_.size(); ++w) {
    if (fullWords_[w] == ~std::uint64_t{0}) continue;
    // Counting the low one bits gives the first word with room, then its first free bit. With
    // slots 0 to 69 taken, word 0 is full, so word is 1; its six low bits are set, which gives
    // slot 64 + 6 = 70.
    const std::size_t word = w * 64 + std::countr_one(fullWords_[w]);
    return word * 64 + std::countr_one(used_[word]);
  }
  return kSlots;
}

// Keeps the two bit tables in step, and must run whenever a slot is taken or freed. Slot 4101 is
// bit 5 of used_[64], whose summary is bit 0 of fullWords_[1]. A full word not marked as full
// would make FreeSlot() count 64 ones and return a slot of the next word.
void MetafilePlayer::MarkUsed(std::size_t slot, bool used) {
  const std::size_t word = slot / 64;
  const std::uint64_t bit = std::uint64_t{1} << (slot % 64), wordBit = std::uint64_t{1} << (word % 64);
  if (used) {
    used_[word] |= bit;
  } else {
    used_[word] &= ~bit;
  }
  if (used_[word] == ~std::uint64_t{0}) {
    fullWords_[word / 64] |= wordBit;
  } else {
    fullWords_[word / 64] &= ~wordBit;
  }
}

void MetafilePlayer::AddObject(GdiObject object) {
  const std::size_t slot = FreeSlot();
  if (slot == kSlots) {
    throw BadPicture(texts::MetafileTooManyObjects(kSlots));
  }
  PutObject(slot, std::move(object));
}

void MetafilePlayer::PutObject(std::size_t slot, GdiObject object) {
  if (slot >= kSlots) return;  // no metafile holds that many
  // Slots skipped by growing hold monostate and stay unmarked, so FreeSlot() can still hand them
  // out.
  if (slot >= objects_.size()) objects_.resize(slot + 1);
  objects_[slot] = std::move(object);
  MarkUsed(slot, true);
}

void MetafilePlayer::DeleteObject(std::size_t slot) {
  if (slot >= objects_.size()) return;
  objects_[slot] = std::monostate{};
  MarkUsed(slot, false);
}

// The object is copied into the state, so deleting or replacing its slot later does not change
// what is selected. A slot holding monostate matches none of the tests and changes nothing.
void MetafilePlayer::SelectObject(std::size_t slot) {
  if (slot >= objects_.size()) return;
  if (const auto* pen = std::get_if<LogPen>(&objects_[slot])) dc_.pen = *pen;
  if (const auto* brush = std::get_if<LogBrush>(&objects_[slot])) dc_.brush = *brush;
  if (const auto* font = std::get_if<LogFont>(&objects_[slot])) dc_.font = *font;
}

void MetafilePlayer::SelectStock(StockObject object) {
  const auto grey = [](std::uint8_t v) { return PictureColor{v, v, v}; };
  switch (object) {
    case StockObject::WhiteBrush: dc_.brush = {false, grey(255)}; break;
    case StockObject::LtGrayBrush: dc_.brush = {false, grey(192)}; break;
    case StockObject::GrayBrush: dc_.brush = {false, grey(128)}; break;
    case StockObject::DkGrayBrush: dc_.brush = {false, grey(64)}; break;
    case StockObject::BlackBrush: dc_.brush = {false, grey(0)}; break;
    case StockObject::NullBrush: dc_.brush = {true, {}}; break;
    case StockObject::WhitePen: dc_.pen = {PicturePen::Style::Solid, 0, grey(255)}; break;
    case StockObject::BlackPen: dc_.pen = {PicturePen::Style::Solid, 0, grey(0)}; break;
    // Only the style changes; width and colour keep their values.
    case StockObject::NullPen: dc_.pen.style = PicturePen::Style::None; break;
    case StockObject::Font: dc_.font = LogFont{"Arial", 0, false, false, false, false}; break;
    case StockObject::Other: break;
  }
}

//----- emitting records

// Records are small in the file and large here (a one-bit bitmap becomes 32
// bits a pixel), so what they take is counted and bounded.
void MetafilePlayer::Push(PictureRecord::Shape shape) {
  if (!Finite(shape) || (dc_.clipped && !Finite(dc_.clip))) return;
  std::uint64_t bytes = sizeof(PictureRecord);
  if (const auto* path = std::get_if<PicturePath>(&shape)) {
    bytes += path->verbs.size() * sizeof(PicturePath::Verb) + path->points.size() * sizeof(PicturePoint);
  } else if (const auto* text = std::get_if<PictureText>(&shape)) {
    bytes += text->utf8.size() + text->family.size();
  } else if (const auto* image = std::get_if<PictureImage>(&shape)) {
    bytes += image->bitmap.rgba ? image->bitmap.rgba->size() : 0;
  }
  // spent_ never exceeds budget_, so the subtraction cannot wrap, whereas spent_ + bytes could.
  // The check comes before the append, so a record that does not fit is never stored.
  if (bytes > budget_ - spent_) {
    throw BadPicture(texts::MetafileTooManyRecords(budget_ >> 20));
  }
  spent_ += bytes;
  records_.push_back({std::move(shape), dc_.clipped, dc_.clip});
}

// Takes the figure's contents and the pen, brush and fill mode as they are now. For a path that
// means the state when it is drawn, not when its points were added. A brush passed in replaces the
// selected one.
void MetafilePlayer::Emit(Figure&& figure, bool fill, bool stroke, const PictureBrush* brush) {
  if (figure.Empty()) return;
  PicturePath path;
  path.verbs = std::move(figure.verbs);
  path.points = std::move(figure.points);
  path.evenOdd = dc_.evenOdd;
  path.brush = brush ? *brush : PictureBrush{dc_.brush.none, dc_.brush.color};
  if (!fill) path.brush.none = true;
  path.pen.style = stroke ? dc_.pen.style : PicturePen::Style::None;
  path.pen.color = dc_.pen.color;
  // Pens are as wide as the logical x unit is long on the page.
  const Affine t = ToPicture();
  // The length of the transformed unit x vector: with a = 3, b = 4 and a pen 2 units wide, the
  // width is 10.
  path.pen.width = dc_.pen.width * Length(t.a, t.b);
  // With neither fill nor outline there is nothing to show, so no budget is spent.
  if (path.brush.none && path.pen.style == PicturePen::Style::None) return;
  Push(std::move(path));
  figure = Figure{};
}

// Outside a path this empties shape_, so call it once per shape and before adding points. Inside a
// path it returns what has gathered so far, and the shape is appended.
MetafilePlayer::Figure& MetafilePlayer::Target() {
  if (inPath_) return path_;
  shape_ = Figure{};
  return shape_;
}

void MetafilePlayer::Shape(bool closed) {
  // Only closed shapes are filled; the outline is always asked for, and a null pen removes it in
  // Emit().
  if (!inPath_) Emit(std::move(shape_), closed, true);
}

void MetafilePlayer::DrawPath(bool fill, bool stroke) {
  inPath_ = false;
  figureOpen_ = false;
  Emit(std::move(path_), fill, stroke);
  // Drawing uses the path up: a second fill or stroke without a new path finds it empty and emits
  // nothing.
  path_ = Figure{};
}

void MetafilePlayer::BeginPath() {
  inPath_ = true;
  figureOpen_ = false;
  path_ = Figure{};
}

void MetafilePlayer::AbortPath() {
  inPath_ = false;
  figureOpen_ = false;
  path_ = Figure{};
}

void MetafilePlayer::CloseFigure() {
  if (inPath_ && !path_.Empty()) path_.Close();
  // The current position is not moved, so the next line starts a new figure from there.
  figureOpen_ = false;
}

//----- drawing

void MetafilePlayer::MoveTo(PicturePoint p) {
  dc_.position = p;
  figureOpen_ = false;
}

void MetafilePlayer::LineTo(PicturePoint p) { Polyline({p}, true); }

void MetafilePlayer::Polyline(const std::vector<PicturePoint>& points, bool to) {
  if (points.empty() || (!to && points.size() < 2)) return;
  Figure& f = Target();
  std::size_t i = 0;
  if (to) {
    // Outside a path each call is a figure of its own and needs a starting point. Inside one, a
    // move is added only when the last figure does not already end at the current position, so
    // successive lines join up.
    if (!inPath_ || !figureOpen_) f.Move(P(dc_.position));
  } else {
    f.Move(P(points[i++]));
  }
  for (; i < points.size(); ++i) f.Line(P(points[i]));
  if (to) {
    dc_.position = points.back();
    figureOpen_ = true;
  } else {
    figureOpen_ = false;
  }
  Shape(false);
}

void MetafilePlayer::PolyBezier(const std::vector<PicturePoint>& points, bool to) {
  Figure& f = Target();
  std::size_t i = 0;
  if (to) {
    if (!inPath_ || !figureOpen_) f.Move(P(dc_.position));
  } else {
    if (points.empty()) return;
    f.Move(P(points[i++]));
  }
  // Each curve takes three points, and leftovers are ignored. Eight points without to give a start
  // and two curves, and the eighth is unused.
  for (; i + 3 <= points.size(); i += 3) {
    f.Curve(P(points[i]), P(points[i + 1]), P(points[i + 2]));
  }
  if (to && i > 0) {
    // i is just past the last curve's end point. With fewer than three points it is still 0 and
    // the position stays.
    dc_.position = points[i - 1];
    figureOpen_ = true;
  }
  Shape(false);
}

void MetafilePlayer::PolyPolygon(const std::vector<std::vector<PicturePoint>>& polygons) { Figures(polygons, true); }

void MetafilePlayer::PolyPolyline(const std::vector<std::vector<PicturePoint>>& lines) { Figures(lines, false); }

// Polygons are closed and filled; polylines only stroked.
void MetafilePlayer::Figures(const std::vector<std::vector<PicturePoint>>& figures, bool closed) {
  // All figures share one path, so where polygons overlap the fill mode decides what is filled,
  // and holes work.
  Figure& f = Target();
  for (const auto& figure : figures) {
    if (figure.size() < 2) continue;
    f.Move(P(figure[0]));
    for (std::size_t i = 1; i < figure.size(); ++i) f.Line(P(figure[i]));
    if (closed) f.Close();
  }
  figureOpen_ = false;
  Shape(closed);
}

void MetafilePlayer::Rectangle(double l, double t, double r, double b) {
  Figure& f = Target();
  // Each corner is transformed by itself, so a rotated or sheared world gives a slanted box.
  f.Move(P(l, t));
  f.Line(P(r, t));
  f.Line(P(r, b));
  f.Line(P(l, b));
  f.Close();
  figureOpen_ = false;
  Shape(true);
}

// Angles run counter-clockwise as the picture shows them (y downwards), in
// radians, on the ellipse centred at cx, cy; split into quarter turns at most.
void MetafilePlayer::AddArc(Figure& f, double cx, double cy, double rx, double ry, double from, double to,
                            bool connect) {
  const auto at = [&](double a) { return P(cx + rx * std::cos(a), cy - ry * std::sin(a)); };
  connect ? f.Line(at(from)) : f.Move(at(from));
  // The small allowance keeps rounding from adding a part: a whole turn is 4 parts, not 5. An
  // empty sweep still makes one part, so step never divides by zero.
  const int parts = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / (kPi / 2) - 1e-9)));
  const double step = (to - from) / parts;
  // Length of the control arms relative to the radius, about 0.5523 for a quarter turn. With
  // radius 100 about 0, 0, going from 0 to a quarter, the control points are (100, -55.2) and
  // (55.2, -100) and the end is (0, -100). A negative step makes k negative, so clockwise arcs
  // need no other code.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < parts; ++i) {
    const double a0 = from + i * step, a1 = a0 + step;
    const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    f.Curve(P(cx + rx * (c0 - k * s0), cy - ry * (s0 + k * c0)), P(cx + rx * (c1 + k * s1), cy - ry * (s1 - k * c1)),
            P(cx + rx * c1, cy - ry * s1));
  }
}

void MetafilePlayer::RoundRect(double l, double t, double r, double b, double w, double h) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // Half the corner size, but at most half the box: a 100 x 40 box with 60 x 60 corners gets radii
  // 30 and 20.
  const double rx = std::min(std::abs(w) / 2, (r - l) / 2), ry = std::min(std::abs(h) / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) return Rectangle(l, t, r, b);
  Figure& f = Target();
  f.Move(P(l + rx, t));
  // The corners run clockwise from the top right. Joining each arc to the one before draws the
  // straight sides, and Close() adds the last piece.
  AddArc(f, r - rx, t + ry, rx, ry, kPi / 2, 0, true);
  AddArc(f, r - rx, b - ry, rx, ry, 0, -kPi / 2, true);
  AddArc(f, l + rx, b - ry, rx, ry, -kPi / 2, -kPi, true);
  AddArc(f, l + rx, t + ry, rx, ry, kPi, kPi / 2, true);
  f.Close();
  figureOpen_ = false;
  Shape(true);
}

void MetafilePlayer::Ellipse(double l, double t, double r, double b) {
  Figure& f = Target();
  AddArc(f, (l + r) / 2, (t + b) / 2, std::abs(r - l) / 2, std::abs(b - t) / 2, 0, 2 * kPi, false);
  f.Close();
  figureOpen_ = false;
  Shape(true);
}

// GDI's arcs run counter-clockwise from the radial through start to the
// radial through end; equal radials make a whole turn.
void MetafilePlayer::Arc(ArcKind kind, double l, double t, double r, double b, PicturePoint start,
                         PicturePoint end) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::abs(r - l) / 2, ry = std::abs(b - t) / 2;
  // A flat box draws nothing and leaves the position alone; going on would divide by zero.
  if (rx <= 0 || ry <= 0) return;
  // Dividing by the radii turns the radial's direction into the ellipse's own angle. With radii
  // 200 and 100, a start 200 right of and 100 above the centre gives 45 degrees, the point (141,
  // -71) from the centre, which is on the same radial.
  const double from = std::atan2(-(start.y - cy) / ry, (start.x - cx) / rx);
  // atan2 gives both angles within one turn, so an end not past the start is moved on by a turn.
  // From a quarter turn to 0 becomes a quarter to a whole turn, a sweep of three quarters.
  double to = std::atan2(-(end.y - cy) / ry, (end.x - cx) / rx);
  while (to <= from) to += 2 * kPi;
  Figure& f = Target();
  const bool connect = kind == ArcKind::ArcTo && (inPath_ ? figureOpen_ : false);
  if (kind == ArcKind::ArcTo && !connect) f.Move(P(dc_.position));
  if (kind == ArcKind::Pie) f.Move(P(cx, cy));
  AddArc(f, cx, cy, rx, ry, from, to, kind == ArcKind::Pie || kind == ArcKind::ArcTo);
  if (kind == ArcKind::ArcTo) {
    // The end argument only gives a direction, so the position is taken from the ellipse, in
    // logical units.
    dc_.position = {cx + rx * std::cos(to), cy - ry * std::sin(to)};
    figureOpen_ = true;
  } else {
    figureOpen_ = false;
  }
  const bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
  if (closed) f.Close();
  Shape(closed);
}

void MetafilePlayer::FillRect(double l, double t, double r, double b, std::optional<PictureColor> color) {
  // A local figure keeps path_ and shape_ untouched, so a fill during an open path is drawn at
  // once and does not join the path.
  Figure f;
  f.Move(P(l, t));
  f.Line(P(r, t));
  f.Line(P(r, b));
  f.Line(P(l, b));
  f.Close();
  const PictureBrush brush = color ? PictureBrush{false, *color} : PictureBrush{dc_.brush.none, dc_.brush.color};
  Emit(std::move(f), true, false, &brush);
}

void MetafilePlayer::Text(PicturePoint at, std::string utf8, const double* opaque) {
  // The box comes before the test for empty text, so a call without characters still paints it,
  // and it lies under the text.
  if (opaque) FillRect(opaque[0], opaque[1], opaque[2], opaque[3], dc_.bkColor);
  if (utf8.empty()) return;
  constexpr std::uint32_t kUpdateCp = 1, kHorizontal = 6, kVertical = 0x18;
  const Affine t = ToPicture();
  PictureText text;
  text.family = dc_.font.family;
  // Heights are measured along the logical y axis.
  text.size = dc_.font.height == 0 ? 12 : std::abs(dc_.font.height) * Length(t.c, t.d);
  text.cellHeight = dc_.font.height > 0;
  text.bold = dc_.font.bold, text.italic = dc_.font.italic;
  text.underline = dc_.font.underline, text.strikeOut = dc_.font.strikeOut;
  text.color = dc_.textColor;
  text.opaque = dc_.bkOpaque;
  text.background = dc_.bkColor;
  text.utf8 = std::move(utf8);
  text.at = t((dc_.textAlign & kUpdateCp) ? dc_.position : at);
  const std::uint32_t h = dc_.textAlign & kHorizontal, v = dc_.textAlign & kVertical;
  // The masked values are compared whole because they share bits: 6 (centre) contains 2 (right),
  // and 0x18 (baseline) contains 8 (bottom).
  text.align = h == 6 ? PictureText::Align::Center : h == 2 ? PictureText::Align::Right : PictureText::Align::Left;
  text.anchor = v == 0x18 ? PictureText::Anchor::Baseline : v == 8 ? PictureText::Anchor::Bottom
                                                                  : PictureText::Anchor::Top;
  Push(std::move(text));
}

void MetafilePlayer::Bitmap(double x, double y, double w, double h, PictureBitmap bitmap) {
  // All four corners are needed, since rotation can make any of them the extreme one. The record
  // holds their upright bounds, so negative sizes or an upward y axis still give a positive width
  // and height.
  const PicturePoint corners[] = {P(x, y), P(x + w, y), P(x, y + h), P(x + w, y + h)};
  double l = corners[0].x, r = l, top = corners[0].y, bottom = top;
  for (const PicturePoint& c : corners) {
    l = std::min(l, c.x), r = std::max(r, c.x), top = std::min(top, c.y), bottom = std::max(bottom, c.y);
  }
  if (r - l <= 0 || bottom - top <= 0) return;
  Push(PictureImage{std::move(bitmap), {l, top, r - l, bottom - top}});
}

void MetafilePlayer::IntersectClip(double l, double t, double r, double b) {
  const PicturePoint corners[] = {P(l, t), P(r, t), P(l, b), P(r, b)};
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const PicturePoint& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  if (dc_.clipped) {
    // The clip is kept in picture space, so old and new bounds compare directly even if the
    // mapping changed in between.
    x0 = std::max(x0, dc_.clip.x), y0 = std::max(y0, dc_.clip.y);
    x1 = std::min(x1, dc_.clip.x + dc_.clip.w), y1 = std::min(y1, dc_.clip.y + dc_.clip.h);
  }
  dc_.clipped = true;
  // Bounds that do not meet give an empty clip, not a negative one: 0 to 100 cut with 150 to 200
  // leaves x at 150 and a width of 0.
  dc_.clip = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

}  // namespace virelo::pictures
