// The generation pass: raises the report's events in their fixed order and
// hands every band instance to a sink at the moment it is laid out.
//
//   1. BeforePrint (PrintReport preset true); nothing more when it says false.
//   2. The report's OnNeedData (MoreData preset true). When it answers true:
//      the first title band once, then repeatedly the first detail band, the
//      sub-detail loops of the sub-detail bands attached to the report (in
//      the order the report owns them) and a new OnNeedData (preset false),
//      until it answers false; then the first summary band.
//   3. A sub-detail loop: its OnNeedData (preset true); when true, its header
//      band, then repeatedly the band, the loops of the sub-details attached
//      to it and a new OnNeedData (preset false); then its footer band.
//   4. AfterPrint, at the end of the pass that goes to the output.
// Every band brings its chain of child bands right behind it. Page headers
// and footers are the layout's to place on every page. A sub-detail's group
// is open from before its header band to before its footer band.
#pragma once

#include <vector>

#include "engine/labels.h"
#include "engine/report.h"

namespace virelo::engine {

// One band instance of a pass, in the order it was laid out, as tall as a
// layout made it: what a band kept with the ones after it looks ahead to.
struct LaidBand {
  const TQRCustomBand* band = nullptr;
  double height = 0;
};
using PassHeights = std::vector<LaidBand>;

class BandSink {
 public:
  virtual ~BandSink() = default;
  virtual void BeginPass(TQuickRep& /*report*/, PrintContext& /*context*/) {}
  // The band's fields hold what they print now; read them before returning.
  // A sink that makes pages keeps context.pageNumber at the page it fills.
  virtual void LayOut(const TQRCustomBand& band, PrintContext& context) = 0;
  virtual void EndPass(TQuickRep& /*report*/, PrintContext& /*context*/) {}
  // A sub-detail's run of records begins: before its header band, once its
  // first record is known to come.
  virtual void GroupOpened(const TQRSubDetail& /*subDetail*/) {}
  virtual void GroupClosed(const TQRSubDetail& /*subDetail*/) {}
  // A sink that measures records the bands of its next passes into `into`
  // (none: it stops); one that keeps bands together reads `ahead`, the same
  // pass measured before.
  virtual void Measure(PassHeights* /*into*/) {}
  virtual void LookAhead(const PassHeights* /*ahead*/) {}
};

// Runs one pass into the sink. Returns false, doing nothing, when a pass of
// the same report is already running. When a band prints the page count, the
// pass is first laid out into pageCounter, a sink that keeps no pages, and the
// page it ends on is the count; without a counter the count prints 0. A
// report with bands kept with the next (KeepWithNext) is first measured
// through pageCounter; without a counter they are laid out as any other band.
bool RunGenerationPass(TQuickRep& report, BandSink& sink, std::int64_t clock, BandSink* pageCounter = nullptr);

}  // namespace virelo::engine
