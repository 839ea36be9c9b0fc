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

  template <class T, class... Args>
  T* Make(Args... args) {
    T* band = report_.CreateOwned<T>(args...);
    all_.push_back(band);
    band->SetName("M" + std::to_string(all_.size()));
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
      Parent(*child, target);
    } else if (auto* sd = dynamic_cast<TQRSubDetail*>(band)) {
      switch (Pick(4)) {
        case 0: Group(*sd, target, true); break;
        case 1: Group(*sd, target, false); break;
        case 2: Master(*sd, Pick(4) == 0 ? static_cast<TComponent*>(&report_) : target); break;
        default: sd->SetPrintBefore(!sd->PrintBefore()); break;  // the order takes it in later
      }
    } else if (Pick(6) == 0) {
      const TQRBandType type = Pick(2) ? TQRBandType::rbTitle : TQRBandType::rbDetail;
      if (band->BandType() == type) return;
      band->SetBandType(type);
      if (band->ParentReport()) Arrange();
    }
  }

  // A clause as definitions write them, each a second time as often as not:
  // aimed at a band nothing links to, a master also at a sub-detail (nesting,
  // moving to another master) or at a plain band or the report (back to the top).
  void DefinitionClause(TQRCustomBand* band) {
    if (auto* child = dynamic_cast<TQRChildBand*>(band)) {
      Parent(*child, Pick(3) == 0 ? ParentOfAChild() : Target(false));
    } else if (auto* sd = dynamic_cast<TQRSubDetail*>(band)) {
      switch (Pick(3)) {
        case 0: Group(*sd, GroupTarget(true), true); break;
        case 1: Group(*sd, GroupTarget(false), false); break;
        default: Master(*sd, Pick(5) == 0 ? static_cast<TComponent*>(&report_) : Target(true)); break;
      }
    }
  }

  TQRCustomBand* Target(bool subDetail) {
    if (Pick(8) == 0) return nullptr;  // a name not found
    std::vector<TQRCustomBand*> list;
    for (TQRCustomBand* band : all_) {
      if (subDetail && Pick(3) != 0 ? dynamic_cast<TQRSubDetail*>(band) != nullptr : !Linked(band)) list.push_back(band);
    }
    return list.empty() ? all_[Pick(all_.size())] : list[Pick(list.size())];
  }

  // A header or footer: often one some sub-detail already holds as the same
  // (many sub-details sharing one), a child band or a band with child bands,
  // else as Target.
  TQRCustomBand* GroupTarget(bool header) {
    const std::size_t kind = Pick(6);
    std::vector<TQRCustomBand*> list;
    for (TQRCustomBand* band : all_) {
      if (const auto* sd = dynamic_cast<const TQRSubDetail*>(band); sd && kind < 2) {
        if (TQRCustomBand* held = header ? sd->HeaderBand() : sd->FooterBand()) list.push_back(held);
      } else if (dynamic_cast<const TQRChildBand*>(band) && kind == 2) {
        list.push_back(band);
      }
    }
    if (kind == 3) return ParentOfAChild();
    return list.empty() ? Target(false) : list[Pick(list.size())];
  }

  // A band that some child band already names as master, often one whose
  // chain has taken that child; any band when there is none.
  TQRCustomBand* ParentOfAChild() {
    std::vector<TQRCustomBand*> list;
    for (TQRCustomBand* band : all_) {
      const auto* child = dynamic_cast<const TQRChildBand*>(band);
      if (child && child->ParentBand()) list.push_back(child->ParentBand());
    }
    return list.empty() ? all_[Pick(all_.size())] : list[Pick(list.size())];
  }

  // Whether the band links to another or another to it.
  bool Linked(const TQRCustomBand* band) const {
    for (const TQRCustomBand* other : all_) {
      if (const auto* child = dynamic_cast<const TQRChildBand*>(other)) {
        if (child->ParentBand() == band || (other == band && child->ParentBand())) return true;
      } else if (const auto* sd = dynamic_cast<const TQRSubDetail*>(other)) {
        if (sd->HeaderBand() == band || sd->FooterBand() == band || sd->Master() == band) return true;
        if (other == band && (sd->HeaderBand() || sd->FooterBand() || sd->MasterSubDetail())) return true;
      }
    }
    return false;
  }

  void Parent(TQRChildBand& child, TQRCustomBand* parent) {
    if (child.ParentBand() == parent) return;
    child.SetParentBand(parent);
    if (child.ParentReport()) Arrange();
  }

  void Master(TQRSubDetail& sd, TComponent* master) {
    if (sd.Master() == master) return;
    sd.SetMaster(master);
    if (sd.ParentReport()) Arrange();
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
    const int what = Pick(26);
    if (what < 8 || all_.empty()) {
      TQRCustomBand* band = Create();
      for (int clauses = Pick(3); clauses > 0; --clauses) Link(band);
    } else if (what < 12) {
      DefinitionStep();
    } else if (what < 15) {
      DefinitionClause(all_.back());  // the band whose section is being read
    } else if (what < 23) {
      Link(all_[Pick(all_.size())]);
    } else if (what < 25) {
      Join(all_[Pick(all_.size())]);
    } else {
      Leave(Pick(3) == 0 ? FirstListed(Pick(2) ? TQRBandType::rbDetail : TQRBandType::rbSummary)
                         : all_[Pick(all_.size())]);
    }
  }

  // The band the rules pick for the detail or summary step; any band when there is none.
  TQRCustomBand* FirstListed(TQRBandType type) {
    const auto first = std::find_if(expected_.begin(), expected_.end(),
                                    [&](const TQRCustomBand* band) { return band->BandType() == type; });
    return first == expected_.end() ? all_[Pick(all_.size())] : *first;
  }

  // A band section: a new band and its clauses.
  void DefinitionStep() {
    TQRCustomBand* band = Create();
    for (int clauses = 1 + Pick(3); clauses > 0; --clauses) DefinitionClause(band);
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

// Long definitions put many bands at the same few places, so the list runs
// out of room between labels and relabels parts of itself.
TEST(BandOrderRandom, LongDefinitionsKeepTheOrder) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Model model(seed);
    for (int band = 1; band <= 300; ++band) {
      model.DefinitionStep();
      if (band % 50 == 0) model.Check();
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Hundreds of bands moved to the same few places, so the labels between them
// run out and are spread again; then places compared there.
TEST(BandOrderRandom, ManyBandsMovedToOnePlace) {
  Model model(1);
  std::vector<TQRChildBand*> orphans;
  for (int i = 0; i < 150; ++i) {
    auto* title = model.Make<TQRBand>(TQRBandType::rbTitle);
    auto* child = model.Make<TQRChildBand>();
    model.Parent(*child, title);
    model.Parent(*child, nullptr);  // left over, before the one left over before
    orphans.push_back(child);
  }
  // Each new child follows one leftover, then is given another: it follows
  // that one only when it stands earlier in the list.
  for (std::size_t k = 0; k < 100; ++k) {
    auto* child = model.Make<TQRChildBand>();
    model.Parent(*child, orphans[k * 7 % orphans.size()]);
    model.Parent(*child, orphans[(k * 13 + 75) % orphans.size()]);
  }
  // Sub-details nested one after another under one master, each between the
  // one before and the master's footer.
  auto* master = model.Make<TQRSubDetail>();
  model.Group(*master, model.Make<TQRBand>(TQRBandType::rbTitle), false);
  for (int i = 0; i < 100; ++i) model.Master(*model.Make<TQRSubDetail>(), master);
  model.Check();
}

}  // namespace
}  // namespace virelo
