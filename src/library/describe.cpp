/*
 * Turns a report into indented JSON text: page setup and printers first, then the bands and the
 * controls on them. DescribeReport builds the outer object and calls Band for each band, which
 * calls Item for each control; the smaller helpers supply fonts, sizes and names. The report is
 * only read, through const references. Bands are numbered from zero by position, so one band
 * refers to another by its index in the "bands" array. Strings held by the report and the printers
 * pass through Text first, because the JSON library throws on invalid UTF-8 when dumping.
 */
#include "library/describe.h"

#include <nlohmann/json.hpp>

#include "engine/graphic_fields.h"
#include "engine/labels.h"
#include "engine/qrprinter.h"
#include "platform/encoding.h"
#include "runtime/RepDef.h"

namespace virelo::library {
namespace {

using namespace virelo::engine;
using nlohmann::json;

// JSON texts are UTF-8; host texts may be Windows-1252.
std::string Text(const std::string& bytes) { return platform::ToUtf8(bytes); }

json Font(const platform::TFont& f) {
  // Starting from an explicit array makes a plain font give [] rather than null.
  json styles = json::array();
  if (f.Style & platform::fsBold) styles.push_back("bold");
  if (f.Style & platform::fsItalic) styles.push_back("italic");
  if (f.Style & platform::fsUnderline) styles.push_back("underline");
  if (f.Style & platform::fsStrikeOut) styles.push_back("strike-out");
  return {{"name", Text(f.Name)}, {"size", f.Size}, {"color", f.Color}, {"styles", styles}};
}

json Size(const TQRSize& s) {
  return {{"left", s.Left()}, {"top", s.Top()}, {"width", s.Width()}, {"height", s.Height()}};
}

std::string_view AlignmentName(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify: return "left";
    case TAlignment::taRightJustify: return "right";
    case TAlignment::taCenter: return "center";
  }
  // Reached only when the value matches no enumerator; with no default label, the compiler can
  // still warn about an unhandled one.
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

// Picks the kind by run-time type. A control that matches no branch still gets its number and
// name, but no "kind" key, so readers must allow for its absence.
json Item(const TControl& control, int number) {
  json item = {{"number", number}, {"name", Text(control.Name())}};
  if (const auto* p = dynamic_cast<const TQRPrintable*>(&control)) item["size"] = Size(p->Size());
  if (const auto* label = dynamic_cast<const TQRCustomLabel*>(&control)) {
    // The special labels are tested before the plain text case, which would otherwise claim them,
    // since they also pass the outer label cast.
    if (const auto* sys = dynamic_cast<const TQRSysData*>(label)) {
      item["kind"] = "system data";
      item["data"] = SysDataName(sys->Data);
      item["text"] = Text(sys->Text);
    } else if (const auto* expr = dynamic_cast<const TQRExpr*>(label)) {
      item["kind"] = "constant";
      item["expression"] = Text(expr->Expression);
    } else {
      item["kind"] = "text";
      item["caption"] = Text(label->Caption());
    }
    json lines = json::array();
    for (const std::string& line : label->Lines().Lines()) {
      lines.push_back(Text(line));
      // Only the first line with this exact eight-character prefix counts: "FORMATO=0.00" gives
      // the format "0.00", and the bare prefix gives an empty string. The line also stays in
      // "lines".
      if (!item.contains("format") && line.size() >= 8 && line.compare(0, 8, "FORMATO=") == 0) {
        item["format"] = Text(line.substr(8));
      }
    }
    item["lines"] = lines;
    item["alignment"] = AlignmentName(label->Alignment);
    item["autoSize"] = label->AutoSize;
    item["autoStretch"] = label->AutoStretch;
    item["wordWrap"] = label->WordWrap;
    item["font"] = Font(label->Font());
    item["ownFont"] = !label->ParentFont();
  } else if (const auto* shape = dynamic_cast<const TQRShape*>(&control)) {
    item["kind"] = "shape";
    item["shape"] = ShapeName(shape->Shape);
    item["pen"] = {{"style", PenStyleName(shape->Pen.Style)}, {"width", shape->Pen.Width},
                   {"color", shape->Pen.Color}};
  } else if (const auto* bar = dynamic_cast<const TBarCode*>(&control)) {
    item["kind"] = "barcode";
    item["barType"] = BarTypeName(bar->BarType);
    item["autoWidth"] = bar->AutoWidth;
    item["charWidth"] = bar->CharWidth;
    item["text"] = Text(bar->Text);
  } else if (const auto* image = dynamic_cast<const TQRImage*>(&control)) {
    item["kind"] = "image";
    item["center"] = image->Center;
    item["stretch"] = image->Stretch;
    item["autoSize"] = image->AutoSize;
    item["picture"] = Text(image->PictureFile);
  }
  return item;
}

json Band(const runtime::TQRep& report, const TQRCustomBand& band, int number) {
  // Finds a band's index by comparing addresses. It returns json so that a null pointer, or a
  // component that is not one of the report's bands, can come out as null.
  const auto numberOf = [&](const TComponent* c) -> json {
    for (std::size_t i = 0; i < report.BandCount(); ++i) {
      if (report.Band(i) == c) return static_cast<int>(i);
    }
    return nullptr;
  };
  json b = {{"number", number},
            {"name", Text(band.Name())},
            {"type", BandTypeName(band.BandType())},
            {"height", band.Size().Height()},
            {"alignToBottom", band.AlignToBottom},
            {"forceNewColumn", band.ForceNewColumn},
            {"forceNewPage", band.ForceNewPage},
            {"font", Font(band.Font())},
            {"ownFont", !band.ParentFont()}};
  if (const auto* sd = dynamic_cast<const TQRSubDetail*>(&band)) {
    // The report is not one of its own bands, so it is checked before the search. "master" is
    // therefore the string "report", a band number or null.
    b["master"] = sd->Master() == &report ? json("report") : numberOf(sd->Master());
    b["headerBand"] = numberOf(sd->HeaderBand());
    b["footerBand"] = numberOf(sd->FooterBand());
  }
  if (const auto* child = dynamic_cast<const TQRChildBand*>(&band)) b["parentBand"] = numberOf(child->ParentBand());
  json items = json::array();
  for (std::size_t i = 0; i < band.ControlCount(); ++i) items.push_back(Item(*band.Control(i), static_cast<int>(i)));
  b["items"] = items;
  return b;
}

// An index set in the report wins. Only the kSharedChoice marker falls back to the shared
// printer's current index, or to -1 when there are no printers.
int PrinterIndexOf(const runtime::TQRep& report, const TQRPrinter& printer) {
  const int index = report.PrinterSettings().PrinterIndex;
  if (index != TQRPrinterSettings::kSharedChoice) return index;
  return printer.HasPrinters() ? printer.PrinterIndex() : -1;
}

}  // namespace

std::string DescribeReport(const runtime::TQRep& report) {
  const TQRPage& page = report.Page();
  const auto& printer = TQRPrinter::Shared();
  json printers = json::array();
  for (const auto& p : printer.Printers()) printers.push_back({{"name", Text(p.name)}, {"description", Text(p.description)}});
  // The millimetre sizes are computed from the point sizes, so they can be read without looking at
  // "unit".
  json j = {
      {"title", Text(report.ReportTitle())},
      {"unit", UnitName(report.Units())},
      {"paper",
       {{"size", PaperName(page.PaperSize())},
        {"width", page.Width()},
        {"length", page.Length()},
        {"widthMm", page.WidthPt() / kPointsPerMm},
        {"lengthMm", page.LengthPt() / kPointsPerMm}}},
      {"margins",
       {{"left", page.LeftMargin()}, {"top", page.TopMargin()}, {"right", page.RightMargin()},
        {"bottom", page.BottomMargin()}}},
      {"columns", page.Columns()},
      {"font", Font(report.Font())},
      {"printerIndex", PrinterIndexOf(report, printer)},
      {"defaultPrinter", printer.DefaultIndex()},
      {"printers", printers},
  };
  json bands = json::array();
  for (std::size_t i = 0; i < report.BandCount(); ++i) bands.push_back(Band(report, *report.Band(i), static_cast<int>(i)));
  j["bands"] = bands;
  // Object keys come out in alphabetical order, not in the order written above, while arrays keep
  // theirs.
  return j.dump(2);
}

}  // namespace virelo::library
