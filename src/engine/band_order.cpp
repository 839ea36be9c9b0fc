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
#include <unordered_map>
#include <unordered_set>

#include "engine/report.h"

namespace virelo::engine {

// One application of the rules to a list, in time linear in its bands:
// bands are known by their position in the old list, every look-up an index.
class BandArranger {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  BandArranger(const std::vector<TQRCustomBand*>& old, const TQuickRep& report)
      : old_(old), placed_(old.size(), 0), firstChild_(old.size(), kNone), nestedHead_(old.size() + 1, kNone),
        nestedTail_(old.size() + 1, kNone), nestedNext_(old.size(), kNone) {
    for (std::size_t i = 0; i < old.size(); ++i) old[i]->arrangeIndex_ = i;
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (old[i]->BandType() != TQRBandType::rbChild) continue;
      const auto* child = old[i]->AsChildBand();
      if (!child) continue;
      const std::size_t parent = IndexOf(child->ParentBand());
      if (parent != kNone && firstChild_[parent] == kNone) firstChild_[parent] = i;
    }
    // Sub-detail bands of the list in the order the report owns them.
    for (TQRCustomBand* band : old) {
      auto* sd = band->AsSubDetail();
      if (sd && sd->Owner() == &report) subDetails_.push_back(sd);
    }
    std::sort(subDetails_.begin(), subDetails_.end(),
              [](const TQRSubDetail* a, const TQRSubDetail* b) { return a->OwnedIndex() < b->OwnedIndex(); });
    // Each one's nested sub-details, in the same order (those of none at the end).
    for (TQRSubDetail* sd : subDetails_) {
      const std::size_t master = IndexOf(sd->MasterSubDetail());
      const std::size_t key = sd->MasterSubDetail() ? master : old.size();
      if (sd->MasterSubDetail() && master == kNone) continue;  // its master is not listed: never reached
      const std::size_t self = sd->arrangeIndex_;
      if (nestedTail_[key] == kNone) {
        nestedHead_[key] = self;
      } else {
        nestedNext_[nestedTail_[key]] = self;
      }
      nestedTail_[key] = self;
    }
  }

  std::vector<TQRCustomBand*> Run() {
    result_.reserve(old_.size());
    PlaceAll(TQRBandType::rbPageHeader);
    Mark();
    PlaceAll(TQRBandType::rbTitle);
    Mark();
    PlaceAll(TQRBandType::rbColumnHeader);
    Mark();
    // Detail structure (the first title is already in place).
    for (TQRSubDetail* sd : subDetails_) {
      if (sd->PrintBefore() && !sd->MasterSubDetail()) PlaceSubDetail(sd);
    }
    Mark();
    Place(First(TQRBandType::rbDetail));
    Mark();
    for (TQRSubDetail* sd : subDetails_) {
      if (!sd->MasterSubDetail()) PlaceSubDetail(sd);
    }
    Mark();
    Place(First(TQRBandType::rbSummary));
    Mark();
    PlaceAll(TQRBandType::rbPageFooter);
    Mark();
    for (TQRCustomBand* band : old_) Place(band);
    return std::move(result_);
  }

  // How many bands were placed when each step ended.
  const std::vector<std::size_t>& Marks() const { return marks_; }
  // The sub-details placed by their own rule rather than as leftovers.
  std::unordered_set<const TQRSubDetail*> TakeStructured() { return std::move(structured_); }

 private:
  // The band's position in the old list; kNone when it is not in it.
  std::size_t IndexOf(const TQRCustomBand* band) const {
    if (!band) return kNone;
    const std::size_t i = band->arrangeIndex_;
    return i < old_.size() && old_[i] == band ? i : kNone;
  }

  void Mark() { marks_.push_back(result_.size()); }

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

  void Place(TQRCustomBand* band) {
    std::size_t i = IndexOf(band);
    while (i != kNone && !placed_[i]) {
      placed_[i] = 1;
      result_.push_back(old_[i]);
      i = firstChild_[i];
    }
  }

  bool Placed(const TQRCustomBand* band) const {
    const std::size_t i = IndexOf(band);
    return i != kNone && placed_[i];
  }

