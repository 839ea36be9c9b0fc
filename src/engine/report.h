// The report component: page, unit, font, title, printer choice and the two
// events the generation pass raises.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/component.h"
#include "engine/bands.h"
#include "engine/units.h"

namespace virelo::engine {

class TQuickRep;

// How the bands that flow fill a page of several columns: down each column
// first, or across each row of cells first (label sheets).
enum class TQRColumnOrder { Down, Across };

// Page values are read and written in the report's current unit.
class TQRPage {
 public:
  explicit TQRPage(const TQRUnit& units);

  TQRPaperSize PaperSize() const { return paperSize_; }
  // A named size loads its dimensions; Custom keeps them; Default is stored alone.
  void SetPaperSize(TQRPaperSize size);

  // Taken only while the paper size is Custom.
  double Width() const { return FromPoints(widthPt_, units_, Axis::Horizontal); }
  void SetWidth(double value);
  double Length() const { return FromPoints(lengthPt_, units_, Axis::Vertical); }
  void SetLength(double value);

  double LeftMargin() const { return FromPoints(marginPt_[0], units_, Axis::Horizontal); }
  double TopMargin() const { return FromPoints(marginPt_[1], units_, Axis::Vertical); }
  double RightMargin() const { return FromPoints(marginPt_[2], units_, Axis::Horizontal); }
  double BottomMargin() const { return FromPoints(marginPt_[3], units_, Axis::Vertical); }
  void SetLeftMargin(double v) { marginPt_[0] = ToPoints(v, units_, Axis::Horizontal); }
  void SetTopMargin(double v) { marginPt_[1] = ToPoints(v, units_, Axis::Vertical); }
  void SetRightMargin(double v) { marginPt_[2] = ToPoints(v, units_, Axis::Horizontal); }
  void SetBottomMargin(double v) { marginPt_[3] = ToPoints(v, units_, Axis::Vertical); }

  int Columns() const { return columns_; }
  // Values below 1 are ignored.
  void SetColumns(int columns);
  TQRColumnOrder ColumnOrder() const { return columnOrder_; }
  void SetColumnOrder(TQRColumnOrder order) { columnOrder_ = order; }

  // Unit-independent values, for layout.
  double WidthPt() const { return widthPt_; }
  double LengthPt() const { return lengthPt_; }
  // A custom paper of length 0 is a roll: each page exactly as long as its content.
  bool IsRoll() const { return paperSize_ == TQRPaperSize::Custom && lengthPt_ == 0; }
  // left, top, right, bottom
  const std::array<double, 4>& MarginsPt() const { return marginPt_; }

 private:
  const TQRUnit& units_;
  TQRPaperSize paperSize_ = TQRPaperSize::A4;
  double widthPt_ = 210.0 * kPointsPerMm;
  double lengthPt_ = 297.0 * kPointsPerMm;
  std::array<double, 4> marginPt_{10.0 * kPointsPerMm, 10.0 * kPointsPerMm, 10.0 * kPointsPerMm,
                                  10.0 * kPointsPerMm};
  int columns_ = 1;
  TQRColumnOrder columnOrder_ = TQRColumnOrder::Down;
};

struct TQRPrinterSettings {
  // The shared printer's choice, not yet asked for: the printer list is read
  // only when something needs it. Prints like -1; reads as the choice then.
  static constexpr int kSharedChoice = -2;
  int PrinterIndex = -1;  // position in the shared printer's list; -1 is the system's default
};

class TQuickRep : public TControl {
 public:
  // var PrintReport / var MoreData, as the pass presets them.
  using BeforePrintEvent = std::function<void(TQuickRep& sender, bool& printReport)>;
  using NeedDataEvent = std::function<void(TComponent& sender, bool& moreData)>;
  using AfterPrintEvent = std::function<void(TQuickRep& sender)>;

  TQuickRep();
  ~TQuickRep() override;

  TQRUnit Units() const { return units_; }
  void SetUnits(TQRUnit units) { units_ = units; }
  TQRPage& Page() { return page_; }
  const TQRPage& Page() const { return page_; }

