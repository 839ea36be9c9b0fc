/*
 * Turns a report, with its page, printers, bands and their controls, into JSON text for a host.
 * The text goes through a streaming writer that remembers only the open nesting levels, the bytes
 * counted so far and whether a key awaits its value. DescribeReport opens the root object and
 * works down through Band and Item to Label, each adding its object to the same writer. Links
 * between bands become numbers from a table built before the first band is written. Bytes that do
 * not fit are still counted, so a run without a buffer yields the size a second run needs.
 */
#include "library/describe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "engine/computed.h"
#include "engine/graphic_fields.h"
#include "engine/labels.h"
#include "engine/qrprinter.h"
#include "platform/encoding.h"
#include "runtime/RepDef.h"

namespace virelo::library {
namespace {

using namespace virelo::engine;

// The text goes straight into the caller's buffer as it is made: a report of
// many fields held as a tree and then as text would take several times the
// report's own memory. The layout is the JSON library's dump(2) (two spaces a
// level, keys in byte order), which hosts have read from the start; every
// object below writes its members in that order.
class JsonWriter {
 public:
  // A null buffer is fine with a capacity of 0: Put then only counts. The buffer stays the
  // caller's, and no terminating zero is written.
  JsonWriter(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  // The length of the whole text, which is more than the capacity when the text was cut.
  std::size_t Length() const { return length_; }

  void BeginObject() { Open('}'); }
  void BeginArray() { Open(']'); }
  // Closes the innermost open level, so each BeginObject or BeginArray needs exactly one End. The
  // opening bracket is held back until the first member, which is why an empty level is still
  // unwritten here and comes out whole as {} or [].
  void End() {
    const Level level = levels_[--depth_];
    if (level.members == 0) {
      Put(level.close == '}' ? "{}" : "[]");
      return;
    }
    Put('\n');
    // depth_ has already dropped, so the closing bracket lines up with the line that opened the
    // level.
    Indent(depth_);
    Put(level.close);
  }

  // Must be followed by exactly one value or Begin call. keyed_ makes that value continue on the
  // key's line instead of counting as a new member.
  void Key(std::string_view key) {
    NextMember();
    Put('"');
    Put(key);  // the keys below are plain ASCII
    Put("\": ");
    keyed_ = true;
  }

  void Null() {
    BeforeValue();
    Put("null");
  }
  void Bool(bool v) {
    BeforeValue();
    Put(v ? "true" : "false");
  }
  void Int(std::int64_t v) {
    BeforeValue();
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    Put(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
  }
  void Double(double v) {
    BeforeValue();
    // JSON has no way to write infinity or NaN, and the library's to_chars accepts finite numbers
    // only.
    if (!std::isfinite(v)) {
      Put("null");
      return;
    }
    // The JSON library's own shortest form ("12.0", "4.25"), so numbers read as before.
    char digits[64];
    const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, v);
    Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  // Host texts may be Windows-1252; JSON texts are UTF-8.
  void HostText(std::string_view bytes) {
    // The choice is made for the text as a whole. España in Windows-1252 holds the byte F1
    // followed by a plain letter, which is not valid UTF-8, so it is converted; plain ASCII passes
    // unchanged either way.
    if (platform::IsValidUtf8(bytes)) {
      String(bytes);
    } else {
      String(platform::AnsiToUtf8(bytes));
    }
  }
  // Copies unescaped stretches in one go and stops only at characters JSON requires escaped. For
  // a"b it writes a at the quote, then the escaped quote, and the final Put adds b.
  void String(std::string_view utf8) {
    BeforeValue();
    Put('"');
    std::size_t plain = 0;  // start of the run not yet written
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      // Unsigned, so the bytes of multi-byte UTF-8 characters count as 0x80 and up and pass
      // through; as signed chars they would look like control characters.
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      Put(utf8.substr(plain, i - plain));
      plain = i + 1;
      switch (c) {
        case '"': Put("\\\""); break;
        case '\\': Put("\\\\"); break;
        case '\b': Put("\\b"); break;
        case '\f': Put("\\f"); break;
        case '\n': Put("\\n"); break;
        case '\r': Put("\\r"); break;
        case '\t': Put("\\t"); break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
          Put(std::string_view(escaped, sizeof escaped));
        }
      }
    }
    Put(utf8.substr(plain));
    Put('"');
  }