  // Header, the band, its own sub-details in the report's order, footer;
  // iterative, as sub-details may nest as deep as a file likes.
  void PlaceSubDetail(TQRSubDetail* root) {
    struct Frame {
      TQRSubDetail* sd;
      std::size_t next;  // the next nested one to place, by position
    };
    std::vector<Frame> stack;
    const auto enter = [&](TQRSubDetail* sd) {
      if (Placed(sd)) return;
      structured_.insert(sd);
      Place(sd->HeaderBand());
      Place(sd);
      stack.push_back({sd, nestedHead_[sd->arrangeIndex_]});
    };
    enter(root);
    while (!stack.empty()) {
      TQRSubDetail* sd = stack.back().sd;
      const std::size_t next = stack.back().next;
      if (next != kNone) {
        stack.back().next = nestedNext_[next];
        enter(static_cast<TQRSubDetail*>(old_[next]));
        continue;
      }
      stack.pop_back();
      Place(sd->FooterBand());
    }
  }

  const std::vector<TQRCustomBand*>& old_;
  std::vector<char> placed_;
  // The first child band of the old list whose parent band is the one at that position.
  std::vector<std::size_t> firstChild_;
  std::vector<TQRSubDetail*> subDetails_;
  // Nested sub-details as lists by position, per master position (the last slot: no master).
  std::vector<std::size_t> nestedHead_, nestedTail_, nestedNext_;
  std::vector<TQRCustomBand*> result_;
  std::vector<std::size_t> marks_;
  std::unordered_set<const TQRSubDetail*> structured_;
};

namespace {

bool IsPageOrTitleBand(TQRBandType type) {
  switch (type) {
    case TQRBandType::rbPageHeader:
    case TQRBandType::rbTitle:
    case TQRBandType::rbColumnHeader:
    case TQRBandType::rbPageFooter:
    case TQRBandType::rbGroupHeader:
    case TQRBandType::rbGroupFooter: return true;
    default: return false;
  }
}

}  // namespace

void TQuickRep::ArrangeBands() {
  std::vector<TQRCustomBand*> current;
  current.reserve(where_.size());
  for (const OrderEntry& entry : order_) {
    if (entry.band) current.push_back(entry.band);
  }
  BandArranger first(current, *this);
  const std::vector<TQRCustomBand*> result = first.Run();
  // Applying the rules twice does not always give the same order (a band may
  // have been placed where a later rule looks for it); the quick changes are
  // only right on an order the rules leave alone.
  settled_ = BandArranger(result, *this).Run() == result;
  structured_ = first.TakeStructured();

  // The same nodes in the new order: no allocation, and where_ stays valid.
  const std::vector<std::size_t>& marks = first.Marks();
  std::size_t mark = 0;
  for (std::size_t i = 0; i <= result.size(); ++i) {
    while (mark < kMarks && marks[mark] == i) order_.splice(order_.end(), order_, marks_[mark++]);
    if (i < result.size()) order_.splice(order_.end(), order_, where_.at(result[i]));
  }
  Relabel();
  MarkStale();
}

namespace {

constexpr std::uint64_t kLabelEnd = std::uint64_t{1} << 62;
// How much fuller each larger range may be before it is spread (1 < T < 2):
// a range of 2^i labels holds at most (2 / T)^i entries.
constexpr double kDensity = 2.0 / 1.4;
constexpr std::uint64_t kNearStep = std::uint64_t{1} << 24;

}  // namespace

void TQuickRep::CountChild(const TQRCustomBand* parent, TQRBandType type, int delta) {
  if (!parent || type != TQRBandType::rbChild) return;
  const auto it = listedChildren_.try_emplace(parent, 0).first;
  if ((it->second += delta) == 0) listedChildren_.erase(it);
}

void TQuickRep::Relabel() {
  const std::uint64_t step = kLabelEnd / (order_.size() + 1);
  std::uint64_t label = 0;
  for (OrderEntry& entry : order_) entry.label = label += step;
}