  const std::string& ReportTitle() const { return reportTitle_; }
  void SetReportTitle(const std::string& title) { reportTitle_ = title; }

  TQRPrinterSettings& PrinterSettings() { return printerSettings_; }
  const TQRPrinterSettings& PrinterSettings() const { return printerSettings_; }

  // The decimal separator computed fields read values and print numbers
  // with, ',' or '.'; the other one groups thousands.
  char DecimalSeparator() const { return decimalSeparator_; }
  void SetDecimalSeparator(char separator) { decimalSeparator_ = separator; }

  bool ShowProgress() const { return showProgress_; }
  void SetShowProgress(bool show) { showProgress_ = show; }

  BeforePrintEvent BeforePrint;
  NeedDataEvent OnNeedData;
  // Once the pass that makes the output has laid out its last band; the
  // passes that only count details or pages do not raise it.
  AfterPrintEvent AfterPrint;

  // The band list, in layout order; a band number is a position in it.
  std::size_t BandCount() const { Refresh(); return bands_.size(); }
  TQRCustomBand* Band(std::size_t i) const { Refresh(); return bands_[i]; }
  const std::vector<TQRCustomBand*>& Bands() const { Refresh(); return bands_; }
  // The first band of the list bearing the name, or null; without rebuilding
  // the list while names are unique, so a definition can name bands cheaply.
  TQRCustomBand* BandNamed(std::string_view name) const;
  // The band's number, or -1 when it is not in this report's list.
  std::ptrdiff_t BandNumber(const TQRCustomBand* band) const;

  // Kept by the bands themselves: joining, leaving, and every change of a
  // band's type or links re-establishes the layout order.
  void AddBand(TQRCustomBand* band);
  void RemoveBand(TQRCustomBand* band);
  void ArrangeBands();

  // The first child band whose parent band is this one, if any.
  TQRChildBand* ChildBandOf(const TQRCustomBand* band) const;

  // Set while a generation pass of this report runs.
  bool PassRunning() const { return passRunning_; }
  void SetPassRunning(bool running) { passRunning_ = running; }

 private:
  friend class TQRCustomBand;
  friend class TQRChildBand;
  friend class TQRSubDetail;

  // The order rules are re-applied to the current order after every change,
  // and a band's place depends on that history, so the rules cannot simply
  // run once at the end. What keeps reading linear: once the order is one the
  // rules leave as it is ("settled"), the changes a definition makes (a new
  // band, a child band's master, a sub-detail's header, footer or master
  // sub-detail) have a known outcome, a move of a band or two, done in a list
  // with markers between the rules' steps. Anything else runs the rules over
  // the whole list, in linear time.
  struct OrderEntry {
    TQRCustomBand* band;  // null for a step marker
    // Grows along the list, so two places compare without a walk; kept by
    // the list-labelling scheme of Bender et al. (amortised O(log n) a move).
    std::uint64_t label = 0;
  };
  using OrderList = std::list<OrderEntry>;
  // Markers after: page headers, titles, column headers, sub-details printed
  // before the detail, the detail, the other sub-details, the summary, page footers.
  static constexpr std::size_t kMarks = 8;

  void Refresh() const {
    if (stale_) Rebuild();
  }
  void MarkStale() const {
    stale_ = true;
    ShapeChanged();
  }
  void Rebuild() const;
  // The band's number while bands_ is current, or -1.
  std::ptrdiff_t Listed(const TQRCustomBand* band) const;
  bool Present(const TQRCustomBand* band) const { return where_.count(band) != 0; }
  void Insert(TQRCustomBand* band, OrderList::iterator before);
  void MoveBefore(TQRCustomBand* band, OrderList::iterator before);
  // Labels the whole list afresh, or one entry just put between two others.
  void Relabel();
  void Label(OrderList::iterator entry);
  bool Before(const TQRCustomBand& a, const TQRCustomBand& b) const {
    return where_.at(&a)->label < where_.at(&b)->label;
  }
  // Whether the band is one the last step places, as left over.
  bool LeftOver(const TQRCustomBand& band) const { return where_.at(&band)->label > marks_[kMarks - 1]->label; }
  // Where a band that has just become a leftover goes when it stood before the leftovers.
  OrderList::iterator FirstLeftOver() const { return std::next(marks_[kMarks - 1]); }
  bool FreshBand(const TQRCustomBand& band) const;
  // Whether the band can leave the list with every other band kept in place.
  bool LeavesAlone(const TQRCustomBand& band) const;
  OrderList::iterator PlaceOfFresh(const TQRCustomBand& band) const;
  void CountType(TQRBandType type, int delta) { typeCount_[static_cast<std::size_t>(type)] += delta; }