  // Members and elements by their C++ type, as the JSON library maps them.
  template <class T>
  void Value(T v) {
    // bool has to be tested first, because it is an integral type too and would otherwise be
    // written as 0 or 1.
    if constexpr (std::is_same_v<T, bool>) {
      Bool(v);
    } else if constexpr (std::is_integral_v<T>) {
      Int(v);
    } else {
      static_assert(std::is_floating_point_v<T>);
      Double(v);
    }
  }
  template <class T>
  void Member(std::string_view key, T v) {
    Key(key);
    Value(v);
  }
  void TextMember(std::string_view key, std::string_view utf8) {
    Key(key);
    String(utf8);
  }
  void HostTextMember(std::string_view key, std::string_view bytes) {
    Key(key);
    HostText(bytes);
  }

 private:
  struct Level {
    char close;
    std::size_t members;
  };
  // Seven levels at most: report, bands, band, items, item, font, styles.
  static constexpr std::size_t kMaxDepth = 8;

  void Open(char close) {
    BeforeValue();
    // Only pushes the level; NextMember or End writes its bracket later. Nesting must stay within
    // kMaxDepth, so raise that before adding deeper objects.
    levels_[depth_++] = Level{close, 0};
  }
  // An array's element starts its own line; an object's value follows its key.
  void BeforeValue() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    // The root value has no enclosing level and so gets no separator or indent.
    if (depth_ > 0) NextMember();
  }
  void NextMember() {
    Level& level = levels_[depth_ - 1];
    // The first member brings out the held-back opening bracket, later ones the comma that ends
    // the line before.
    if (level.members++ == 0) {
      Put(level.close == '}' ? "{\n" : "[\n");
    } else {
      Put(",\n");
    }
    Indent(depth_);
  }
  void Indent(std::size_t depth) {
    static constexpr std::string_view kSpaces = "                                ";
    Put(kSpaces.substr(0, 2 * depth));
  }
  void Put(char c) {
    if (length_ < capacity_) buffer_[length_] = c;
    ++length_;
  }
  void Put(std::string_view s) {
    // Copies what still fits and counts everything. With capacity 10 and length 8, five bytes put
    // two in the buffer and bring the length to 13. The outer test also keeps the subtraction from
    // wrapping once the length has passed the capacity.
    if (length_ < capacity_) std::memcpy(buffer_ + length_, s.data(), std::min(s.size(), capacity_ - length_));
    length_ += s.size();
  }

  char* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  Level levels_[kMaxDepth];
  std::size_t depth_ = 0;
  bool keyed_ = false;
};

void Font(JsonWriter& w, const platform::TFont& f) {
  w.BeginObject();
  w.Member("color", f.Color);
  w.HostTextMember("name", f.Name);
  w.Member("size", f.Size);
  w.Key("styles");
  w.BeginArray();
  if (f.Style & platform::fsBold) w.String("bold");
  if (f.Style & platform::fsItalic) w.String("italic");
  if (f.Style & platform::fsUnderline) w.String("underline");
  if (f.Style & platform::fsStrikeOut) w.String("strike-out");
  w.End();
  w.End();
}

// Takes null for a control that is not printable, and then leaves the size member out altogether.
void Size(JsonWriter& w, const TQRPrintable* p) {
  if (!p) return;
  const TQRSize& s = p->Size();
  w.Key("size");
  w.BeginObject();
  w.Member("height", s.Height());
  w.Member("left", s.Left());
  w.Member("top", s.Top());
  w.Member("width", s.Width());
  w.End();
}

std::string_view AlignmentName(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify: return "left";
    case TAlignment::taRightJustify: return "right";
    case TAlignment::taCenter: return "center";
  }
  return "?";
}