void TQuickRep::Label(OrderList::iterator entry) {
  const std::uint64_t low = entry == order_.begin() ? 0 : std::prev(entry)->label + 1;
  const std::uint64_t high = std::next(entry) == order_.end() ? kLabelEnd : std::next(entry)->label;
  if (low < high) {
    // New entries gather behind the last of a step (before a marker) or
    // right after a marker: a small step on that side, not half the room,
    // lets many come before the labels run out.
    const std::uint64_t step = std::min<std::uint64_t>((high - low) / 2, kNearStep);
    if (std::next(entry) == order_.end() || !std::next(entry)->band) {
      entry->label = low + step;
    } else if (entry != order_.begin() && !std::prev(entry)->band) {
      entry->label = high - 1 - step;
    } else {
      entry->label = low + (high - low) / 2;
    }
    return;
  }
  // No room: spread the entries of the smallest aligned range around this
  // place that is sparse enough, the new one among them.
  const std::uint64_t pivot = entry == order_.begin() ? 0 : low - 1;
  OrderList::iterator first = entry, last = std::next(entry);
  std::size_t count = 1;
  double room = 1.0;
  for (int bits = 1; bits <= 62; ++bits) {
    room *= kDensity;
    const std::uint64_t size = std::uint64_t{1} << bits;
    const std::uint64_t base = pivot & ~(size - 1);
    while (first != order_.begin() && std::prev(first)->label >= base) {
      --first;
      ++count;
    }
    while (last != order_.end() && last->label < base + size) {
      ++last;
      ++count;
    }
    if (static_cast<double>(count) < room || bits == 62) {
      const std::uint64_t step = size / (count + 1);
      std::uint64_t label = base;
      for (auto it = first; it != last; ++it) it->label = label += step;
      return;
    }
  }
}

void TQuickRep::Rebuild() const {
  bands_.clear();
  bands_.reserve(where_.size());
  for (const OrderEntry& entry : order_) {
    if (!entry.band) continue;
    entry.band->number_ = bands_.size();
    bands_.push_back(entry.band);
  }
  firstChild_.assign(bands_.size(), nullptr);
  unlistedFirstChild_.clear();
  for (TQRCustomBand* band : bands_) {
    if (band->BandType() != TQRBandType::rbChild) continue;
    auto* child = band->AsChildBand();
    if (!child || !child->ParentBand()) continue;
    const std::ptrdiff_t parent = Listed(child->ParentBand());
    if (parent < 0) {
      unlistedFirstChild_.try_emplace(child->ParentBand(), child);
    } else if (!firstChild_[static_cast<std::size_t>(parent)]) {
      firstChild_[static_cast<std::size_t>(parent)] = child;
    }
  }
  stale_ = false;
}

std::ptrdiff_t TQuickRep::Listed(const TQRCustomBand* band) const {
  if (!band || band->number_ >= bands_.size() || bands_[band->number_] != band) return -1;
  return static_cast<std::ptrdiff_t>(band->number_);
}

void TQuickRep::Insert(TQRCustomBand* band, OrderList::iterator before) {
  const auto entry = order_.insert(before, OrderEntry{band});
  where_[band] = entry;
  Label(entry);
  MarkStale();
}

void TQuickRep::MoveBefore(TQRCustomBand* band, OrderList::iterator before) {
  const auto entry = where_.at(band);
  if (before == entry) return;
  order_.splice(before, order_, entry);
  Label(entry);
  MarkStale();
}

// A band that holds no links and that no band links to.
bool TQuickRep::FreshBand(const TQRCustomBand& band) const {
  if (band.childLinks_ || band.groupLinks_ || band.subDetailLinks_) return false;
  if (const auto* child = band.AsChildBand()) {
    return !child->ParentBand() && child->BandType() == TQRBandType::rbChild;
  }
  if (const auto* sd = band.AsSubDetail()) {
    if (sd->MasterSubDetail() || sd->HeaderBand() || sd->FooterBand()) return false;
    if (sd->BandType() != TQRBandType::rbSubDetail) return false;
    // The report's own sub-details are placed in creation order: only the newest is known to go last.
    return sd->Owner() != this || (ComponentCount() > 0 && Component(ComponentCount() - 1) == sd);
  }
  return true;
}