  // Called by the bands after the change is made.
  void TypeChanged(TQRCustomBand& band, TQRBandType old);
  void ParentBandChanged(TQRChildBand& child, const TQRCustomBand* old);
  void MasterChanged(TQRSubDetail& subDetail, const TQRSubDetail* oldMaster);
  bool TryNest(TQRSubDetail& subDetail);
  bool TryUnnest(TQRSubDetail& subDetail);
  // The newest sub-detail with its own header and footer, as the rules place
  // them around it: [first, last) in the list; false when it is not so.
  bool OwnBlock(TQRSubDetail& subDetail, OrderList::iterator& first, OrderList::iterator& last) const;
  void MoveBlock(OrderList::iterator first, OrderList::iterator last, OrderList::iterator to);
  // A child band that has no children leaving the chain of its only parent.
  bool TryLeaveChain(TQRChildBand& child, const TQRCustomBand& old);
  // A child band no chain needs: in none, or last of its only parent's.
  bool EndsChain(const TQRChildBand& child) const;
  bool PlainChain(const TQRCustomBand& band, OrderList::iterator& end) const;
  // A sub-detail's header or footer band as the rules place it around it.
  bool OwnGroupBand(const TQRCustomBand* band, TQRBandType type) const;
  // Gives a sub-detail a header or footer band in place of the old one (or
  // none) when the outcome is known; false when the caller must take the
  // general way. Leaves the links to the caller.
  bool TryGroupBand(TQRSubDetail& subDetail, TQRCustomBand* old, TQRCustomBand* band, bool header);
  void BandRenamed(TQRCustomBand& band, const std::string& oldName);
  void Unsettle() { settled_ = false; }

  bool passRunning_ = false;
  OrderList order_;
  std::unordered_map<const TQRCustomBand*, OrderList::iterator> where_;
  std::array<OrderList::iterator, kMarks> marks_{};
  bool settled_ = true;
  std::array<int, static_cast<std::size_t>(TQRBandType::rbChild) + 1> typeCount_{};  // listed bands by type
  // Listed child bands of the child type, by parent band: the parent's chain
  // takes the first of them in the list.
  std::unordered_map<const TQRCustomBand*, int> listedChildren_;
  void CountChild(const TQRCustomBand* parent, TQRBandType type, int delta);
  // Sub-details the rules place with their header, nested ones and footer.
  std::unordered_set<const TQRSubDetail*> structured_;
  // The report's own sub-detail last in creation order among the listed ones, if known.
  const TQRSubDetail* newestSubDetail_ = nullptr;
  std::unordered_map<std::string, std::vector<TQRCustomBand*>, NameHash, std::equal_to<>> bandNames_;
  // Rebuilt from order_ when read after a change.
  mutable bool stale_ = false;
  mutable std::vector<TQRCustomBand*> bands_;
  // The first child band of each listed band, by number, and of bands not listed.
  mutable std::vector<TQRChildBand*> firstChild_;
  mutable std::unordered_map<const TQRCustomBand*, TQRChildBand*> unlistedFirstChild_;
  TQRUnit units_ = TQRUnit::MM;
  TQRPage page_{units_};
  std::string reportTitle_;
  TQRPrinterSettings printerSettings_;
  bool showProgress_ = true;
  char decimalSeparator_ = ',';
};

}  // namespace virelo::engine