std::string_view PenStyleName(platform::TPenStyle s) {
  using platform::TPenStyle;
  switch (s) {
    case TPenStyle::psSolid: return "solid";
    case TPenStyle::psDash: return "dash";
    case TPenStyle::psDot: return "dot";
    case TPenStyle::psDashDot: return "dash-dot";
    case TPenStyle::psDashDotDot: return "dash-dot-dot";
    case TPenStyle::psClear: return "clear";
    case TPenStyle::psInsideFrame: return "inside frame";
  }
  return "?";
}

// The computation as the definition writes it: SUMA LINEA.IMPORTE REINICIA GRUPO.
std::string Computation(const TQRComputed& field) {
  static constexpr std::pair<CalcOperation, std::string_view> kOperations[] = {
      {CalcOperation::Sum, "SUMA"},       {CalcOperation::Average, "PROMEDIO"}, {CalcOperation::Minimum, "MINIMO"},
      {CalcOperation::Maximum, "MAXIMO"}, {CalcOperation::Count, "CUENTA"},     {CalcOperation::Last, "ULTIMO"}};
  std::string text;
  for (const auto& [operation, word] : kOperations) {
    if (operation == field.Operation) text = word;
  }
  // The item is optional: a count over a band alone reads CUENTA LINEA. A reset that is neither
  // group nor page adds no REINICIA part.
  text += " " + field.SourceBand;
  if (!field.SourceItem.empty()) text += "." + field.SourceItem;
  text += field.Reset == CalcReset::Group ? " REINICIA GRUPO" : field.Reset == CalcReset::Page ? " REINICIA PAGINA" : "";
  return text;
}

void Label(JsonWriter& w, const TQRCustomLabel& label, int number) {
  const auto* computed = dynamic_cast<const TQRComputed*>(&label);
  const auto* sys = dynamic_cast<const TQRSysData*>(&label);
  // Looked for only when the label is not system data, so that system data is never reported as a
  // constant. Where both would match, a constant also goes before a computed field, here and in
  // the kind member below.
  const auto* expr = sys ? nullptr : dynamic_cast<const TQRExpr*>(&label);
  const auto& lines = label.Lines().Lines();
  // The first line starting with FORMATO= supplies the format: FORMATO=0.00 gives 0.00. The match
  // is case-sensitive, and the line still appears under lines as well.
  const auto format = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.size() >= 8 && line.compare(0, 8, "FORMATO=") == 0;
  });
  w.BeginObject();
  w.TextMember("alignment", AlignmentName(label.Alignment));
  w.Member("autoSize", label.AutoSize);
  w.Member("autoStretch", label.AutoStretch);
  // Exactly one of these four members is written. Their names all sort between autoStretch and
  // font, so the order of the tests does not disturb the key order.
  if (sys) {
    w.TextMember("data", SysDataName(sys->Data));
  } else if (expr) {
    w.HostTextMember("expression", expr->Expression);
  } else if (computed) {
    w.HostTextMember("computation", Computation(*computed));
  } else {
    w.HostTextMember("caption", label.Caption());
  }
  w.Key("font");
  Font(w, label.Font());
  if (format != lines.end()) w.HostTextMember("format", std::string_view(*format).substr(8));
  w.TextMember("kind", sys ? "system data" : expr ? "constant" : computed ? "computed" : "text");
  w.Key("lines");
  w.BeginArray();
  for (const std::string& line : lines) w.HostText(line);
  w.End();
  w.HostTextMember("name", label.Name());
  w.Member("number", number);
  w.Member("ownFont", !label.ParentFont());
  Size(w, &label);
  if (sys) w.HostTextMember("text", sys->Text);
  if (label.VerticalAlignment != TVerticalAlignment::vaTop) {
    w.TextMember("verticalAlignment", label.VerticalAlignment == TVerticalAlignment::vaCenter ? "center" : "bottom");
  }
  w.Member("wordWrap", label.WordWrap);
  w.End();
}