// Where the rules put a fresh band appended to a settled list.
TQuickRep::OrderList::iterator TQuickRep::PlaceOfFresh(const TQRCustomBand& band) const {
  const auto count = [&](TQRBandType type) { return typeCount_[static_cast<std::size_t>(type)]; };
  switch (band.BandType()) {
    case TQRBandType::rbPageHeader: return marks_[0];
    case TQRBandType::rbTitle: return marks_[1];
    case TQRBandType::rbColumnHeader: return marks_[2];
    case TQRBandType::rbDetail:
      return count(TQRBandType::rbDetail) == 0 ? marks_[4] : const_cast<OrderList&>(order_).end();
    case TQRBandType::rbSummary:
      return count(TQRBandType::rbSummary) == 0 ? marks_[6] : const_cast<OrderList&>(order_).end();
    case TQRBandType::rbPageFooter: return marks_[7];
    case TQRBandType::rbSubDetail:
      if (const auto* sd = band.AsSubDetail(); sd && sd->Owner() == this) {
        return sd->PrintBefore() ? marks_[3] : marks_[5];
      }
      break;
    default: break;
  }
  return const_cast<OrderList&>(order_).end();
}

void TQuickRep::AddBand(TQRCustomBand* band) {
  if (Present(band)) return;
  const bool known = settled_ && FreshBand(*band);
  Insert(band, known ? PlaceOfFresh(*band) : order_.end());
  CountType(band->BandType(), 1);
  if (const auto* child = band->AsChildBand()) CountChild(child->ParentBand(), child->BandType(), 1);
  bandNames_[band->Name()].push_back(band);
  if (auto* sd = band->AsSubDetail(); sd && sd->Owner() == this) {
    const bool newest = ComponentCount() > 0 && Component(ComponentCount() - 1) == sd;
    newestSubDetail_ = newest ? sd : nullptr;
    if (known) structured_.insert(sd);
  }
  if (!known) ArrangeBands();
}

// A band that nothing links to and that links to nothing, leaving a settled
// list: no other band's place depends on it, unless it is the detail or the
// summary the rules pick first (those stand before the leftovers).
bool TQuickRep::LeavesAlone(const TQRCustomBand& band) const {
  if (!settled_ || band.childLinks_ || band.groupLinks_ || band.subDetailLinks_) return false;
  if (const auto* child = band.AsChildBand(); child && child->ParentBand()) return false;
  if (const auto* sd = band.AsSubDetail(); sd && (sd->MasterSubDetail() || sd->HeaderBand() || sd->FooterBand())) {
    return false;
  }
  const TQRBandType type = band.BandType();
  return (type != TQRBandType::rbDetail && type != TQRBandType::rbSummary) || LeftOver(band);
}

void TQuickRep::RemoveBand(TQRCustomBand* band) {
  const auto it = where_.find(band);
  const bool alone = it != where_.end() && LeavesAlone(*band);
  if (it != where_.end()) {
    order_.erase(it->second);
    where_.erase(it);
    if (band == newestSubDetail_) newestSubDetail_ = nullptr;
    CountType(band->BandType(), -1);
    if (const auto* child = band->AsChildBand()) CountChild(child->ParentBand(), child->BandType(), -1);
    const auto named = bandNames_.find(band->Name());
    if (named != bandNames_.end()) {
      std::erase(named->second, band);
      if (named->second.empty()) bandNames_.erase(named);
    }
    MarkStale();
    if (alone) {
      if (const auto* sd = band->AsSubDetail()) structured_.erase(sd);
      return;
    }
  } else if (settled_) {
    return;
  }
  ArrangeBands();
}

void TQuickRep::BandRenamed(TQRCustomBand& band, const std::string& oldName) {
  if (!Present(&band)) return;
  const auto named = bandNames_.find(oldName);
  if (named != bandNames_.end()) {
    std::erase(named->second, &band);
    if (named->second.empty()) bandNames_.erase(named);
  }
  bandNames_[band.Name()].push_back(&band);
}

