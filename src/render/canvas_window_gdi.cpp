// The preview's pages drawn with GDI onto the window's device context.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cmath>

#include "render/canvas_gdi.h"
#include "render/canvas_window.h"

namespace virelo::render {
namespace {

int Round(double v) { return static_cast<int>(std::lround(v)); }

// The page as a sheet: white, with a thin shadow so it stands out from the background.
class SheetCanvas final : public GdiCanvas {
 public:
  SheetCanvas(HDC dc, TextEngine& text, double x, double y, double scale)
      : GdiCanvas(dc, text), dc_(dc), x_(x), y_(y), scale_(scale) {
    SetTransform(x, y, scale);
  }

  void BeginPage(const DisplayPage& page) override {
    const RECT sheet{Round(x_), Round(y_), Round(x_ + page.width * scale_), Round(y_ + page.height * scale_)};
    const int shadow = Round(2 * scale_);
    const RECT shade{sheet.left + shadow, sheet.top + shadow, sheet.right + shadow, sheet.bottom + shadow};
    if (HBRUSH gray = CreateSolidBrush(RGB(140, 140, 140))) {
      FillRect(dc_, &shade, gray);
      DeleteObject(gray);
    }
    FillRect(dc_, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    GdiCanvas::BeginPage(page);
  }

 private:
  HDC dc_;
  double x_, y_, scale_;
};

}  // namespace

struct WindowCanvas::Impl {
  TextEngine& text;
};

WindowCanvas::WindowCanvas(TextEngine& text) : impl_(std::make_unique<Impl>(Impl{text})) {}
WindowCanvas::~WindowCanvas() = default;

// The context belongs to the window only while it paints, so a canvas lives
// for one paint; whatever it selected is back out when it returns.
void WindowCanvas::Paint(void* context, const DisplayPage& page, double x, double y, double scale) {
  SheetCanvas canvas(static_cast<HDC>(context), impl_->text, x, y, scale);
  Replay(page, canvas);
}

}  // namespace virelo::render
