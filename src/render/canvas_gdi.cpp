#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "render/canvas_gdi.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "render/text.h"
#include "platform/dib_win32.h"
#include "platform/win32_text.h"
#include "texts/texts.h"

namespace virelo::render {
namespace {

// GDI takes whole logical units: a point is drawn as 64 of them, and the
// world transform scales them to the device, so positions keep 1/64 pt.
constexpr double kUnits = 64;
int U(double points) { return static_cast<int>(std::lround(points * kUnits)); }

COLORREF Ref(const Rgb& c) {
  const auto byte = [](double v) { return static_cast<BYTE>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
  return RGB(byte(c.r), byte(c.g), byte(c.b));
}

// A closed rectangle as a figure of the open path.
void RectFigure(HDC dc, const Rect& r) {
  const POINT p[4] = {{U(r.x), U(r.y)}, {U(r.x + r.w), U(r.y)}, {U(r.x + r.w), U(r.y + r.h)}, {U(r.x), U(r.y + r.h)}};
  MoveToEx(dc, p[0].x, p[0].y, nullptr);
  PolylineTo(dc, p + 1, 3);
  CloseFigure(dc);
}

// An ellipse of four Bézier quarters, as the other backends draw it.
void EllipseFigure(HDC dc, const Rect& r) {
  constexpr double k = 0.5522847498307936;  // control distance of a quarter circle
  const double cx = r.x + r.w / 2, cy = r.y + r.h / 2, rx = r.w / 2, ry = r.h / 2;
  const auto at = [](double x, double y) { return POINT{U(x), U(y)}; };
  const POINT curves[12] = {
      at(cx + rx, cy + k * ry), at(cx + k * rx, cy + ry), at(cx, cy + ry),
      at(cx - k * rx, cy + ry), at(cx - rx, cy + k * ry), at(cx - rx, cy),
      at(cx - rx, cy - k * ry), at(cx - k * rx, cy - ry), at(cx, cy - ry),
      at(cx + k * rx, cy - ry), at(cx + rx, cy - k * ry), at(cx + rx, cy),
  };
  MoveToEx(dc, U(cx + rx), U(cy), nullptr);
  PolyBezierTo(dc, curves, 12);
  CloseFigure(dc);
}

}  // namespace

std::string LastSystemError() {
  const DWORD code = GetLastError();
  if (code == 0) return std::string(texts::kSystemSilent);
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (n && text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    reason.resize(static_cast<std::size_t>(std::max(bytes, 0)));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), reason.data(), bytes, nullptr, nullptr);
  }
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  return reason.empty() ? texts::SystemError(code) : reason;
}

struct GdiCanvas::State {
  HDC dc;
  TextEngine& text;
  double x = 0, y = 0, scale = 1;  // the transform the next page takes
  double pixel = 1;                // one device unit, in points, for the page drawn
  int saved = 0;                   // the context's own state while a page is open

  // Clip regions to go back to, innermost last (device units).
  std::vector<HRGN> clips;

  // One font per system face and size; they outlive pages.
  using FontKey = std::tuple<std::wstring, int, bool, int>;  // name, weight, italic, height in units
  std::map<FontKey, HFONT> fonts;
  std::vector<std::wstring> faceNames;  // by face id, converted once

  // The pen and brush selected last, kept while the next op wants the same.
  struct PenKey {
    COLORREF color;
    int width;
    bool operator==(const PenKey&) const = default;
  };
  HPEN pen = nullptr;
  PenKey penKey{};
  HBRUSH brush = nullptr;
  COLORREF brushColor = 0;

  // Pictures as 32-bit DIB sections, once per buffer: detail bands repeat a picture.
  struct Bitmap {
    std::shared_ptr<const std::vector<std::uint8_t>> rgba;  // keeps the address from being reused
    HBITMAP bitmap;
    void* bits;
  };
  std::vector<Bitmap> bitmaps;
  HDC memory = nullptr;  // where a picture with transparency is blended from

  State(HDC dc, TextEngine& text) : dc(dc), text(text) {}

