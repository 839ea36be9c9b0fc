// The layout order of a report's band list. Band numbers are positions in
// this list, so hosts rely on it exactly:
//   1. page headers   2. titles   3. column headers
//   4. the detail structure: the first title, sub-details printing before
//      the detail, the first detail, then each sub-detail attached to the
//      report with its header, its own sub-details and its footer, then the
//      first summary
//   5. page footers   6. everything not yet placed
// Each placed band brings its chain of child bands right behind it, and no
// band is placed twice. Within each step the old list's order holds.
#include <algorithm>
#include <unordered_set>

#include "engine/report.h"

namespace virelo::engine {
namespace {

class Arranger {
 public:
  Arranger(const std::vector<TQRCustomBand*>& old, const TQuickRep& report)
      : old_(old), report_(report), present_(old.begin(), old.end()) {}

  std::vector<TQRCustomBand*> Run() {
    PlaceAll(TQRBandType::rbPageHeader);
    PlaceAll(TQRBandType::rbTitle);
    PlaceAll(TQRBandType::rbColumnHeader);
    // Detail structure (the first title is already in place).
    for (TQRSubDetail* sd : SubDetails()) {
      if (sd->PrintBefore && !sd->MasterSubDetail()) PlaceSubDetail(sd);
    }
    Place(First(TQRBandType::rbDetail));
    for (TQRSubDetail* sd : SubDetails()) {
      if (!sd->MasterSubDetail()) PlaceSubDetail(sd);
    }
    Place(First(TQRBandType::rbSummary));
    PlaceAll(TQRBandType::rbPageFooter);
    for (TQRCustomBand* band : old_) Place(band);
    return std::move(result_);
  }

 private:
  void PlaceAll(TQRBandType type) {
    for (TQRCustomBand* band : old_) {
      if (band->BandType() == type) Place(band);
    }
  }

  TQRCustomBand* First(TQRBandType type) const {
    for (TQRCustomBand* band : old_) {
      if (band->BandType() == type) return band;
    }
    return nullptr;
  }

  // The first child band of the old list whose parent band is this one.
  TQRCustomBand* ChildOf(const TQRCustomBand* band) const {
    for (TQRCustomBand* candidate : old_) {
      if (candidate->BandType() != TQRBandType::rbChild) continue;
      auto* child = dynamic_cast<TQRChildBand*>(candidate);
      if (child && child->ParentBand() == band) return child;
    }
    return nullptr;
  }

  void Place(TQRCustomBand* band) {
    while (band && present_.count(band) && !placed_.count(band)) {
      result_.push_back(band);
      placed_.insert(band);
      band = ChildOf(band);
    }
  }

  // Sub-detail bands of the band list, in the order the report owns them.
  std::vector<TQRSubDetail*> SubDetails() const {
    std::vector<TQRSubDetail*> list;
    for (std::size_t i = 0; i < report_.ComponentCount(); ++i) {
      auto* sd = dynamic_cast<TQRSubDetail*>(report_.Component(i));
      if (sd && present_.count(sd)) list.push_back(sd);
    }
    return list;
  }

  void PlaceSubDetail(TQRSubDetail* sd) {
    if (placed_.count(sd)) return;
    Place(sd->HeaderBand());
    Place(sd);
    for (TQRSubDetail* nested : SubDetails()) {
      if (nested->MasterSubDetail() == sd) PlaceSubDetail(nested);
    }
    Place(sd->FooterBand());
  }

  const std::vector<TQRCustomBand*>& old_;
  const TQuickRep& report_;
  std::unordered_set<const TQRCustomBand*> present_;
  std::unordered_set<const TQRCustomBand*> placed_;
  std::vector<TQRCustomBand*> result_;
};

}  // namespace

void TQuickRep::ArrangeBands() {
  bands_ = Arranger(bands_, *this).Run();
}

}  // namespace virelo::engine