TQRCustomBand* TQuickRep::BandNamed(std::string_view name) const {
  const auto named = bandNames_.find(name);
  if (named == bandNames_.end() || named->second.empty()) return nullptr;
  if (named->second.size() == 1) return named->second.front();
  Refresh();
  return *std::min_element(named->second.begin(), named->second.end(),
                           [](const TQRCustomBand* a, const TQRCustomBand* b) { return a->number_ < b->number_; });
}

std::ptrdiff_t TQuickRep::BandNumber(const TQRCustomBand* band) const {
  Refresh();
  return Listed(band);
}

TQRChildBand* TQuickRep::ChildBandOf(const TQRCustomBand* band) const {
  Refresh();
  const std::ptrdiff_t number = Listed(band);
  if (number >= 0) return firstChild_[static_cast<std::size_t>(number)];
  const auto it = unlistedFirstChild_.find(band);
  return it == unlistedFirstChild_.end() ? nullptr : it->second;
}

void TQuickRep::TypeChanged(TQRCustomBand& band, TQRBandType old) {
  ShapeChanged();  // a band's type decides where its items' values go, moved or not
  CountType(old, -1);
  CountType(band.BandType(), 1);
  if (const auto* child = band.AsChildBand(); child && Present(&band)) {
    CountChild(child->ParentBand(), old, -1);
    CountChild(child->ParentBand(), child->BandType(), 1);
  }
  ArrangeBands();
}

// A child band that was a leftover at the very end, linked for the first
// time: it follows a parent that had no child band, or stays where it is.
void TQuickRep::ParentBandChanged(TQRChildBand& child, const TQRCustomBand* old) {
  MarkStale();  // the first child bands are rebuilt with the list
  if (Present(&child)) {
    CountChild(old, child.BandType(), -1);
    CountChild(child.ParentBand(), child.BandType(), 1);
  }
  if (settled_ && old && TryLeaveChain(child, *old)) return;
  TQRCustomBand* parent = child.ParentBand();
  const bool self = parent == &child;
  const bool last = Present(&child) && std::next(where_.at(&child)) == order_.end();
  if (!settled_ || old || !last || child.BandType() != TQRBandType::rbChild ||
      child.childLinks_ != (self ? 1 : 0) || child.groupLinks_) {
    ArrangeBands();
    return;
  }
  if (!parent || self || !Present(parent)) return;
  // Another listed child of the parent stands before this last one and stays its first.
  const auto listed = listedChildren_.find(parent);
  if (listed != listedChildren_.end() && listed->second > 1) return;
  MoveBefore(&child, std::next(where_.at(parent)));
}

// The child stood right behind its old parent, that parent's only child, and
// has no children of its own: the old parent's chain ends with it. The child
// is then left over, placed when the last step reaches its old place (first
// of that step when it stood before it), unless a new parent whose only child
// it is has been placed by then: it follows that one. A new parent whose chain
// already takes a child standing before this one leaves it over as well.
bool TQuickRep::TryLeaveChain(TQRChildBand& child, const TQRCustomBand& old) {
  TQRCustomBand* parent = child.ParentBand();
  const bool self = parent == &child;
  if (!Present(&child) || child.BandType() != TQRBandType::rbChild || child.groupLinks_ ||
      child.childLinks_ != (self ? 1 : 0)) {
    return false;
  }
  if (!Present(&old) || old.childLinks_ || std::next(where_.at(&old)) != where_.at(&child)) return false;
  bool linked = parent && !self && Present(parent);
  const bool leftOver = LeftOver(child);
  if (linked && parent->childLinks_ != 1) {
    // Any child of the parent standing before this one keeps the parent's
    // chain from it, and still does after the move (it is not left over);
    // the one cheap to find stands right behind the parent.
    const auto behind = std::next(where_.at(parent));
    const TQRCustomBand* next = behind == order_.end() ? nullptr : behind->band;
    const TQRChildBand* other = next ? next->AsChildBand() : nullptr;
    if (!other || other == &child || other->BandType() != TQRBandType::rbChild || other->ParentBand() != parent) {
      return false;
    }
    if (!Before(*other, child)) return false;
    linked = false;
  }
  if (linked && (!LeftOver(*parent) || (leftOver && Before(*parent, child)))) {
    MoveBefore(&child, std::next(where_.at(parent)));
  } else if (!leftOver) {
    MoveBefore(&child, FirstLeftOver());
  }
  return true;
}