  HFONT Font(FaceId face, double size);
  bool SelectPen(const Stroke& stroke);
  void StrokeDashed(const Stroke& stroke);
  bool SelectBrush(const Rgb& color);
  const Bitmap* BitmapFor(const Image& image);
  void ClosePage();
};

HFONT GdiCanvas::State::Font(FaceId face, double size) {
  const FaceInfo& info = text.Face(face);
  if (face >= faceNames.size()) faceNames.resize(face + 1);
  if (faceNames[face].empty()) faceNames[face] = platform::WideFromUtf8(info.systemName.empty() ? info.family : info.systemName);
  const FontKey key{faceNames[face], info.systemWeight, info.systemItalic, U(size)};
  if (const auto found = fonts.find(key); found != fonts.end()) return found->second;
  LOGFONTW lf{};
  lf.lfHeight = -U(size);  // negative: the em, not the cell
  lf.lfWeight = info.systemWeight;
  lf.lfItalic = info.systemItalic;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  const std::wstring& name = faceNames[face];
  std::wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  if (font) fonts.emplace(key, font);
  return font;
}

bool GdiCanvas::State::SelectPen(const Stroke& stroke) {
  // At least one device unit wide: thinner lines would drop out of a raster.
  const PenKey key{Ref(stroke.color),
                   std::max(U(DashPatternOf(stroke).width), static_cast<int>(std::ceil(pixel * kUnits)))};
  if (pen && key == penKey) return true;
  const LOGBRUSH lb{BS_SOLID, key.color, 0};
  HPEN made = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, static_cast<DWORD>(key.width), &lb,
                           0, nullptr);
  if (!made) return false;
  SelectObject(dc, made);
  if (pen) DeleteObject(pen);
  pen = made;
  penKey = key;
  return true;
}

// Strokes the path just closed, dashed as the other backends dash: the
// pattern starts again with each figure and runs on round its corners.
// Dashes are cut here rather than by a styled pen, whose style lengths
// devices do not all take through the world transform alike.
void GdiCanvas::State::StrokeDashed(const Stroke& stroke) {
  const DashPattern d = DashPatternOf(stroke);
  if (!d.count) {
    StrokePath(dc);
    return;
  }
  FlattenPath(dc);
  const int n = GetPath(dc, nullptr, nullptr, 0);
  if (n <= 0) {
    AbortPath(dc);
    return;
  }
  std::vector<POINT> points(static_cast<std::size_t>(n));
  std::vector<BYTE> types(static_cast<std::size_t>(n));
  GetPath(dc, points.data(), types.data(), n);
  BeginPath(dc);
  for (int first = 0; first < n;) {
    int last = first;  // the figure's points are [first, last]
    while (last + 1 < n && (types[static_cast<std::size_t>(last) + 1] & ~PT_CLOSEFIGURE) != PT_MOVETO) ++last;
    std::vector<POINT> figure(points.begin() + first, points.begin() + last + 1);
    if (types[static_cast<std::size_t>(last)] & PT_CLOSEFIGURE) figure.push_back(points[static_cast<std::size_t>(first)]);
    int k = 0;
    double left = d.lengths[0] * kUnits;  // of the current dash or gap
    bool on = true;
    MoveToEx(dc, figure[0].x, figure[0].y, nullptr);
    for (std::size_t i = 1; i < figure.size(); ++i) {
      const double x0 = figure[i - 1].x, y0 = figure[i - 1].y, dx = figure[i].x - x0, dy = figure[i].y - y0;
      const double length = std::hypot(dx, dy);
      double done = 0;
      while (length - done > left) {
        done += left;
        const int x = static_cast<int>(std::lround(x0 + dx * done / length)), y = static_cast<int>(std::lround(y0 + dy * done / length));
        on ? static_cast<void>(LineTo(dc, x, y)) : static_cast<void>(MoveToEx(dc, x, y, nullptr));
        on = !on;
        k = (k + 1) % d.count;
        left = d.lengths[k] * kUnits;
      }
      left -= length - done;
      if (on) LineTo(dc, figure[i].x, figure[i].y);
    }
    first = last + 1;
  }
  EndPath(dc);
  StrokePath(dc);
}

