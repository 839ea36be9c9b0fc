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

TQuickRep::TQuickRep() = default;

TQuickRep::~TQuickRep() {
  // The bands go with the components this report owns; none of them may
  // reach back into a report that is being taken apart.
  bands_.clear();
}

void TQuickRep::AddBand(TQRCustomBand* band) {
  bands_.push_back(band);
  ArrangeBands();
}

TQRChildBand* TQuickRep::ChildBandOf(const TQRCustomBand* band) const {
  for (TQRCustomBand* candidate : bands_) {
    // Asked for every band laid out: the type test spares the cast for the others.
    if (candidate->BandType() != TQRBandType::rbChild) continue;
    auto* child = dynamic_cast<TQRChildBand*>(candidate);
    if (child && child->ParentBand() == band) return child;
  }
  return nullptr;
}

void TQuickRep::RemoveBand(TQRCustomBand* band) {
  std::erase(bands_, band);
  ArrangeBands();
}

}  // namespace virelo::engine
