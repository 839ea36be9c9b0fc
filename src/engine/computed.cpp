/*
 * Turns the item texts of detail and sub-detail bands into running values that computed fields
 * print. BeginPass resolves the fields' source names into a table of bands, items and users; Read
 * copies the item texts while they are current, and Placed later feeds those copies into the
 * fields. Records hold their texts by position in that table, so a record must be placed in the
 * pass that read it. PrintText only formats what has been gathered so far.
 */
#include "engine/computed.h"

#include <algorithm>

#include "engine/report.h"
#include "texts/texts.h"

namespace virelo::engine {

void TQRComputed::SetMask(std::string_view mask) {
  maskText_.assign(mask);
  mask_ = NumberMask(mask);
}

void TQRComputed::Clear() {
  sum_ = minimum_ = maximum_ = Decimal();
  numbers_ = records_ = 0;
  last_.clear();
  anyText_ = false;
}

void TQRComputed::TakeNumber(const Decimal& value) {
  sum_.Add(value);
  // Clear leaves both extremes at zero, so the first number has to replace them: after 5 and 8 the
  // minimum is 5, not 0.
  if (numbers_ == 0 || Decimal::Compare(value, minimum_) < 0) minimum_ = value;
  if (numbers_ == 0 || Decimal::Compare(value, maximum_) > 0) maximum_ = value;
  ++numbers_;
}

void TQRComputed::TakeText(std::string_view text) {
  last_.assign(text);
  anyText_ = true;
}

std::string TQRComputed::PrintText(const PrintContext&) const {
  const TQuickRep* report = Report();
  const char decimal = report ? report->DecimalSeparator() : ',';
  std::string text;
  switch (Operation) {
    case CalcOperation::Sum: text = mask_.Format(sum_, decimal); break;
    case CalcOperation::Count: text = mask_.Format(Decimal::FromInteger(records_), decimal); break;
    case CalcOperation::Average:
      // With no numbers there is nothing to divide by; the text stays empty and prints as a space,
      // while a sum still formats its zero.
      if (numbers_ > 0) text = mask_.Format(sum_.DividedBy(numbers_), decimal);
      break;
    case CalcOperation::Minimum:
      if (numbers_ > 0) text = mask_.Format(minimum_, decimal);
      break;
    case CalcOperation::Maximum:
      if (numbers_ > 0) text = mask_.Format(maximum_, decimal);
      break;
    case CalcOperation::Last: {
      Decimal number;
      // The mask applies only if one is set and the text reads as a number; otherwise the last
      // text is printed unchanged.
      text = !maskText_.empty() && ReadNumber(last_, decimal, number) ? mask_.Format(number, decimal) : last_;
      break;
    }
  }
  // As a value the host leaves empty prints: the field's line list stays unprinted.
  return text.empty() ? std::string(" ") : text;
}

void ComputedValues::BeginPass(TQuickRep& report) {
  report_ = &report;
  fields_.clear();
  sources_.clear();
  // Points into sources_, which has just been emptied.
  lastFound_ = nullptr;
  notice_.clear();
  decimal_ = report.DecimalSeparator();

  std::unordered_map<const TQRCustomBand*, const TQRSubDetail*> groupOf;
  for (std::size_t i = 0; i < report.ComponentCount(); ++i) {
    const auto* sd = dynamic_cast<const TQRSubDetail*>(report.Component(i));
    if (!sd || sd->ParentReport() != &report) continue;
    groupOf[sd] = sd;
    if (sd->HeaderBand()) groupOf[sd->HeaderBand()] = sd;
    if (sd->FooterBand()) groupOf[sd->FooterBand()] = sd;
  }
  for (TQRCustomBand* band : report.Bands()) {
    // A child band belongs to the group of the band its chain hangs from.
    const TQRCustomBand* root = band;
    // The guard ends a chain that loops back on itself: with 3 bands it stops after 4 steps.
    for (std::size_t guard = 0; root->AsChildBand() && root->AsChildBand()->ParentBand() &&
                                guard++ <= report.BandCount();) {
      root = root->AsChildBand()->ParentBand();
    }
    const auto group = groupOf.find(root);
    for (std::size_t i = 0; i < band->ControlCount(); ++i) {
      auto* field = dynamic_cast<TQRComputed*>(band->Control(i));
      if (!field) continue;
      field->Clear();
      fields_.push_back({field, band, group == groupOf.end() ? nullptr : group->second});
    }
  }
  for (const Field& f : fields_) {
    const TQRCustomBand* from = report.BandNamed(f.field->SourceBand);
    // A field without a usable source stays in fields_, so it is still cleared and printed but
    // never fed.
    if (!from || (from->BandType() != TQRBandType::rbDetail && from->BandType() != TQRBandType::rbSubDetail)) continue;
    auto band = std::find_if(sources_.begin(), sources_.end(), [&](const SourceBand& s) { return s.band == from; });
    if (band == sources_.end()) band = sources_.insert(sources_.end(), SourceBand{from, {}, {}});
    // Without an item only Count has something to gather, the records themselves; other operations
    // stay in their cleared state.
    if (f.field->SourceItem.empty()) {
      if (f.field->Operation == CalcOperation::Count) band->counters.push_back(f.field);
      continue;
    }
    const std::ptrdiff_t index = from->ControlIndex(f.field->SourceItem);
    const auto* label = index >= 0 ? dynamic_cast<const TQRCustomLabel*>(from->Control(static_cast<std::size_t>(index)))
                                   : nullptr;
    // Another computed field is no item of the record.
    if (!label || dynamic_cast<const TQRComputed*>(label)) continue;
    // Fields reading the same item share one entry, so its text is read and parsed once per
    // record.
    auto item = std::find_if(band->items.begin(), band->items.end(),
                             [&](const Source& s) { return s.item == static_cast<std::size_t>(index); });
    if (item == band->items.end()) {
      item = band->items.insert(band->items.end(), Source{static_cast<std::size_t>(index), label, false, {}});
    }
    item->numeric = item->numeric || f.field->ReadsNumbers();
    item->users.push_back(f.field);
  }
}

bool ComputedValues::Holds(const TQRCustomBand& band) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const Field& f) { return f.band == &band; });
}

