/*
 * Walks a page's display list and hands each op to the matching Canvas method, stopping at the
 * first error. Replay drives the page, and Draw picks the method for one op, leaving out malformed
 * paths and drawings without parts. The default DrawShared copies shared ops, moves them with
 * Translate and sends them through Draw again. Dash and decoration geometry is worked out here
 * too.
 */
#include "render/canvas.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>

namespace virelo::render {
namespace {

template <class... F>
struct Visitor : F... {
  using F::operator()...;
};
template <class... F>
Visitor(F...) -> Visitor<F...>;  // clang 14 does not deduce aggregates

}  // namespace

// Move, Curve, Close asks for 1 + 3 + 0 = 4 points; spare points are accepted. Backends index the
// points unchecked, so these counts must match how far they advance.
bool WellFormed(const Path& path) {
  std::size_t needed = 0;
  for (const Path::Verb verb : path.verbs) {
    if (verb == Path::Verb::Move || verb == Path::Verb::Line) needed += 1;
    if (verb == Path::Verb::Curve) needed += 3;
  }
  return needed <= path.points.size();
}

// Lengths follow the substituted width, so a zero-width dashed pen gets 0.5 with lengths 1.5 and
// 0.75.
DashPattern DashPatternOf(const Stroke& s) {
  DashPattern d;
  const double w = d.width = s.width > 0 ? s.width : 0.5;
  const auto set = [&d](std::initializer_list<double> lengths) {
    for (const double l : lengths) d.lengths[d.count++] = l;
  };
  switch (s.dash) {
    case Dash::Solid: break;
    case Dash::Dash: set({3 * w, 1.5 * w}); break;
    case Dash::Dot: set({w, w}); break;
    case Dash::DashDot: set({3 * w, w, w, w}); break;
    // Six lengths fill the array exactly; a longer pattern needs a larger one.
    case Dash::DashDotDot: set({3 * w, w, w, w, w, w}); break;
  }
  return d;
}

// Y grows downwards: at size 14 the line is 1 thick, 1.68 below the baseline or 3.92 above it.
TextDecoration DecorationOf(const TextRun& run) {
  return {run.size / 14.0, run.baseline + run.size * 0.12, run.baseline - run.size * 0.28};
}

void Translate(Op& op, double dx, double dy) {
  std::visit(
      [&](auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, TextRun>) {
          o.x += dx, o.baseline += dy;
        } else if constexpr (std::is_same_v<T, Line>) {
          o.x1 += dx, o.x2 += dx, o.y1 += dy, o.y2 += dy;
        } else if constexpr (std::is_same_v<T, Box> || std::is_same_v<T, Image> || std::is_same_v<T, struct PushClip>) {
          o.rect.x += dx, o.rect.y += dy;
        } else if constexpr (std::is_same_v<T, Bars>) {
          for (Rect& r : o.rects) r.x += dx, r.y += dy;
        } else if constexpr (std::is_same_v<T, Path>) {
          for (Point& p : o.points) p.x += dx, p.y += dy;
        } else if constexpr (std::is_same_v<T, Drawing>) {
          // The parts belong to other uses as well, so only the offset moves.
          o.dx += dx, o.dy += dy;
        }
      },
      op);
}

namespace {

void Draw(const Op& op, Canvas& canvas) {
  std::visit(Visitor{
                   [&](const TextRun& r) { canvas.DrawText(r); },
                   [&](const Line& l) { canvas.DrawLine(l); },
                   [&](const Box& b) { canvas.DrawBox(b); },
                   [&](const Bars& b) { canvas.DrawBars(b); },
                   [&](const Path& p) {
                     if (WellFormed(p)) canvas.DrawPath(p);
                   },
                   [&](const Image& i) { canvas.DrawImage(i); },
                   [&](const struct PushClip& c) { canvas.PushClip(c.rect); },
                   [&](const struct PopClip&) { canvas.PopClip(); },
                   [&](const Drawing& d) {
                     if (d.parts) canvas.DrawShared(d);
                   },
               },
               op);
}

}  // namespace

// One part at a time is moved into place: the copy lasts while it is drawn.
void Canvas::DrawShared(const Drawing& d) {
  const std::size_t end = std::min<std::size_t>(d.end, d.parts->ops.size());
  for (std::size_t i = d.begin; i < end && Ok(); ++i) {
    Op part = d.parts->ops[i];
    // Nested drawings are skipped, which also rules out recursion.
    if (std::holds_alternative<Drawing>(part)) continue;
    Translate(part, d.dx, d.dy);
    Draw(part, *this);
  }
}

void Replay(const DisplayPage& page, Canvas& canvas) {
  if (!canvas.Ok()) return;
  canvas.BeginPage(page);
  for (const Op& op : page.ops) {
    if (!canvas.Ok()) return;
    Draw(op, canvas);
  }
  // EndPage is not called after a failure, so backends cannot rely on it for cleanup.
  if (canvas.Ok()) canvas.EndPage(page);
}

}  // namespace virelo::render
