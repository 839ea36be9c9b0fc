#include "engine/bands.h"

#include "engine/report.h"

namespace virelo::engine {

TQRUnit TQRSize::Unit() const {
  const TQuickRep* report = control_.Report();
  return report ? report->Units() : TQRUnit::MM;
}

TQuickRep* TQRPrintable::Report() const { return dynamic_cast<TQuickRep*>(Owner()); }

std::string_view BandTypeName(TQRBandType type) {
  switch (type) {
    case TQRBandType::rbTitle: return "title";
    case TQRBandType::rbPageHeader: return "page header";
    case TQRBandType::rbDetail: return "detail";
    case TQRBandType::rbPageFooter: return "page footer";
    case TQRBandType::rbSummary: return "summary";
    case TQRBandType::rbGroupHeader: return "group header";
    case TQRBandType::rbGroupFooter: return "group footer";
    case TQRBandType::rbSubDetail: return "sub-detail";
    case TQRBandType::rbColumnHeader: return "column header";
    case TQRBandType::rbChild: return "child";
  }
  return "?";
}

TQRCustomBand::TQRCustomBand(TQRBandType type) : bandType_(type) {
  Size().heightPt = 10.0 * kPointsPerMm;
}

TQRCustomBand::~TQRCustomBand() {
  if (TQuickRep* report = ParentReport()) report->RemoveBand(this);
}

TQuickRep* TQRCustomBand::ParentReport() const { return dynamic_cast<TQuickRep*>(Parent()); }

void TQRCustomBand::SetParent(TControl* parent) {
  if (parent == Parent()) return;
  if (TQuickRep* old = ParentReport()) old->RemoveBand(this);
  TQRPrintable::SetParent(parent);
  if (TQuickRep* report = ParentReport()) report->AddBand(this);
}

void TQRCustomBand::SetBandType(TQRBandType type) {
  if (type == bandType_) return;
  bandType_ = type;
  BandsChanged();
}

void TQRCustomBand::BandsChanged() {
  if (TQuickRep* report = ParentReport()) report->ArrangeBands();
}

void TQRChildBand::SetParentBand(TQRCustomBand* band) {
  if (band == parentBand_) return;
  parentBand_ = band;
  BandsChanged();
}

void TQRSubDetail::SetMaster(TComponent* master) {
  if (master == master_) return;
  master_ = master;
  BandsChanged();
}

void TQRSubDetail::SetHeaderBand(TQRCustomBand* band) {
  if (band == headerBand_) return;
  headerBand_ = band;
  if (band) band->SetBandType(TQRBandType::rbGroupHeader);
  BandsChanged();
}

void TQRSubDetail::SetFooterBand(TQRCustomBand* band) {
  if (band == footerBand_) return;
  footerBand_ = band;
  if (band) band->SetBandType(TQRBandType::rbGroupFooter);
  BandsChanged();
}

TQRSubDetail* TQRSubDetail::MasterSubDetail() const {
  auto* master = dynamic_cast<TQRSubDetail*>(master_);
  return master == this ? nullptr : master;
}

}  // namespace virelo::engine
