// Text fields: labels, system data and constant expressions.
#pragma once

#include <cstdint>
#include <string>

#include "engine/printable.h"
#include "platform/strings.h"

namespace virelo::engine {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
// Where a text's lines sit within its field's height.
enum class TVerticalAlignment { vaTop, vaCenter, vaBottom };

enum class TQRSysDataType {
  qrsTime,
  qrsDate,
  qrsDateTime,
  qrsDetailNo,
  qrsDetailCount,
  qrsPageNumber,
  qrsReportTitle,
  qrsPageCount,
};

std::string_view SysDataName(TQRSysDataType data);

// What a field may need to know about the moment it is laid out.
struct PrintContext {
  std::int64_t clock = 0;      // seconds since 1970, local wall time already applied
  int detailNumber = 0;        // of the current detail record, from 1
  int detailCount = 0;         // detail records of the pass
  int pageNumber = 1;
  int pageCount = 0;           // pages of the pass, known when a band prints it
  std::string reportTitle;
};

class TQRCustomLabel : public TQRPrintable {
 public:
  TQRCustomLabel();

  const std::string& Caption() const { return caption_; }
  // Assigning in place reuses the caption's storage: the feed sets one per field and record.
  void SetCaption(std::string_view caption) { caption_.assign(caption); }
  platform::TStringList& Lines() { return lines_; }
  const platform::TStringList& Lines() const { return lines_; }

  TAlignment Alignment = TAlignment::taLeftJustify;
  TVerticalAlignment VerticalAlignment = TVerticalAlignment::vaTop;
  bool AutoSize = false;
  bool AutoStretch = false;
  bool WordWrap = true;

  // The text the field prints now; an empty result prints the line list.
  virtual std::string PrintText(const PrintContext& /*context*/) const { return caption_; }

 private:
  std::string caption_;
  platform::TStringList lines_;
};

class TQRLabel : public TQRCustomLabel {
 public:
  // A label takes its new name as caption while the caption is empty.
  void SetName(const std::string& name) override;
};

class TQRSysData : public TQRCustomLabel {
 public:
  TQRSysDataType Data = TQRSysDataType::qrsTime;
  std::string Text;  // printed in front of the data

  std::string PrintText(const PrintContext& context) const override;
};

class TQRExpr : public TQRCustomLabel {
 public:
  std::string Expression;

  // A string constant prints its text: 'It''s' prints It's.
  std::string PrintText(const PrintContext& context) const override;
};

// The expression language's string constant for a text (quotes doubled).
std::string QuoteExpression(std::string_view text);

}  // namespace virelo::engine