// Labels of every kind go to Label; the rest are told apart by dynamic_cast. A control of no known
// type gets only name, number and size, without a kind, so a reader must allow for that member
// being absent. The number is the control's index within its band.
void Item(JsonWriter& w, const TControl& control, int number) {
  if (const auto* label = dynamic_cast<const TQRCustomLabel*>(&control)) {
    Label(w, *label, number);
    return;
  }
  const auto* printable = dynamic_cast<const TQRPrintable*>(&control);
  w.BeginObject();
  if (const auto* shape = dynamic_cast<const TQRShape*>(&control)) {
    // A clear brush has no fill member, which tells it apart from a fill of any colour.
    if (!shape->Brush.Clear) w.Member("fill", shape->Brush.Color);
    w.TextMember("kind", "shape");
    w.HostTextMember("name", control.Name());
    w.Member("number", number);
    w.Key("pen");
    w.BeginObject();
    w.Member("color", shape->Pen.Color);
    w.TextMember("style", PenStyleName(shape->Pen.Style));
    w.Member("width", shape->Pen.Width);
    w.End();
    w.TextMember("shape", ShapeName(shape->Shape));
    Size(w, printable);
  } else if (const auto* bar = dynamic_cast<const TBarCode*>(&control)) {
    w.Member("autoWidth", bar->AutoWidth);
    w.TextMember("barType", BarTypeName(bar->BarType));
    w.Member("charWidth", bar->CharWidth);
    w.TextMember("kind", "barcode");
    w.HostTextMember("name", control.Name());
    w.Member("number", number);
    Size(w, printable);
    w.HostTextMember("text", bar->Text);
  } else if (const auto* image = dynamic_cast<const TQRImage*>(&control)) {
    w.Member("autoSize", image->AutoSize);
    w.Member("center", image->Center);
    w.TextMember("kind", "image");
    w.HostTextMember("name", control.Name());
    w.Member("number", number);
    w.HostTextMember("picture", image->PictureFile);
    Size(w, printable);
    w.Member("stretch", image->Stretch);
  } else {
    w.HostTextMember("name", control.Name());
    w.Member("number", number);
    Size(w, printable);
  }
  w.End();
}

// A band's place in the report's order, null for none: found once per band,
// not by a walk over every band for each link.
class BandNumbers {
 public:
  explicit BandNumbers(const runtime::TQRep& report) {
    numbers_.reserve(report.BandCount());
    for (std::size_t i = 0; i < report.BandCount(); ++i) {
      // Keyed by the TComponent address, the same type Write looks up, so a band and a link to it
      // compare equal however the link was declared.
      numbers_.emplace(static_cast<const TComponent*>(report.Band(i)), static_cast<int>(i));
    }
  }
  void Write(JsonWriter& w, std::string_view key, const TComponent* band) const {
    w.Key(key);
    const auto found = numbers_.find(band);
    // Covers a link that is not set as well as one to a component outside the report's bands.
    if (found == numbers_.end()) {
      w.Null();
    } else {
      w.Int(found->second);
    }
  }

 private:
  std::unordered_map<const TComponent*, int> numbers_;
};

// The subdetail and child casts decide which links appear. Their members are spread through the
// function rather than grouped, because each has to stand at its place in the key order.
void Band(JsonWriter& w, const runtime::TQRep& report, const BandNumbers& numbers, const TQRCustomBand& band,
          int number) {
  const auto* sd = dynamic_cast<const TQRSubDetail*>(&band);
  const auto* child = dynamic_cast<const TQRChildBand*>(&band);
  w.BeginObject();
  w.Member("alignToBottom", band.AlignToBottom);
  w.Key("font");
  Font(w, band.Font());
  if (sd) numbers.Write(w, "footerBand", sd->FooterBand());
  w.Member("forceNewColumn", band.ForceNewColumn);
  w.Member("forceNewPage", band.ForceNewPage);
  if (sd) numbers.Write(w, "headerBand", sd->HeaderBand());
  w.Member("height", band.Size().Height());
  w.Key("items");
  w.BeginArray();
  for (std::size_t i = 0; i < band.ControlCount(); ++i) Item(w, *band.Control(i), static_cast<int>(i));
  w.End();
  // Only when set, so a definition without them is described as it always was.
  if (band.KeepWithNext) w.Member("keepWithNext", true);
  if (sd) {
    // The report itself is not in the band table, so it is written as the word "report". The
    // master member can therefore be a string, a band number or null.
    if (sd->Master() == &report) {
      w.TextMember("master", "report");
    } else {
      numbers.Write(w, "master", sd->Master());
    }
  }
  w.HostTextMember("name", band.Name());
  w.Member("number", number);
  w.Member("ownFont", !band.ParentFont());
  if (child) numbers.Write(w, "parentBand", child->ParentBand());
  if (band.RepeatOnNewPage) w.Member("repeatOnNewPage", true);
  w.TextMember("type", BandTypeName(band.BandType()));
  w.End();
}

