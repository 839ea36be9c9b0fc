/*
 * Keeps a report informed as its bands change parent, name, type or links to one another. Changes
 * of name, type, parent band or master are stored first and then reported along with the old
 * value. Links are counted on the band they point to, so replacing one lowers the old band's count
 * and raises the new one's. A band outside a report still keeps its values and counts.
 */
#include "engine/bands.h"

#include "engine/report.h"
#include "engine/type_words.h"

namespace virelo::engine {

TQRUnit TQRSize::Unit() const {
  const TQuickRep* report = control_.Report();
  return report ? report->Units() : TQRUnit::MM;
}

TQuickRep* TQRPrintable::Report() const { return dynamic_cast<TQuickRep*>(Owner()); }

std::string_view BandTypeName(TQRBandType type) {
  const auto* row = RowOf(kBandTypeWords, type);
  return row ? row->name : "?";
}

TQRCustomBand::TQRCustomBand(TQRBandType type) : bandType_(type) {
  Size().heightPt = 10.0 * kPointsPerMm;
}

// The base destructor has not run yet, so the parent link still leads to the report that must drop
// the band.
TQRCustomBand::~TQRCustomBand() {
  if (TQuickRep* report = ParentReport()) report->RemoveBand(this);
}

TQuickRep* TQRCustomBand::ParentReport() const { return dynamic_cast<TQuickRep*>(Parent()); }

void TQRCustomBand::SetParent(TControl* parent) {
  if (parent == Parent()) return;
  // The old report lets go while the parent link still names it; the new one takes the band only
  // once the base has moved it.
  if (TQuickRep* old = ParentReport()) old->RemoveBand(this);
  TQRPrintable::SetParent(parent);
  if (TQuickRep* report = ParentReport()) report->AddBand(this);
}

void TQRCustomBand::SetName(const std::string& name) {
  const std::string old = Name();
  TQRPrintable::SetName(name);
  if (TQuickRep* report = ParentReport(); report && old != name) report->BandRenamed(*this, old);
}

void TQRCustomBand::SetBandType(TQRBandType type) {
  if (type == bandType_) return;
  const TQRBandType old = bandType_;
  bandType_ = type;
  if (TQuickRep* report = ParentReport()) report->TypeChanged(*this, old);
}

void TQRCustomBand::BandsChanged() {
  if (TQuickRep* report = ParentReport()) report->ArrangeBands();
}

void TQRChildBand::SetParentBand(TQRCustomBand* band) {
  if (band == parentBand_) return;
  const TQRCustomBand* old = parentBand_;
  if (parentBand_) --parentBand_->childLinks_;
  parentBand_ = band;
  if (band) ++band->childLinks_;
  if (TQuickRep* report = ParentReport()) report->ParentBandChanged(*this, old);
}

void TQRSubDetail::SetMaster(TComponent* master) {
  if (master == master_) return;
  const TQRSubDetail* old = MasterSubDetail();
  if (auto* band = dynamic_cast<TQRCustomBand*>(master_)) --band->subDetailLinks_;
  master_ = master;
  masterSubDetail_ = dynamic_cast<TQRSubDetail*>(master);
  if (masterSubDetail_ == this) masterSubDetail_ = nullptr;
  if (auto* band = dynamic_cast<TQRCustomBand*>(master_)) ++band->subDetailLinks_;
  if (TQuickRep* report = ParentReport()) report->MasterChanged(*this, old);
}

void TQRSubDetail::SetPrintBefore(bool before) {
  if (before == printBefore_) return;
  printBefore_ = before;
  // Not a change the order follows at once; the next one takes it in.
  if (TQuickRep* report = ParentReport()) report->Unsettle();
}

void TQRSubDetail::SetGroupBand(TQRCustomBand*& slot, TQRCustomBand* band, bool header) {
  if (band == slot) return;
  TQuickRep* report = ParentReport();
  // The report gets the first try while the slot still holds the old band. If it accepts, only the
  // slot and the counts are updated here, without SetBandType or BandsChanged.
  if (report && report->TryGroupBand(*this, slot, band, header)) {
    if (slot) --slot->groupLinks_;
    slot = band;
    if (band) ++band->groupLinks_;
    return;
  }
  if (slot) --slot->groupLinks_;
  slot = band;
  if (band) {
    ++band->groupLinks_;
    band->SetBandType(header ? TQRBandType::rbGroupHeader : TQRBandType::rbGroupFooter);
  }
  // Needed even after SetBandType, which returns early when the band already has the type and is
  // not called for a null band.
  BandsChanged();
}

void TQRSubDetail::SetHeaderBand(TQRCustomBand* band) { SetGroupBand(headerBand_, band, true); }

void TQRSubDetail::SetFooterBand(TQRCustomBand* band) { SetGroupBand(footerBand_, band, false); }

}  // namespace virelo::engine
