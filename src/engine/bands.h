// Bands: the horizontal strips a report is laid out from.
#pragma once

#include <functional>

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
  rbChild,
};

std::string_view BandTypeName(TQRBandType type);

class TQRCustomBand : public TQRPrintable {
 public:
  explicit TQRCustomBand(TQRBandType type);
  ~TQRCustomBand() override;

  TQRBandType BandType() const { return bandType_; }
  void SetBandType(TQRBandType type);

  // Joining or leaving a report puts the band into or out of its band list.
  void SetParent(TControl* parent) override;
  TQuickRep* ParentReport() const;

  bool AlignToBottom = false;
  bool ForceNewColumn = false;
  bool ForceNewPage = false;

 protected:
  void BandsChanged();  // the report re-establishes its band order

 private:
  TQRBandType bandType_;
};

class TQRBand : public TQRCustomBand {
 public:
  explicit TQRBand(TQRBandType type = TQRBandType::rbTitle) : TQRCustomBand(type) {}
};

class TQRChildBand : public TQRCustomBand {
 public:
  TQRChildBand() : TQRCustomBand(TQRBandType::rbChild) {}
  TQRCustomBand* ParentBand() const { return parentBand_; }
  void SetParentBand(TQRCustomBand* band);

 private:
  TQRCustomBand* parentBand_ = nullptr;
};

class TQRSubDetail : public TQRCustomBand {
 public:
  using NeedDataEvent = std::function<void(TComponent& sender, bool& moreData)>;

  TQRSubDetail() : TQRCustomBand(TQRBandType::rbSubDetail) {}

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
  TQRSubDetail* MasterSubDetail() const;

  bool PrintBefore = false;
  NeedDataEvent OnNeedData;

 private:
  TComponent* master_ = nullptr;
  TQRCustomBand* headerBand_ = nullptr;
  TQRCustomBand* footerBand_ = nullptr;
};

}  // namespace virelo::engine
