#include "engine/report.h"

#include <algorithm>

namespace virelo::engine {

TQRPage::TQRPage(const TQRUnit& units) : units_(units) {}

void TQRPage::SetPaperSize(TQRPaperSize size) {
  paperSize_ = size;
  if (const auto dims = PaperDimensionsOf(size)) {
    widthPt_ = dims->widthMm * kPointsPerMm;
    lengthPt_ = dims->lengthMm * kPointsPerMm;
  }
}

void TQRPage::SetWidth(double value) {
  if (paperSize_ == TQRPaperSize::Custom) widthPt_ = ToPoints(value, units_, Axis::Horizontal);
}

void TQRPage::SetLength(double value) {
  if (paperSize_ == TQRPaperSize::Custom) lengthPt_ = ToPoints(value, units_, Axis::Vertical);
}

void TQRPage::SetColumns(int columns) {
  if (columns >= 1) columns_ = columns;
}

TQuickRep::TQuickRep() {
  for (auto& mark : marks_) mark = order_.insert(order_.end(), OrderEntry{nullptr});
  Relabel();
}

TQuickRep::~TQuickRep() {
  // The bands go with the components this report owns; none of them may
  // reach back into a report that is being taken apart.
  bands_.clear();
  where_.clear();
  bandNames_.clear();
  listedChildren_.clear();
}

}  // namespace virelo::engine
