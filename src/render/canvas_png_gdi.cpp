// PNG pages drawn with GDI into a DIB section.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>

#include "render/canvas_gdi.h"
#include "render/canvas_png.h"
#include "platform/dib_win32.h"
#include "texts/texts.h"

namespace virelo::render {
namespace {

// The memory context, made before the canvas that draws on it and deleted after it.
struct MemoryDc {
  // Null when the call fails, which the canvas's constructor reports.
  HDC dc = CreateCompatibleDC(nullptr);
  ~MemoryDc() {
    if (dc) DeleteDC(dc);
  }
};

// The order of the bases matters: with GdiCanvas first, its constructor would be handed dc before
// it was initialised.
class GdiPngCanvas final : private MemoryDc, public GdiCanvas {
 public:
  GdiPngCanvas(const std::string& pattern, double dpi, TextEngine& text, PngFileWriter write)
      : GdiCanvas(MemoryDc::dc, text), pattern_(pattern), dpi_(dpi), write_(std::move(write)) {
    if (const std::string error = PngSettingsError(pattern, dpi); !error.empty()) SetError(error);
    if (!MemoryDc::dc) SetError(std::string(texts::kCreatingPageImage) + ": " + LastSystemError());
  }
  // The body runs before the bases are destroyed, so the bitmap is taken out while the context
  // still exists.
  ~GdiPngCanvas() override { Close(); }

  void BeginPage(const DisplayPage& page) override {
    width_ = PngPixels(page.width, dpi_);
    height_ = PngPixels(page.height, dpi_);
    BITMAPINFO bi = platform::TopDown32(width_, height_);
    bitmap_ = CreateDIBSection(MemoryDc::dc, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (!bitmap_) {
      SetError(std::string(texts::kCreatingPageImage) + ": " + LastSystemError());
      return;
    }
    // old_ is the bitmap the context held before, kept so that Close can put it back.
    old_ = SelectObject(MemoryDc::dc, bitmap_);
    std::memset(bits_, 0xFF, Stride() * static_cast<std::size_t>(height_));  // a white sheet
    // Maps points to pixels: at 144 dpi the scale is 2, so 72 points cover 144 pixels.
    SetTransform(0, 0, dpi_ / 72.0);
    GdiCanvas::BeginPage(page);
  }

  void EndPage(const DisplayPage& page) override {
    GdiCanvas::EndPage(page);
    GdiFlush();  // every drawing call has reached the pixels
    const std::string error = WritePng(PngPathFor(pattern_, page.number), static_cast<const std::uint8_t*>(bits_),
                                       width_, height_, static_cast<std::ptrdiff_t>(Stride()), dpi_, write_);
    if (!error.empty()) SetError(error);
    Close();
  }

  bool Finish() override { return Ok(); }

 private:
  // Pixels of 32 bits fill whole DWORDs, so rows need no padding: 1240 pixels take 4960 bytes.
  std::size_t Stride() const { return static_cast<std::size_t>(width_) * 4; }
  void Close() {
    if (!bitmap_) return;
    // A bitmap must not be deleted while it is selected into a context, so the previous one goes
    // back first.
    SelectObject(MemoryDc::dc, old_);
    DeleteObject(bitmap_);
    bitmap_ = nullptr;
    bits_ = nullptr;
  }

  std::string pattern_;
  double dpi_;
  PngFileWriter write_;
  int width_ = 0, height_ = 0;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  // Points into bitmap_'s memory, which GDI allocates and frees with the bitmap.
  void* bits_ = nullptr;
};

}  // namespace

std::unique_ptr<Canvas> MakePngCanvas(const std::string& pattern, double dpi, TextEngine& text,
                                      PngFileWriter write) {
  return std::make_unique<GdiPngCanvas>(pattern, dpi, text, std::move(write));
}

}  // namespace virelo::render
