/*
 * Produces the string a text field prints and the quoted form in which a constant text is stored
 * as an expression. PrintText reads the current values from PrintContext and changes nothing in
 * the field, so the layout may ask again when it rebuilds a band. QuoteExpression and
 * TQRExpr::PrintText are inverses and have to change together.
 */
#include "engine/labels.h"

#include <ctime>

#include "platform/system.h"

namespace virelo::engine {
namespace {

// Day first, as Spanish-speaking readers expect: 22/12/2026 18:05:09.
std::string FormatClock(std::int64_t clock, const char* format) {
  const std::tm tm = platform::UtcTime(clock);
  char buffer[64];
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
  // strftime returns 0 when the result does not fit, which gives an empty string instead of
  // unspecified buffer contents.
  return std::string(buffer, n);
}

}  // namespace

std::string_view SysDataName(TQRSysDataType data) {
  switch (data) {
    case TQRSysDataType::qrsTime: return "time";
    case TQRSysDataType::qrsDate: return "date";
    case TQRSysDataType::qrsDateTime: return "date and time";
    case TQRSysDataType::qrsDetailNo: return "detail number";
    case TQRSysDataType::qrsDetailCount: return "detail count";
    case TQRSysDataType::qrsPageNumber: return "page number";
    case TQRSysDataType::qrsReportTitle: return "report title";
    case TQRSysDataType::qrsPageCount: return "page count";
  }
  return "?";
}

TQRCustomLabel::TQRCustomLabel() {
  Size().widthPt = 25.0 * kPointsPerMm;
  Size().heightPt = 5.0 * kPointsPerMm;
}

void TQRLabel::SetName(const std::string& name) {
  // Only an empty caption is filled, so naming a label A and later B leaves A as its caption.
  if (Caption().empty()) SetCaption(name);
  TQRCustomLabel::SetName(name);
}

std::string TQRSysData::PrintText(const PrintContext& c) const {
  switch (Data) {
    case TQRSysDataType::qrsTime: return Text + FormatClock(c.clock, "%H:%M:%S");
    case TQRSysDataType::qrsDate: return Text + FormatClock(c.clock, "%d/%m/%Y");
    case TQRSysDataType::qrsDateTime: return Text + FormatClock(c.clock, "%d/%m/%Y %H:%M:%S");
    case TQRSysDataType::qrsDetailNo: return Text + std::to_string(c.detailNumber);
    case TQRSysDataType::qrsDetailCount: return Text + std::to_string(c.detailCount);
    case TQRSysDataType::qrsPageNumber: return Text + std::to_string(c.pageNumber);
    case TQRSysDataType::qrsReportTitle: return Text + c.reportTitle;
    case TQRSysDataType::qrsPageCount: return Text + std::to_string(c.pageCount);
  }
  return Text;
}

std::string TQRExpr::PrintText(const PrintContext&) const {
  const std::string& e = Expression;
  // Text not enclosed in quotes is returned as it stands, without evaluation. The size test keeps
  // a single quote from counting as both opening and closing one.
  if (e.size() < 2 || e.front() != '\'' || e.back() != '\'') return e;
  // Doubled quotes stand for one; a lone quote inside (definitions do not
  // double them) is kept as it is.
  std::string text;
  text.reserve(e.size() - 2);
  for (std::size_t i = 1; i + 1 < e.size(); ++i) {
    text += e[i];
    // Steps over the second quote of a pair. The bound leaves out the closing quote, so 'a'' gives
    // a' and does not pair its last two quotes.
    if (e[i] == '\'' && i + 2 < e.size() && e[i + 1] == '\'') ++i;
  }
  return text;
}

std::string QuoteExpression(std::string_view text) {
  std::string e;
  e.reserve(text.size() + 2);
  e += '\'';
  for (char c : text) {
    e += c;
    if (c == '\'') e += '\'';
  }
  e += '\'';
  return e;
}

}  // namespace virelo::engine