bool GdiCanvas::State::SelectBrush(const Rgb& color) {
  const COLORREF c = Ref(color);
  if (brush && c == brushColor) return true;
  HBRUSH made = CreateSolidBrush(c);
  if (!made) return false;
  SelectObject(dc, made);
  if (brush) DeleteObject(brush);
  brush = made;
  brushColor = c;
  return true;
}

// Straight RGBA turned into the DIB's BGRA, premultiplied where it blends.
const GdiCanvas::State::Bitmap* GdiCanvas::State::BitmapFor(const Image& image) {
  for (const Bitmap& b : bitmaps) {
    if (b.rgba == image.rgba) return &b;
  }
  // A buffer only this cache still holds belongs to a picture that is gone.
  std::erase_if(bitmaps, [](const Bitmap& b) {
    if (b.rgba.use_count() > 1) return false;
    DeleteObject(b.bitmap);
    return true;
  });
  const int w = image.width, h = image.height;
  if (image.rgba->size() < static_cast<std::size_t>(w) * h * 4) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  BITMAPINFO bi = platform::TopDown32(w, h);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  const std::uint8_t* s = image.rgba->data();
  auto* d = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i, s += 4, d += 4) {
    const unsigned a = image.opaque ? 255 : s[3];
    const auto pre = [a](unsigned c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
    d[0] = pre(s[2]), d[1] = pre(s[1]), d[2] = pre(s[0]), d[3] = static_cast<std::uint8_t>(a);
  }
  bitmaps.push_back({image.rgba, bitmap, bits});
  return &bitmaps.back();
}

void GdiCanvas::State::ClosePage() {
  if (!saved) return;
  for (HRGN r : clips) {
    if (r) DeleteObject(r);
  }
  clips.clear();
  RestoreDC(dc, saved);  // puts the context's own objects back, so ours can go
  saved = 0;
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
  pen = nullptr;
  brush = nullptr;
}

GdiCanvas::GdiCanvas(void* dc, TextEngine& text) : state_(std::make_unique<State>(static_cast<HDC>(dc), text)) {}

GdiCanvas::~GdiCanvas() {
  State& s = *state_;
  s.ClosePage();
  for (const auto& [key, font] : s.fonts) DeleteObject(font);
  for (const State::Bitmap& b : s.bitmaps) DeleteObject(b.bitmap);
  if (s.memory) DeleteDC(s.memory);
}

void GdiCanvas::SetTransform(double x, double y, double scale) {
  state_->x = x;
  state_->y = y;
  state_->scale = scale;
}

