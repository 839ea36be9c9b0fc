/*
 * Feeds a page's operations to a canvas in their stored order and supplies the pen and decoration
 * measures that backends share. Replay picks the draw call by the operation's type and stops at
 * the first canvas error.
 */
#include "render/canvas.h"

#include <initializer_list>

namespace virelo::render {
namespace {

// Merges one lambda per operation type into a single overload set for std::visit.
template <class... F>
struct Visitor : F... {
  using F::operator()...;
};
template <class... F>
Visitor(F...) -> Visitor<F...>;  // clang 14 does not deduce aggregates

// Move, Curve and Close need 1 + 3 + 0 = 4 points. Backends may then index points without
// checking; surplus points are accepted.
bool WellFormed(const Path& path) {
  std::size_t needed = 0;
  for (const Path::Verb verb : path.verbs) {
    if (verb == Path::Verb::Move || verb == Path::Verb::Line) needed += 1;
    if (verb == Path::Verb::Curve) needed += 3;
  }
  return needed <= path.points.size();
}

}  // namespace

DashPattern DashPatternOf(const Stroke& s) {
  DashPattern d;
  // Dash lengths scale with the effective width: a zero-width dashed pen gets 0.5, so dashes of
  // 1.5 and gaps of 0.75.
  const double w = d.width = s.width > 0 ? s.width : 0.5;
  const auto set = [&d](std::initializer_list<double> lengths) {
    for (const double l : lengths) d.lengths[d.count++] = l;
  };
  switch (s.dash) {
    case Dash::Solid: break;
    case Dash::Dash: set({3 * w, 1.5 * w}); break;
    case Dash::Dot: set({w, w}); break;
    case Dash::DashDot: set({3 * w, w, w, w}); break;
    case Dash::DashDotDot: set({3 * w, w, w, w, w, w}); break;
  }
  return d;
}

TextDecoration DecorationOf(const TextRun& run) {
  return {run.size / 14.0, run.baseline + run.size * 0.12, run.baseline - run.size * 0.28};
}

void Replay(const DisplayPage& page, Canvas& canvas) {
  if (!canvas.Ok()) return;
  canvas.BeginPage(page);
  for (const Op& op : page.ops) {
    if (!canvas.Ok()) return;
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
               },
               op);
  }
  // A page that failed midway gets no EndPage.
  if (canvas.Ok()) canvas.EndPage(page);
}

}  // namespace virelo::render