void TQuickRep::MasterChanged(TQRSubDetail& subDetail, const TQRSubDetail* oldMaster) {
  if (settled_ && subDetail.MasterSubDetail() == oldMaster) return;
  if (settled_ && TryNest(subDetail)) return;
  if (settled_ && oldMaster && TryUnnest(subDetail)) return;
  ArrangeBands();
}

bool TQuickRep::OwnGroupBand(const TQRCustomBand* band, TQRBandType type) const {
  return band && Present(band) && band->groupLinks_ == 1 && band->childLinks_ == 0 && band->BandType() == type &&
         !band->AsSubDetail();
}

bool TQuickRep::OwnBlock(TQRSubDetail& sd, OrderList::iterator& first, OrderList::iterator& last) const {
  if (&sd != newestSubDetail_ || !structured_.count(&sd)) return false;
  if (sd.childLinks_ || sd.subDetailLinks_ || sd.groupLinks_) return false;
  const auto self = where_.at(&sd);
  first = self;
  last = std::next(self);
  if (TQRCustomBand* header = sd.HeaderBand()) {
    if (!OwnGroupBand(header, TQRBandType::rbGroupHeader) || std::next(where_.at(header)) != self) return false;
    first = where_.at(header);
  }
  if (TQRCustomBand* footer = sd.FooterBand()) {
    if (!OwnGroupBand(footer, TQRBandType::rbGroupFooter) || where_.at(footer) != last) return false;
    ++last;
  }
  return true;
}

// Moves [first, last) before `to` one entry at a time, so each is labelled
// between two that are.
void TQuickRep::MoveBlock(OrderList::iterator first, OrderList::iterator last, OrderList::iterator to) {
  if (to == first || to == last) return;  // already there
  while (first != last) {
    const auto entry = first++;
    order_.splice(to, order_, entry);
    Label(entry);
  }
  MarkStale();
}

// The newest sub-detail given a master sub-detail, from the report's or from
// another master's: its header, itself and its footer move to the end of the
// new master's nested ones, right before its footer or right after a bare master.
bool TQuickRep::TryNest(TQRSubDetail& sd) {
  TQRSubDetail* master = sd.MasterSubDetail();
  OrderList::iterator first, last;
  if (!master || !structured_.count(master) || !OwnBlock(sd, first, last)) return false;
  OrderList::iterator to;
  if (TQRCustomBand* footer = master->FooterBand()) {
    if (!Present(footer) || footer->groupLinks_ != 1 || footer->BandType() != TQRBandType::rbGroupFooter ||
        footer->AsSubDetail()) {
      return false;
    }
    to = where_.at(footer);
  } else {
    if (master->childLinks_ || master->subDetailLinks_ != 1) return false;
    to = std::next(where_.at(master));
  }
  MoveBlock(first, last, to);  // a bare master may already stand right before
  return true;
}

// The newest sub-detail taken from its master back to the report: as the last
// of the report's, its block goes to the end of its step.
bool TQuickRep::TryUnnest(TQRSubDetail& sd) {
  OrderList::iterator first, last;
  if (sd.MasterSubDetail() || sd.BandType() != TQRBandType::rbSubDetail || !OwnBlock(sd, first, last)) return false;
  MoveBlock(first, last, sd.PrintBefore() ? marks_[3] : marks_[5]);
  return true;
}

// A child band with no children that no chain takes (it has no parent) or
// that ends its parent's chain as the parent's only child band, right behind it.
bool TQuickRep::EndsChain(const TQRChildBand& child) const {
  if (!Present(&child) || child.BandType() != TQRBandType::rbChild || child.childLinks_ || child.groupLinks_) {
    return false;
  }
  const TQRCustomBand* parent = child.ParentBand();
  if (!parent) return true;
  if (!Present(parent) || std::next(where_.at(parent)) != where_.at(&child)) return false;
  const auto listed = listedChildren_.find(parent);
  return listed != listedChildren_.end() && listed->second == 1;
}

