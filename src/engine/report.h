// The report component: page, unit, font, title, printer choice and the two
// events the generation pass raises.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/bands.h"
#include "engine/units.h"

namespace virelo::engine {

class TQuickRep;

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

  // Unit-independent values, for layout.
  double WidthPt() const { return widthPt_; }
  double LengthPt() const { return lengthPt_; }
  // A custom paper of length 0 is a roll: one page exactly as long as its content.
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

  bool ShowProgress() const { return showProgress_; }
  void SetShowProgress(bool show) { showProgress_ = show; }

  BeforePrintEvent BeforePrint;
  NeedDataEvent OnNeedData;

  // The band list, in layout order; a band number is a position in it.
  std::size_t BandCount() const { return bands_.size(); }
  TQRCustomBand* Band(std::size_t i) const { return bands_[i]; }
  const std::vector<TQRCustomBand*>& Bands() const { return bands_; }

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
  bool passRunning_ = false;
  std::vector<TQRCustomBand*> bands_;
  TQRUnit units_ = TQRUnit::MM;
  TQRPage page_{units_};
  std::string reportTitle_;
  TQRPrinterSettings printerSettings_;
  bool showProgress_ = true;
};

}  // namespace virelo::engine
