// Computed fields: sums, counts, averages, extremes and last values of a
// detail or sub-detail band's item, taken as the layout places that band.
//
// The layout drives them through ComputedValues:
//   BeginPass        every computed field starts afresh, so the page-counting
//                    pass and the pass that prints see the same values
//   Read             a flowing band's values, read while its fields hold them
//                    (the feed overwrites them with the next record)
//   Placed           the values count, at the moment the band is finally put
//                    on its page: a page footer then shows what its page holds
//   PageStarted      fields reset by page start again
//   RunStarted       fields reset by group, in the header, footer or band of
//                    the sub-detail whose run starts, start again
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/labels.h"
#include "engine/numbers.h"

namespace virelo::engine {

class TQuickRep;
class TQRCustomBand;
class TQRSubDetail;

enum class CalcOperation { Sum, Average, Minimum, Maximum, Count, Last };
enum class CalcReset { Report, Page, Group };

class TQRComputed : public TQRCustomLabel {
 public:
  CalcOperation Operation = CalcOperation::Sum;
  // As written: BANDA.CAMPO, or BANDA alone for a count of records.
  std::string SourceBand, SourceItem;
  CalcReset Reset = CalcReset::Report;

  const std::string& Mask() const { return maskText_; }
  void SetMask(std::string_view mask);
  // Whether the operation reads its item's values as numbers.
  bool ReadsNumbers() const {
    return Operation != CalcOperation::Count && Operation != CalcOperation::Last;
  }

  // The value so far, formatted; never empty, so the line list never prints.
  std::string PrintText(const PrintContext& context) const override;

  void Clear();
  void TakeNumber(const Decimal& value);
  void TakeText(std::string_view text);
  void TakeRecord() { ++records_; }

 private:
  std::string maskText_;
  NumberMask mask_;
  Decimal sum_, minimum_, maximum_;
  std::uint32_t numbers_ = 0;  // values read as numbers
  std::uint32_t records_ = 0;  // records counted
  std::string last_;
  bool anyText_ = false;
};

class ComputedValues {
 public:
  // One flowing band's values: the text of each item a computed field reads.
  struct Record {
    const TQRCustomBand* band = nullptr;
    std::vector<std::string> texts;  // by source of the band, in ComputedValues' order
  };

  void BeginPass(TQuickRep& report);
  bool Any() const { return !fields_.empty(); }
  // Whether the band holds computed fields of its own (it then shows them as they are once it counts).
  bool Holds(const TQRCustomBand& band) const;

  void Read(const TQRCustomBand& band, const PrintContext& context, Record& record) const;
  void Placed(const Record& record);
  void PageStarted();
  void RunStarted(const TQRSubDetail& subDetail);

  // The first value a numeric field could not read in this pass, as a message; empty when none.
  const std::string& Notice() const { return notice_; }

 private:
  // An item of a flowing band some computed fields read.
  struct Source {
    std::size_t item;
    const TQRCustomLabel* label;
    bool numeric = false;  // some user reads it as a number
    std::vector<TQRComputed*> users;
  };
  struct SourceBand {
    const TQRCustomBand* band;
    std::vector<Source> items;
    std::vector<TQRComputed*> counters;  // counts of the band's records
  };
  struct Field {
    TQRComputed* field;
    const TQRCustomBand* band;       // where it prints
    const TQRSubDetail* group;       // the sub-detail whose runs reset it, if any
  };
  const SourceBand* Find(const TQRCustomBand* band) const;

  TQuickRep* report_ = nullptr;
  std::vector<Field> fields_;
  std::vector<SourceBand> sources_;
  mutable const SourceBand* lastFound_ = nullptr;
  char decimal_ = ',';
  std::string notice_;
};

}  // namespace virelo::engine