// A report's own printer choice wins. With kSharedChoice the shared printer's current index is
// used, or -1 when there are no printers.
int PrinterIndexOf(const runtime::TQRep& report, const TQRPrinter& printer) {
  const int index = report.PrinterSettings().PrinterIndex;
  if (index != TQRPrinterSettings::kSharedChoice) return index;
  return printer.HasPrinters() ? printer.PrinterIndex() : -1;
}

}  // namespace

// Writes at most capacity bytes and returns the length of the full text, so a result above
// capacity means the text was cut and the call needs a larger buffer. Key order is by byte, with
// capitals before small letters: columnOrder precedes columns, and printerIndex precedes printers.
std::size_t DescribeReport(const runtime::TQRep& report, char* buffer, std::size_t capacity) {
  const TQRPage& page = report.Page();
  const auto& printer = TQRPrinter::Shared();
  const BandNumbers numbers(report);
  JsonWriter w(buffer, capacity);
  w.BeginObject();
  w.Key("bands");
  w.BeginArray();
  for (std::size_t i = 0; i < report.BandCount(); ++i) Band(w, report, numbers, *report.Band(i), static_cast<int>(i));
  w.End();
  if (page.ColumnOrder() == TQRColumnOrder::Across) w.TextMember("columnOrder", "across");
  w.Member("columns", page.Columns());
  // Only when a definition changed it: descriptions of reports without DECIMAL stay as they were.
  const char decimal = report.DecimalSeparator();
  // The view is given a length of 1 because a single char has no terminating zero.
  if (decimal != ',') w.TextMember("decimal", std::string_view(&decimal, 1));
  w.Member("defaultPrinter", printer.DefaultIndex());
  w.Key("font");
  Font(w, report.Font());
  w.Key("margins");
  w.BeginObject();
  w.Member("bottom", page.BottomMargin());
  w.Member("left", page.LeftMargin());
  w.Member("right", page.RightMargin());
  w.Member("top", page.TopMargin());
  w.End();
  w.Key("paper");
  w.BeginObject();
  w.Member("length", page.Length());
  // Worked out from the size in points, so millimetres are there whatever unit the report uses.
  w.Member("lengthMm", page.LengthPt() / kPointsPerMm);
  w.TextMember("size", PaperName(page.PaperSize()));
  w.Member("width", page.Width());
  w.Member("widthMm", page.WidthPt() / kPointsPerMm);
  w.End();
  w.Member("printerIndex", PrinterIndexOf(report, printer));
  w.Key("printers");
  w.BeginArray();
  for (const auto& p : printer.Printers()) {
    w.BeginObject();
    w.HostTextMember("description", p.description);
    w.HostTextMember("name", p.name);
    w.End();
  }
  w.End();
  w.HostTextMember("title", report.ReportTitle());
  w.TextMember("unit", UnitName(report.Units()));
  w.End();
  return w.Length();
}

// Runs the description twice, first to measure and then to fill a string of exactly that size. The
// report and the shared printer list must stay unchanged between the runs: a longer second text
// would be cut, a shorter one would leave zero bytes at the end.
std::string DescribeReport(const runtime::TQRep& report) {
  std::string text(DescribeReport(report, nullptr, 0), '\0');
  DescribeReport(report, text.data(), text.size());
  return text;
}

}  // namespace virelo::library
