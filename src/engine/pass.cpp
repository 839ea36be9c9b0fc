#include "engine/pass.h"

#include <algorithm>
#include <vector>

namespace virelo::engine {
namespace {

class Pass {
 public:
  Pass(TQuickRep& report, BandSink* sink, PrintContext& context)
      : report_(report), sink_(sink), context_(context) {
    for (TQRCustomBand* band : report.Bands()) {
      if (!title_ && band->BandType() == TQRBandType::rbTitle) title_ = band;
      if (!detail_ && band->BandType() == TQRBandType::rbDetail) detail_ = band;
      if (!summary_ && band->BandType() == TQRBandType::rbSummary) summary_ = band;
    }
    // Sub-detail bands in the order the report owns them.
    for (std::size_t i = 0; i < report.ComponentCount(); ++i) {
      auto* sd = dynamic_cast<TQRSubDetail*>(report.Component(i));
      if (sd && sd->ParentReport() == &report) subDetails_.push_back(sd);
    }
  }

  // Returns the number of detail records laid out.
  int Run() {
    bool printReport = true;
    if (report_.BeforePrint) report_.BeforePrint(report_, printReport);
    if (!printReport) return 0;
    if (sink_) sink_->BeginPass(report_, context_);
    int details = 0;
    bool more = true;
    if (report_.OnNeedData) {
      report_.OnNeedData(report_, more);
    } else {
      more = false;
    }
    if (more) {
      Emit(title_);
      while (more) {
        context_.detailNumber = ++details;
        Emit(detail_);
        for (TQRSubDetail* sd : subDetails_) {
          if (!sd->MasterSubDetail()) SubDetailLoop(*sd, 0);
        }
        more = false;
        report_.OnNeedData(report_, more);
      }
      Emit(summary_);
    }
    if (sink_) sink_->EndPass(report_, context_);
    return details;
  }

 private:
  // Nested deeper than the report has sub-detail bands means a cycle of masters.
  void SubDetailLoop(TQRSubDetail& sd, std::size_t depth) {
    if (depth > subDetails_.size() || !sd.OnNeedData) return;
    bool more = true;
    sd.OnNeedData(sd, more);
    if (!more) return;
    if (sink_) sink_->RunStarted(sd, context_);
    Emit(sd.HeaderBand());
    while (more) {
      Emit(&sd);
      for (TQRSubDetail* nested : subDetails_) {
        if (nested->MasterSubDetail() == &sd) SubDetailLoop(*nested, depth + 1);
      }
      more = false;
      sd.OnNeedData(sd, more);
    }
    Emit(sd.FooterBand());
  }

  void Emit(const TQRCustomBand* band) {
    // The band, then its chain of child bands; a chain never loops back.
    std::size_t guard = 0;
    while (band && guard++ <= report_.BandCount()) {
      if (sink_) sink_->LayOut(*band, context_);
      band = report_.ChildBandOf(band);
    }
  }

  TQuickRep& report_;
  BandSink* sink_;
  PrintContext& context_;
  const TQRCustomBand* title_ = nullptr;
  const TQRCustomBand* detail_ = nullptr;
  const TQRCustomBand* summary_ = nullptr;
  std::vector<TQRSubDetail*> subDetails_;
};

// The fields of the report that print a count known only after a pass.
std::vector<const TQRSysData*> FieldsPrinting(const TQuickRep& report, TQRSysDataType data) {
  std::vector<const TQRSysData*> fields;
  for (const TQRCustomBand* band : report.Bands()) {
    for (std::size_t i = 0; i < band->ControlCount(); ++i) {
      const auto* sys = dynamic_cast<const TQRSysData*>(band->Control(i));
      if (sys && sys->Data == data) fields.push_back(sys);
    }
  }
  return fields;
}

}  // namespace

bool RunGenerationPass(TQuickRep& report, BandSink& sink, std::int64_t clock, BandSink* pageCounter) {
  if (report.PassRunning()) return false;
  struct Running {
    TQuickRep& r;
    explicit Running(TQuickRep& report) : r(report) { r.SetPassRunning(true); }
    ~Running() { r.SetPassRunning(false); }
  } running(report);

  PrintContext context;
  context.clock = clock;
  context.reportTitle = report.ReportTitle();
  if (!FieldsPrinting(report, TQRSysDataType::qrsDetailCount).empty()) {
    // A counting pass without a sink: the feed reads the same records again.
    PrintContext counting = context;
    context.detailCount = Pass(report, nullptr, counting).Run();
  }
  const auto pageCountFields = FieldsPrinting(report, TQRSysDataType::qrsPageCount);
  if (pageCounter && !pageCountFields.empty()) {
    // Only a stretching field can move a page break by the count's own
    // digits; such a report is laid out again until its count holds.
    const bool stretching = std::any_of(pageCountFields.begin(), pageCountFields.end(),
                                        [](const TQRSysData* f) { return f->AutoStretch; });
    for (int round = 0; round < (stretching ? 4 : 1); ++round) {
      PrintContext counting = context;
      Pass(report, pageCounter, counting).Run();
      const bool held = counting.pageNumber == context.pageCount;
      context.pageCount = counting.pageNumber;
      if (held) break;
    }
  }
  Pass(report, &sink, context).Run();
  if (report.AfterPrint) report.AfterPrint(report);
  return true;
}

}  // namespace virelo::engine
