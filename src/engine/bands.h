// Bands: the horizontal strips a report is laid out from.
#pragma once

#include <functional>
#include <string>

#include "engine/printable.h"

namespace virelo::engine {

enum class TQRBandType {
  rbTitle,
  rbPageHeader,
  rbDetail,
  rbPageFooter,
  rbSummary,
  rbGroupHeader,
  rbGroupFooter,
  rbSubDetail,
  rbColumnHeader,
  rbChild,  // the last: engine/type_words.h counts its rows up to it
};

std::string_view BandTypeName(TQRBandType type);

class TQRChildBand;
class TQRSubDetail;

class TQRCustomBand : public TQRPrintable {
 public:
  explicit TQRCustomBand(TQRBandType type);
  ~TQRCustomBand() override;

  TQRBandType BandType() const { return bandType_; }
  void SetBandType(TQRBandType type);

  // The band as a child band or sub-detail, if it is one; cheaper than a
  // cast, for the order rules that ask it of every band.
  virtual TQRChildBand* AsChildBand() { return nullptr; }
  virtual TQRSubDetail* AsSubDetail() { return nullptr; }
  const TQRChildBand* AsChildBand() const { return const_cast<TQRCustomBand*>(this)->AsChildBand(); }
  const TQRSubDetail* AsSubDetail() const { return const_cast<TQRCustomBand*>(this)->AsSubDetail(); }

  // Joining or leaving a report puts the band into or out of its band list.
  void SetParent(TControl* parent) override;
  TQuickRep* ParentReport() const;
  void SetName(const std::string& name) override;

  bool AlignToBottom = false;
  bool ForceNewColumn = false;
  bool ForceNewPage = false;
  // Kept in the column of the band that follows it (see engine/layout.h).
  bool KeepWithNext = false;
  // A group header printed again at the top of each column its group goes on in.
  bool RepeatOnNewPage = false;

 protected:
  void BandsChanged();  // the report re-establishes its band order

 private:
  friend class TQuickRep;
  friend class BandArranger;
  friend class TQRChildBand;
  friend class TQRSubDetail;

  TQRBandType bandType_;
  // Links other bands hold to this one, counted so the report can tell a
  // change with a known outcome from one that needs the whole order again.
  int childLinks_ = 0;       // child bands naming this one as their parent band
  int groupLinks_ = 0;       // sub-details holding this one as header or footer band
  int subDetailLinks_ = 0;   // sub-details naming this one as master
  // Scratch for the report that lists the band: its position in a list being
  // arranged, and its band number; each use checks it against its own list.
  std::size_t arrangeIndex_ = 0;
  mutable std::size_t number_ = 0;
  // Set once a sub-detail's own part is gone, while the band still leaves its report.
  bool subDetailGone_ = false;
};

class TQRBand : public TQRCustomBand {
 public:
  explicit TQRBand(TQRBandType type = TQRBandType::rbTitle) : TQRCustomBand(type) {}
};

class TQRChildBand : public TQRCustomBand {
 public:
  TQRChildBand() : TQRCustomBand(TQRBandType::rbChild) {}
  TQRChildBand* AsChildBand() override { return this; }
  using TQRCustomBand::AsChildBand;
  TQRCustomBand* ParentBand() const { return parentBand_; }
  void SetParentBand(TQRCustomBand* band);

 private:
  TQRCustomBand* parentBand_ = nullptr;
};

class TQRSubDetail : public TQRCustomBand {
 public:
  using NeedDataEvent = std::function<void(TComponent& sender, bool& moreData)>;

  TQRSubDetail() : TQRCustomBand(TQRBandType::rbSubDetail) {}
  ~TQRSubDetail() override { subDetailGone_ = true; }
  TQRSubDetail* AsSubDetail() override { return this; }
  using TQRCustomBand::AsSubDetail;

  // The report, a band or none.
  TComponent* Master() const { return master_; }
  void SetMaster(TComponent* master);
  // Giving a header or footer band turns it into a group header or footer.
  TQRCustomBand* HeaderBand() const { return headerBand_; }
  void SetHeaderBand(TQRCustomBand* band);
  TQRCustomBand* FooterBand() const { return footerBand_; }
  void SetFooterBand(TQRCustomBand* band);

  // The master sub-detail band this one prints under; none when it prints
  // under the report (master is the report, a plain band, none or itself).
  // A master that is being taken apart is no sub-detail any more.
  TQRSubDetail* MasterSubDetail() const {
    return masterSubDetail_ && !masterSubDetail_->subDetailGone_ ? masterSubDetail_ : nullptr;
  }

  // Takes effect at the next change of the band order, as it always has.
  bool PrintBefore() const { return printBefore_; }
  void SetPrintBefore(bool before);
  NeedDataEvent OnNeedData;

 private:
  void SetGroupBand(TQRCustomBand*& slot, TQRCustomBand* band, bool header);

  bool printBefore_ = false;
  TComponent* master_ = nullptr;
  // Known when the master is set: the order rules ask it of every sub-detail.
  TQRSubDetail* masterSubDetail_ = nullptr;
  TQRCustomBand* headerBand_ = nullptr;
  TQRCustomBand* footerBand_ = nullptr;
};

}  // namespace virelo::engine