void GdiCanvas::BeginPage(const DisplayPage& page) {
  State& s = *state_;
  s.ClosePage();
  s.saved = SaveDC(s.dc);
  if (!s.saved) {
    SetError(std::string(texts::kCreatingPageImage) + ": " + LastSystemError());
    return;
  }
  s.pixel = s.scale > 0 ? 1 / s.scale : 1;
  // Logical units are 1/64 pt, device units what the context has.
  SetGraphicsMode(s.dc, GM_ADVANCED);
  SetMapMode(s.dc, MM_TEXT);
  SetWindowOrgEx(s.dc, 0, 0, nullptr);
  SetViewportOrgEx(s.dc, 0, 0, nullptr);
  const XFORM xf{static_cast<FLOAT>(s.scale / kUnits), 0, 0, static_cast<FLOAT>(s.scale / kUnits),
                 static_cast<FLOAT>(s.x), static_cast<FLOAT>(s.y)};
  if (!SetWorldTransform(s.dc, &xf)) {
    SetError(std::string(texts::kCreatingPageImage) + ": " + LastSystemError());
    return;
  }
  SetBkMode(s.dc, TRANSPARENT);
  SetTextAlign(s.dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  SetPolyFillMode(s.dc, WINDING);
  SetStretchBltMode(s.dc, COLORONCOLOR);
  // Nothing of the page is drawn beside it (the preview shows it on a background).
  BeginPath(s.dc);
  RectFigure(s.dc, {0, 0, page.width, page.height});
  EndPath(s.dc);
  SelectClipPath(s.dc, RGN_AND);
}

void GdiCanvas::EndPage(const DisplayPage&) { state_->ClosePage(); }

void GdiCanvas::DrawText(const TextRun& run) {
  State& s = *state_;
  SetTextColor(s.dc, Ref(run.color));
  std::vector<WORD> ids;
  std::vector<INT> dx;
  for (const GlyphSpan& span : run.spans) {
    HFONT font = s.Font(span.face, run.size);
    if (!font) {
      SetError(std::string(texts::kDrawingText) + ": " + LastSystemError());
      return;
    }
    SelectObject(s.dc, font);
    // One call per stretch of glyphs on one baseline; marks moved off it go alone.
    for (std::uint32_t i = span.begin; i < span.end;) {
      std::uint32_t end = i + 1;
      while (end < span.end && run.glyphs[end].dy == run.glyphs[i].dy) ++end;
      ids.clear();
      dx.clear();
      for (std::uint32_t k = i; k < end; ++k) {
        const Glyph& g = run.glyphs[k];
        ids.push_back(static_cast<WORD>(g.id));
        const double next = k + 1 < end ? run.glyphs[k + 1].x : g.x + g.advance;
        dx.push_back(U(run.x + next) - U(run.x + g.x));  // differences of rounded positions: no drift
      }
      const Glyph& first = run.glyphs[i];
      if (!ExtTextOutW(s.dc, U(run.x + first.x), U(run.baseline + first.dy), ETO_GLYPH_INDEX, nullptr,
                       reinterpret_cast<LPCWSTR>(ids.data()), static_cast<UINT>(ids.size()), dx.data())) {
        SetError(std::string(texts::kDrawingText) + ": " + LastSystemError());
        return;
      }
      i = end;
    }
  }
  if (run.underline || run.strikeOut) {
    const TextDecoration d = DecorationOf(run);
    const double t = std::max(d.thickness, s.pixel);
    if (!s.SelectBrush(run.color)) {
      SetError(std::string(texts::kDrawingText) + ": " + LastSystemError());
      return;
    }
    BeginPath(s.dc);
    if (run.underline) RectFigure(s.dc, {run.x, d.underlineY - t / 2, run.width, t});
    if (run.strikeOut) RectFigure(s.dc, {run.x, d.strikeY - t / 2, run.width, t});
    EndPath(s.dc);
    FillPath(s.dc);
  }
}

void GdiCanvas::DrawLine(const Line& line) {
  State& s = *state_;
  if (!s.SelectPen(line.stroke)) {
    SetError(std::string(texts::kDrawingLine) + ": " + LastSystemError());
    return;
  }
  BeginPath(s.dc);
  MoveToEx(s.dc, U(line.x1), U(line.y1), nullptr);
  LineTo(s.dc, U(line.x2), U(line.y2));
  EndPath(s.dc);
  s.StrokeDashed(line.stroke);
}

namespace {

// Fills, then strokes, the path just closed; false when a pen or brush could not be made.
template <class S>
bool FillAndStroke(S& s, bool filled, const Rgb& fill, bool stroked, const Stroke& stroke) {
  if (filled && !s.SelectBrush(fill)) return false;
  if (stroked && !s.SelectPen(stroke)) return false;
  if (!stroked) {
    filled ? static_cast<void>(FillPath(s.dc)) : static_cast<void>(AbortPath(s.dc));
    return true;
  }
  if (filled && !DashPatternOf(stroke).count) {
    StrokeAndFillPath(s.dc);
    return true;
  }
  if (filled) {
    // Filling takes the path: it is kept to be stroked after.
    const int n = GetPath(s.dc, nullptr, nullptr, 0);
    std::vector<POINT> points(static_cast<std::size_t>(std::max(n, 0)));
    std::vector<BYTE> types(points.size());
    if (n > 0) GetPath(s.dc, points.data(), types.data(), n);
    FillPath(s.dc);
    BeginPath(s.dc);
    if (n > 0) PolyDraw(s.dc, points.data(), types.data(), n);
    EndPath(s.dc);
  }
  s.StrokeDashed(stroke);
  return true;
}

}  // namespace

void GdiCanvas::DrawBox(const Box& box) {
  State& s = *state_;
  const Rect& r = box.rect;
  if (box.ellipse && (r.w <= 0 || r.h <= 0)) return;
  BeginPath(s.dc);
  box.ellipse ? EllipseFigure(s.dc, r) : RectFigure(s.dc, r);
  EndPath(s.dc);
  if (!FillAndStroke(s, box.filled, box.fill, box.stroked, box.stroke))
    SetError(std::string(texts::kDrawingShape) + ": " + LastSystemError());
}

void GdiCanvas::DrawBars(const Bars& bars) {
  State& s = *state_;
  if (bars.rects.empty()) return;
  if (!s.SelectBrush(bars.color)) {
    SetError(std::string(texts::kDrawingBarcode) + ": " + LastSystemError());
    return;
  }
  BeginPath(s.dc);
  for (const Rect& r : bars.rects) RectFigure(s.dc, r);
  EndPath(s.dc);
  FillPath(s.dc);
}

void GdiCanvas::DrawPath(const Path& path) {
  State& s = *state_;
  BeginPath(s.dc);
  std::size_t p = 0;
  bool current = false;  // a figure is open: a line or curve without a move starts where it does
  Point start{};
  const auto begin = [&](const Point& at) {
    if (!current) MoveToEx(s.dc, U(at.x), U(at.y), nullptr), start = at;
    current = true;
  };
  for (const Path::Verb verb : path.verbs) {
    switch (verb) {
      case Path::Verb::Move:
        MoveToEx(s.dc, U(path.points[p].x), U(path.points[p].y), nullptr);
        start = path.points[p], current = true, p += 1;
        break;
      case Path::Verb::Line:
        begin(path.points[p]);
        LineTo(s.dc, U(path.points[p].x), U(path.points[p].y));
        p += 1;
        break;
      case Path::Verb::Curve: {
        begin(path.points[p]);
        const POINT c[3] = {{U(path.points[p].x), U(path.points[p].y)},
                            {U(path.points[p + 1].x), U(path.points[p + 1].y)},
                            {U(path.points[p + 2].x), U(path.points[p + 2].y)}};
        PolyBezierTo(s.dc, c, 3);
        p += 3;
        break;
      }
      case Path::Verb::Close:
        if (current) {
          CloseFigure(s.dc);
          MoveToEx(s.dc, U(start.x), U(start.y), nullptr);  // the next figure starts where this one did
        }
        break;
    }
  }
  EndPath(s.dc);
  SetPolyFillMode(s.dc, path.evenOdd ? ALTERNATE : WINDING);
  const bool ok = FillAndStroke(s, path.filled, path.fill, path.stroked, path.stroke);
  SetPolyFillMode(s.dc, WINDING);
  if (!ok) SetError(std::string(texts::kDrawingPath) + ": " + LastSystemError());
}

void GdiCanvas::DrawImage(const Image& image) {
  State& s = *state_;
  const Rect& r = image.rect;
  if (!image.rgba || image.width <= 0 || image.height <= 0 || r.w <= 0 || r.h <= 0) return;
  const State::Bitmap* bitmap = s.BitmapFor(image);
  if (!bitmap) {
    SetError(std::string(texts::kDrawingPicture) + ": " + LastSystemError());
    return;
  }
  int x = U(r.x), y = U(r.y), w = U(r.x + r.w) - x, h = U(r.y + r.h) - y;
  // Only the columns and rows that show: a picture many pages wide at its
  // own size, cut at its field, would otherwise reach coordinates GDI does
  // not draw to.
  int sx = 0, sy = 0, sw = image.width, sh = image.height;
  RECT clip{};
  if (w > 0 && h > 0 && GetClipBox(s.dc, &clip) > NULLREGION) {
    const double kx = static_cast<double>(w) / image.width, ky = static_cast<double>(h) / image.height;
    const auto first = [](double v, int most) { return static_cast<int>(std::clamp(std::floor(v), 0.0, double(most))); };
    const auto last = [](double v, int most) { return static_cast<int>(std::clamp(std::ceil(v), 0.0, double(most))); };
    const int c0 = first((clip.left - x) / kx, image.width), c1 = last((clip.right - x) / kx, image.width);
    const int r0 = first((clip.top - y) / ky, image.height), r1 = last((clip.bottom - y) / ky, image.height);
    if (c1 <= c0 || r1 <= r0) return;  // none of it shows
    sx = c0, sy = r0, sw = c1 - c0, sh = r1 - r0;
    const int x0 = x + static_cast<int>(std::lround(c0 * kx)), y0 = y + static_cast<int>(std::lround(r0 * ky));
    w = x + static_cast<int>(std::lround(c1 * kx)) - x0, h = y + static_cast<int>(std::lround(r1 * ky)) - y0;
    x = x0, y = y0;
    if (w <= 0 || h <= 0) return;  // less than a logical unit
  }
  // Pixels stay square, as bitmaps stretched on the hosts' screens and
  // printers do; only a reduction is smoothed.
  const bool reduced = r.w / s.pixel < image.width || r.h / s.pixel < image.height;
  SetStretchBltMode(s.dc, reduced ? HALFTONE : COLORONCOLOR);
  if (reduced) SetBrushOrgEx(s.dc, 0, 0, nullptr);
  bool drawn = false;
  if (!image.opaque) {
    if (!s.memory) s.memory = CreateCompatibleDC(nullptr);
    if (s.memory) {
      HGDIOBJ old = SelectObject(s.memory, bitmap->bitmap);
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      drawn = GdiAlphaBlend(s.dc, x, y, w, h, s.memory, sx, sy, sw, sh, blend);
      SelectObject(s.memory, old);
    }
  }
  if (!drawn) {
    // Opaque pictures, and devices that cannot blend (printers): the
    // premultiplied pixels are the picture over black, so a transparent
    // one is first laid over white here. The rows that show go as a DIB of
    // their own: systems differ on where a top-down DIB's source rows count from.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = image.width;
    bi.bmiHeader.biHeight = -sh;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    const auto* rows = static_cast<const std::uint8_t*>(bitmap->bits) + static_cast<std::size_t>(sy) * rowBytes;
    const void* bits = rows;
    std::vector<std::uint8_t> overWhite;
    if (!image.opaque) {
      overWhite.assign(rows, rows + static_cast<std::size_t>(sh) * rowBytes);
      for (std::size_t i = 0; i < overWhite.size(); i += 4) {
        const unsigned rest = 255u - overWhite[i + 3];
        for (int c = 0; c < 3; ++c) overWhite[i + c] = static_cast<std::uint8_t>(overWhite[i + c] + rest);
      }
      bits = overWhite.data();
    }
    drawn = StretchDIBits(s.dc, x, y, w, h, sx, 0, sw, sh, bits, &bi, DIB_RGB_COLORS, SRCCOPY) != 0;
  }
  SetStretchBltMode(s.dc, COLORONCOLOR);
  if (!drawn) SetError(std::string(texts::kDrawingPicture) + ": " + LastSystemError());
}

void GdiCanvas::PushClip(const Rect& rect) {
  State& s = *state_;
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  if (saved && GetClipRgn(s.dc, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;  // there was no clip: going back removes it
  }
  s.clips.push_back(saved);
  bool clipped = false;
  if (rect.w > 0 && rect.h > 0) {
    BeginPath(s.dc);
    RectFigure(s.dc, rect);
    EndPath(s.dc);
    clipped = SelectClipPath(s.dc, RGN_AND);
  }
  if (!clipped) {
    // An empty rectangle shows nothing.
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    ExtSelectClipRgn(s.dc, none, RGN_AND);
    if (none) DeleteObject(none);
  }
}

void GdiCanvas::PopClip() {
  State& s = *state_;
  if (s.clips.empty()) return;
  HRGN saved = s.clips.back();
  s.clips.pop_back();
  SelectClipRgn(s.dc, saved);
  if (saved) DeleteObject(saved);
}

}  // namespace virelo::render
