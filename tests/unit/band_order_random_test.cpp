// The band list is kept by quick moves where the outcome is known and by the
// whole set of rules elsewhere. This test holds it against the rules as they
// were first written, applied after every change exactly as the bands asked
// for it, over random sequences of the changes a definition (or the engine's
// own interface) can make.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/report.h"

namespace virelo {
namespace {

using namespace virelo::engine;

// The rules, one full pass, written the plain way: every look-up a scan.
class Rules {
 public:
  Rules(const std::vector<TQRCustomBand*>& old, const TQuickRep& report)
      : old_(old), report_(report), present_(old.begin(), old.end()) {}

  std::vector<TQRCustomBand*> Run() {
    PlaceAll(TQRBandType::rbPageHeader);
    PlaceAll(TQRBandType::rbTitle);
    PlaceAll(TQRBandType::rbColumnHeader);
    for (TQRSubDetail* sd : SubDetails()) {
      if (sd->PrintBefore() && !sd->MasterSubDetail()) PlaceSubDetail(sd);
    }
    Place(First(TQRBandType::rbDetail));
    for (TQRSubDetail* sd : SubDetails()) {
      if (!sd->MasterSubDetail()) PlaceSubDetail(sd);
    }
    Place(First(TQRBandType::rbSummary));
    PlaceAll(TQRBandType::rbPageFooter);
    for (TQRCustomBand* band : old_) Place(band);
    return result_;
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

// A report and the order the rules give it, changed side by side.
class Model {
 public:
  explicit Model(unsigned seed) : random_(seed) {}

  void Arrange() { expected_ = Rules(expected_, report_).Run(); }

  TQRCustomBand* Create() {
    static constexpr TQRBandType kPlain[] = {
        TQRBandType::rbTitle,       TQRBandType::rbPageHeader, TQRBandType::rbPageFooter,
        TQRBandType::rbColumnHeader, TQRBandType::rbDetail,    TQRBandType::rbSummary,
        TQRBandType::rbGroupHeader, TQRBandType::rbGroupFooter};
    const int kind = Pick(10);
    TQRCustomBand* band;
    if (kind < 3) {
      band = report_.CreateOwned<TQRChildBand>();
    } else if (kind < 5) {
      band = report_.CreateOwned<TQRSubDetail>();
    } else {
      band = report_.CreateOwned<TQRBand>(kPlain[Pick(std::size(kPlain))]);
    }
    all_.push_back(band);
    band->SetName("B" + std::to_string(all_.size() % 7 == 0 ? 1 : all_.size()));  // some names repeat
    Join(band);
    return band;
  }

  void Join(TQRCustomBand* band) {
    if (band->ParentReport()) return;
    band->SetParent(&report_);
    expected_.push_back(band);
    Arrange();
  }

  void Leave(TQRCustomBand* band) {
    if (!band->ParentReport()) return;
    band->SetParent(nullptr);
    std::erase(expected_, band);
    Arrange();
  }

  // The clauses a band section may hold, aimed at the band just made or any other.
  void Link(TQRCustomBand* band) {
    TQRCustomBand* target = Pick(8) == 0 ? nullptr : all_[Pick(all_.size())];
    if (auto* child = dynamic_cast<TQRChildBand*>(band)) {
      if (child->ParentBand() == target) return;
      child->SetParentBand(target);
      if (child->ParentReport()) Arrange();
    } else if (auto* sd = dynamic_cast<TQRSubDetail*>(band)) {
      switch (Pick(4)) {
        case 0: Group(*sd, target, true); break;
        case 1: Group(*sd, target, false); break;
        case 2: {
          TComponent* master = Pick(4) == 0 ? static_cast<TComponent*>(&report_) : target;
          if (sd->Master() == master) return;
          sd->SetMaster(master);
          if (sd->ParentReport()) Arrange();
          break;
        }
        default: sd->SetPrintBefore(!sd->PrintBefore()); break;  // the order takes it in later
      }
    } else if (Pick(6) == 0) {
      const TQRBandType type = Pick(2) ? TQRBandType::rbTitle : TQRBandType::rbDetail;
      if (band->BandType() == type) return;
      band->SetBandType(type);
      if (band->ParentReport()) Arrange();
    }
  }

  void Group(TQRSubDetail& sd, TQRCustomBand* band, bool header) {
    if ((header ? sd.HeaderBand() : sd.FooterBand()) == band) return;
    const TQRBandType type = header ? TQRBandType::rbGroupHeader : TQRBandType::rbGroupFooter;
    const bool retyped = band && band->BandType() != type;
    header ? sd.SetHeaderBand(band) : sd.SetFooterBand(band);
    // The band's own type change asks for the order once, the link once more.
    if (retyped && band->ParentReport()) Arrange();
    if (sd.ParentReport()) Arrange();
  }

  void Step() {
    const int what = Pick(20);
    if (what < 8 || all_.empty()) {
      TQRCustomBand* band = Create();
      for (int clauses = Pick(3); clauses > 0; --clauses) Link(band);
    } else if (what < 17) {
      Link(all_[Pick(all_.size())]);
    } else if (what < 19) {
      Join(all_[Pick(all_.size())]);
    } else {
      Leave(all_[Pick(all_.size())]);
    }
  }

  void Check() const {
    ASSERT_EQ(report_.Bands(), expected_);
    for (TQRCustomBand* band : all_) {
      TQRChildBand* first = nullptr;
      for (TQRCustomBand* candidate : expected_) {
        auto* child = dynamic_cast<TQRChildBand*>(candidate);
        if (child && child->BandType() == TQRBandType::rbChild && child->ParentBand() == band) {
          first = child;
          break;
        }
      }
      ASSERT_EQ(report_.ChildBandOf(band), first);
      const auto named = std::find_if(expected_.begin(), expected_.end(),
                                      [&](const TQRCustomBand* b) { return b->Name() == band->Name(); });
      ASSERT_EQ(report_.BandNamed(band->Name()), named == expected_.end() ? nullptr : *named);
    }
  }

 private:
  std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  std::mt19937 random_;
  TQuickRep report_;
  std::vector<TQRCustomBand*> all_;
  std::vector<TQRCustomBand*> expected_;
};

TEST(BandOrderRandom, KeptOrderMatchesTheRulesAfterEveryChange) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Model model(seed);
    for (int step = 0; step < 80; ++step) {
      model.Step();
      model.Check();
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace virelo
