// What every band and field shares: a size in the report's unit.
#pragma once

#include "engine/component.h"
#include "engine/units.h"

namespace virelo::engine {

class TQuickRep;
class TQRPrintable;

// Left, top, width and height, read and written in the owning report's unit.
class TQRSize {
 public:
  explicit TQRSize(const TQRPrintable& control) : control_(control) {}

  double Left() const { return FromPoints(leftPt, Unit(), Axis::Horizontal); }
  double Top() const { return FromPoints(topPt, Unit(), Axis::Vertical); }
  double Width() const { return FromPoints(widthPt, Unit(), Axis::Horizontal); }
  double Height() const { return FromPoints(heightPt, Unit(), Axis::Vertical); }
  void SetLeft(double v) { leftPt = ToPoints(v, Unit(), Axis::Horizontal); }
  void SetTop(double v) { topPt = ToPoints(v, Unit(), Axis::Vertical); }
  void SetWidth(double v) { widthPt = ToPoints(v, Unit(), Axis::Horizontal); }
  void SetHeight(double v) { heightPt = ToPoints(v, Unit(), Axis::Vertical); }

  double leftPt = 0, topPt = 0, widthPt = 0, heightPt = 0;

 private:
  TQRUnit Unit() const;
  const TQRPrintable& control_;
};

class TQRPrintable : public TControl {
 public:
  TQRPrintable() = default;
  // The report that owns this band or field, if any.
  TQuickRep* Report() const;
  TQRSize& Size() { return size_; }
  const TQRSize& Size() const { return size_; }

 private:
  TQRSize size_{*this};
};

}  // namespace virelo::engine