// The chain of child bands the rules place right behind the band. False when
// it is not plain: a band in it with more than one listed child band, one
// not right behind its parent, or one a sub-detail links to.
bool TQuickRep::PlainChain(const TQRCustomBand& band, OrderList::iterator& end) const {
  const TQRCustomBand* last = &band;
  end = std::next(where_.at(&band));
  for (;;) {
    const auto listed = listedChildren_.find(last);
    if (listed == listedChildren_.end()) return true;  // no listed child band: the chain ends
    if (listed->second != 1 || end == order_.end() || !end->band) return false;
    const TQRChildBand* next = end->band->AsChildBand();
    if (!next || next->ParentBand() != last || next->BandType() != TQRBandType::rbChild) return false;
    if (next->groupLinks_ || next->subDetailLinks_) return false;
    last = next;
    ++end;
  }
}

// A sub-detail placed by its own rule taking a plain band that nothing links
// to. With no such band before, the band leaves its step for the place right
// before the sub-detail (header) or right after it (footer, when the
// sub-detail has no child or nested bands). In place of an old one, it takes
// the old one's place, and the old one, still a group band, is left over:
// first of the last step, as it stood before it. The band's chain of child
// bands goes with it. A child band that ends a chain goes as a plain band; a
// band some sub-detail before this one already holds as the same kind stays
// where it is.
bool TQuickRep::TryGroupBand(TQRSubDetail& sd, TQRCustomBand* old, TQRCustomBand* band, bool header) {
  if (!settled_ || !Present(&sd) || !structured_.count(&sd) || sd.groupLinks_) return false;
  if (sd.BandType() != TQRBandType::rbSubDetail && sd.BandType() != TQRBandType::rbGroupHeader &&
      sd.BandType() != TQRBandType::rbGroupFooter) {
    return false;
  }
  const TQRBandType type = header ? TQRBandType::rbGroupHeader : TQRBandType::rbGroupFooter;
  // Already the same kind of band of a sub-detail placed before this one
  // (many sub-details sharing one header): the rules keep it where that one
  // put it, and this one finds it placed.
  const bool shared = band && band != &sd && Present(band) && !band->AsSubDetail() && !band->AsChildBand() &&
                      band->groupLinks_ > 0 && band->BandType() == type && Before(*band, sd);
  // A child band in no chain, or the end of its parent's: it leaves as a plain band would.
  const TQRChildBand* child = band ? band->AsChildBand() : nullptr;
  const bool freeChild = child && !shared && EndsChain(*child);
  OrderList::iterator chainEnd;  // the band and the chain of child bands it brings: [band, chainEnd)
  if (band && !shared) {
    if (!Present(band) || band == &sd || band->AsSubDetail() || (child && !freeChild)) return false;
    if (band->groupLinks_ || !(freeChild || IsPageOrTitleBand(band->BandType()))) return false;
    if (!PlainChain(*band, chainEnd)) return false;
  }
  OrderList::iterator to;
  if (old) {
    if (!OwnGroupBand(old, type) || (header && std::next(where_.at(old)) != where_.at(&sd))) return false;
    to = where_.at(old);
  } else if (shared) {
    to = where_.at(band);
  } else {
    if (!band || (!header && (sd.childLinks_ || sd.subDetailLinks_))) return false;
    to = header ? where_.at(&sd) : std::next(where_.at(&sd));
  }
  if (band && !shared) {
    CountType(band->BandType(), -1);
    CountType(type, 1);
    if (freeChild) CountChild(child->ParentBand(), TQRBandType::rbChild, -1);
    band->bandType_ = type;
    MarkStale();  // first child bands go by type, even where nothing moves
    MoveBlock(where_.at(band), chainEnd, to);
  }
  if (old) MoveBefore(old, FirstLeftOver());
  return true;
}

}  // namespace virelo::engine
