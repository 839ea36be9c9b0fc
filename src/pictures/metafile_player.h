// The device context both metafile formats draw through: mapping modes,
// window and viewport, world transform, saved states, the object table and
// the current pen, brush and font. The format readers decode records into
// these calls; the player turns them into picture records in points.
#pragma once

#include <uemf.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pictures/pictures.h"

namespace virelo::pictures {

// x' = a x + c y + e, y' = b x + d y + f
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  PicturePoint operator()(PicturePoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This transform, then next.
  Affine Then(const Affine& next) const;
};

struct LogPen {
  PicturePen::Style style = PicturePen::Style::Solid;
  double width = 0;  // logical units; 0 is one device pixel
  PictureColor color;
};

struct LogBrush {
  bool none = false;
  PictureColor color;
};

struct LogFont {
  std::string family;
  double height = 0;  // logical units; negative: the em, positive: the cell
  bool bold = false, italic = false, underline = false, strikeOut = false;
};

// Palettes and regions, which draw nothing here, still take their slot.
using GdiObject = std::variant<std::monostate, LogPen, LogBrush, LogFont>;

// The colours and pen styles both formats share.
inline PictureColor ColorOf(const U_COLORREF& c) { return {c.Red, c.Green, c.Blue}; }
PicturePen::Style PenStyleOf(std::uint32_t style);

enum class ArcKind { Arc, ArcTo, Chord, Pie };
enum class StockObject {
  WhiteBrush, LtGrayBrush, GrayBrush, DkGrayBrush, BlackBrush, NullBrush, WhitePen, BlackPen, NullPen,
  Font,  // any stock font
  Other,
};

class MetafilePlayer {
 public:
  // The device the metafile was recorded for: its pixels per millimetre
  // (for the metric mapping modes) and where its pixels land in the picture.
  // What its records may take in memory, at most (BadPicture beyond).
  MetafilePlayer(double pixelsPerMmX, double pixelsPerMmY, const Affine& deviceToPicture,
                 std::uint64_t budget = kMaxDrawingBytes);

  static constexpr std::uint64_t kMaxDrawingBytes = std::uint64_t{512} << 20;
  static constexpr std::size_t kMostSaved = 4096;  // deeper saves are ignored

  //----- coordinate spaces
  void SetMapMode(int mode);
  void SetWindowOrg(double x, double y) { dc_.windowOrg = {x, y}; }
  void SetWindowExt(double x, double y);
  void SetViewportOrg(double x, double y) { dc_.viewportOrg = {x, y}; }
  void SetViewportExt(double x, double y);
  void OffsetWindowOrg(double x, double y) { dc_.windowOrg.x += x, dc_.windowOrg.y += y; }
  void OffsetViewportOrg(double x, double y) { dc_.viewportOrg.x += x, dc_.viewportOrg.y += y; }
  void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
  void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
  // A transform with a number that is not finite is ignored, as GDI refuses one it cannot use.
  void SetWorldTransform(const Affine& world);
  // mode: 1 identity, 2 the given transform first, 3 the current one first.
  void ModifyWorldTransform(const Affine& world, int mode);
  void SaveDC();
  void RestoreDC(int which);  // negative: relative to the latest save

  //----- objects
  static constexpr std::size_t kSlots = 0x10000;  // what a 16-bit index reaches
  // The lowest free slot, where WMF puts a new object; kSlots when all are taken.
  std::size_t FreeSlot() const;
  // Puts the object in the lowest free slot. A full table throws BadPicture
  // rather than overwrite an object still in use.
  void AddObject(GdiObject object);
  void PutObject(std::size_t slot, GdiObject object);  // beyond the table: ignored
  void DeleteObject(std::size_t slot);
  void SelectObject(std::size_t slot);
  void SelectStock(StockObject object);

  //----- attributes
  void SetTextColor(PictureColor c) { dc_.textColor = c; }
  void SetBkColor(PictureColor c) { dc_.bkColor = c; }
  void SetBkMode(std::uint32_t mode) { dc_.bkOpaque = mode != 1; }  // 1 transparent, 2 opaque
  void SetTextAlign(std::uint32_t align) { dc_.textAlign = align; }
  void SetPolyFillMode(std::uint32_t mode) { dc_.evenOdd = mode != 2; }  // 1 alternate, 2 winding

