#include "render/canvas.h"

namespace virelo::render {
namespace {

template <class... F>
struct Visitor : F... {
  using F::operator()...;
};

}  // namespace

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
                   [&](const Path& p) { canvas.DrawPath(p); },
                   [&](const Image& i) { canvas.DrawImage(i); },
                   [&](const struct PushClip& c) { canvas.PushClip(c.rect); },
                   [&](const struct PopClip&) { canvas.PopClip(); },
               },
               op);
  }
  if (canvas.Ok()) canvas.EndPage(page);
}

}  // namespace virelo::render