const ComputedValues::SourceBand* ComputedValues::Find(const TQRCustomBand* band) const {
  // Saves the search when the same band is asked for again; the pointer holds because sources_
  // changes only in BeginPass.
  if (lastFound_ && lastFound_->band == band) return lastFound_;
  for (const SourceBand& s : sources_) {
    if (s.band == band) return lastFound_ = &s;
  }
  return nullptr;
}

void ComputedValues::Read(const TQRCustomBand& band, const PrintContext& context, Record& record) const {
  record.band = &band;
  const SourceBand* source = sources_.empty() ? nullptr : Find(&band);
  if (!source) {
    // A null band marks a record with nothing to count, and Placed skips it whatever texts it
    // still holds.
    record.band = nullptr;
    return;
  }
  record.texts.resize(source->items.size());
  for (std::size_t i = 0; i < source->items.size(); ++i) {
    record.texts[i] = source->items[i].label->PrintText(context);
  }
}

void ComputedValues::Placed(const Record& record) {
  if (!record.band) return;
  const SourceBand* source = Find(record.band);
  if (!source) return;
  for (TQRComputed* counter : source->counters) counter->TakeRecord();
  for (std::size_t i = 0; i < source->items.size() && i < record.texts.size(); ++i) {
    const Source& item = source->items[i];
    const std::string& text = record.texts[i];
    // Blank texts are neither parsed nor counted, though Last takes them. An unreadable text adds
    // no number but still counts: from 10, x and 20 an average is 30 / 2 = 15 and a count is 3.
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    Decimal number;
    bool isNumber = false;
    if (item.numeric && !blank) {
      isNumber = ReadNumber(text, decimal_, number);
      if (!isNumber && notice_.empty()) {
        notice_ = texts::NotANumber(text, record.band->Name(), item.label->Name());
      }
    }
    for (TQRComputed* field : item.users) {
      switch (field->Operation) {
        case CalcOperation::Last: field->TakeText(text); break;
        case CalcOperation::Count:
          if (!blank) field->TakeRecord();
          break;
        default:
          if (isNumber) field->TakeNumber(number);
          break;
      }
    }
  }
}

void ComputedValues::PageStarted() {
  for (const Field& f : fields_) {
    if (f.field->Reset == CalcReset::Page) f.field->Clear();
  }
}

void ComputedValues::RunStarted(const TQRSubDetail& subDetail) {
  for (const Field& f : fields_) {
    // Only fields grouped under exactly this sub-detail match, not those of sub-details nested
    // below it. A field in a band of no group has a null group here and keeps adding up through
    // the pass.
    if (f.field->Reset == CalcReset::Group && f.group == &subDetail) f.field->Clear();
  }
}

}  // namespace virelo::engine