  //----- drawing, in logical units
  void MoveTo(PicturePoint p);
  void LineTo(PicturePoint p);
  // to: continue from the current position, which moves to the last point.
  void Polyline(const std::vector<PicturePoint>& points, bool to);
  void PolyBezier(const std::vector<PicturePoint>& points, bool to);
  void PolyPolygon(const std::vector<std::vector<PicturePoint>>& polygons);
  void PolyPolyline(const std::vector<std::vector<PicturePoint>>& lines);
  void Rectangle(double l, double t, double r, double b);
  void RoundRect(double l, double t, double r, double b, double w, double h);
  void Ellipse(double l, double t, double r, double b);
  void Arc(ArcKind kind, double l, double t, double r, double b, PicturePoint start, PicturePoint end);
  void FillRect(double l, double t, double r, double b, std::optional<PictureColor> color);  // nullopt: the brush
  void Text(PicturePoint at, std::string utf8, const double* opaque /* l, t, r, b, or nullptr */);
  void Bitmap(double x, double y, double w, double h, PictureBitmap bitmap);
  void IntersectClip(double l, double t, double r, double b);
  void ResetClip() { dc_.clipped = false; }

  //----- paths
  void BeginPath();
  void EndPath() { inPath_ = false; }
  void AbortPath();
  void CloseFigure();
  void FillPath() { DrawPath(true, false); }
  void StrokePath() { DrawPath(false, true); }
  void StrokeAndFillPath() { DrawPath(true, true); }

  std::vector<PictureRecord> Finish() { return std::move(records_); }

 private:
  struct Figure {  // picture space
    std::vector<PicturePath::Verb> verbs;
    std::vector<PicturePoint> points;
    void Move(PicturePoint p) { verbs.push_back(PicturePath::Verb::Move), points.push_back(p); }
    void Line(PicturePoint p) { verbs.push_back(PicturePath::Verb::Line), points.push_back(p); }
    void Curve(PicturePoint a, PicturePoint b, PicturePoint c);
    void Close() { verbs.push_back(PicturePath::Verb::Close); }
    bool Empty() const { return verbs.empty(); }
  };
  struct Dc {
    int mapMode = 1;
    PicturePoint windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    Affine world;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    PictureColor textColor{0, 0, 0}, bkColor{255, 255, 255};
    std::uint32_t textAlign = 0;
    bool bkOpaque = true;
    bool evenOdd = true;
    PicturePoint position{0, 0};
    bool clipped = false;
    PictureRect clip;
  };

  Affine ToPicture() const;  // logical units to points
  PicturePoint P(PicturePoint logical) const { return ToPicture()(logical); }
  PicturePoint P(double x, double y) const { return P(PicturePoint{x, y}); }
  // The figure for a shape: the open path inside a bracket, else a new one.
  Figure& Target();
  void Shape(bool closed);  // draws the shape Target() now holds, unless in a path
  void Figures(const std::vector<std::vector<PicturePoint>>& figures, bool closed);
  void Emit(Figure&& figure, bool fill, bool stroke, const PictureBrush* brush = nullptr);
  void DrawPath(bool fill, bool stroke);
  void AddArc(Figure& f, double cx, double cy, double rx, double ry, double from, double to, bool connect);
  // Drops a shape that lands at no finite place (scales that overflow).
  void Push(PictureRecord::Shape shape);

  double pixelsPerMmX_, pixelsPerMmY_;
  Affine deviceToPicture_;
  std::uint64_t budget_, spent_ = 0;  // bytes of records_
  Dc dc_;
  std::vector<Dc> saved_;
  std::vector<GdiObject> objects_;
  // Slots hold monostate both when free and for objects we do not draw, so
  // use is kept apart: a bit a slot, and a bit a word of them that is full,
  // so the lowest free slot is found in a few steps however full the table.
  std::array<std::uint64_t, kSlots / 64> used_{};
  std::array<std::uint64_t, kSlots / 64 / 64> fullWords_{};
  void MarkUsed(std::size_t slot, bool used);
  bool inPath_ = false;
  bool figureOpen_ = false;  // the path's last figure ends at the current position
  Figure path_, shape_;
  std::vector<PictureRecord> records_;
};

}  // namespace virelo::pictures
