// The report checks that follow a reading, and the checker's JSON: the
// findings in order and the shape of the report that was read.
#include "library/check.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "definition/RepParser.h"
#include "engine/computed.h"
#include "engine/graphic_fields.h"
#include "engine/graphics_painter.h"
#include "engine/labels.h"
#include "engine/limits.h"
#include "library/check_codes.h"
#include "library/check_observer.h"
#include "platform/encoding.h"
#include "platform/messages.h"
#include "runtime/RepDef.h"
#include "texts/texts.h"

namespace virelo::library {
namespace {

using namespace virelo::engine;
using check::BandWord;
using check::BarWord;
using check::DidYouMean;
using check::Finding;
using check::Nearest;
using check::Observer;
using check::Quoted;
using check::Suggestion;
using definition::ReadPosition;
using definition::WordTable;
using nlohmann::json;

// The text rounds to one decimal while the checks compare unrounded points, so a finding can show
// two equal lengths: 50.04 mm against 50.01 mm reads as 50.0 mm twice.
std::string Mm(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f mm", points / kPointsPerMm);
  return text;
}

// Where a finding about a band or field points: one of its clauses, else its name.
ReadPosition ClauseAt(const Observer::Owner* owner, std::initializer_list<std::string_view> clauses) {
  if (!owner) return {0, 0};
  // Walked from the back, so among the clauses asked for the one recorded last wins, whatever
  // their order in the list. With MARGEN recorded before ALTO, asking for either gives the place
  // of ALTO.
  for (auto it = owner->clauses.rbegin(); it != owner->clauses.rend(); ++it) {
    for (std::string_view c : clauses) {
      if (it->first == c) return it->second;
    }
  }
  return owner->at;
}

// A typical code per symbology; fixed-width symbols without AUTOANCHO depend
// on the length of the code, so only the fixed-length ones are measured then.
std::string_view SampleCode(const TBarCode& barcode) {
  // These three samples leave out the check digit: 12 of 13 digits for EAN-13, 7 of 8 for EAN-8,
  // 11 of 12 for UPC-A. They come before the AUTOANCHO test because their length is known either
  // way.
  switch (barcode.BarType) {
    case TBarType::btEAN13: return "590123412345";
    case TBarType::btEAN8: return "9638507";
    case TBarType::btUPCA: return "03600029145";
    default: break;
  }
  // An empty sample tells Barcode not to measure: without AUTOANCHO the bar width depends on how
  // long the real code is, and that is not known here.
  if (!barcode.AutoWidth) return {};
  switch (barcode.BarType) {
    case TBarType::btITFwCheck: return "1234567";
    case TBarType::btGS1128: return "(01)09501101530003";
    // 2-D symbols fill their field whatever AUTOANCHO says; their size follows the code.
    case TBarType::btQR:
    case TBarType::btDataMatrix:
    case TBarType::btPDF417:
    case TBarType::btPostnet: return {};
    default: return "12345678";
  }
}

// Checks a report once its reading has ended and adds what it finds to the observer's list. Run
// must come before Prints is asked, since it fills the set Prints looks in. Both the report and
// the observer are held by reference and must outlive this object.
class ReportChecks {
 public:
  ReportChecks(const runtime::TQRep& report, Observer& notes) : report_(report), notes_(notes) {}

  // Order matters here: the sizes come first because all the measuring uses them, and FindPrinting
  // comes before the bands because Band and Why ask Prints.
  void Run() {
    const auto& m = report_.Page().MarginsPt();
    // Margins 0 and 2 are taken from the width, 1 and 3 from the height. On a page 600 pt wide
    // with 30 pt for each of the two, 540 pt remain.
    printableW_ = report_.Page().WidthPt() - m[0] - m[2];
    roll_ = report_.Page().IsRoll();
    // A roll has no bottom: its page grows with what is placed on it, up to the longest page.
    printableH_ = (roll_ ? kMaxRollPagePt : report_.Page().LengthPt()) - m[1] - m[3];
    // Columns share the width evenly with no gap: 540 pt in 3 columns gives 180 pt each. The lower
    // bound of 1 keeps a count of zero from dividing by zero.
    columnW_ = printableW_ / std::max(1, report_.Page().Columns());
    // Done before the early return below, because the messages of missing links are still half
    // sentences until this call ends them.
    Links();
    if (printableW_ <= 0 || printableH_ <= 0) {
      notes_.Add("no-room", ClauseAt(&notes_.owners[0], {"MARGEN", "PAPEL"}),
                 "the margins leave no room on the paper (" + Mm(report_.Page().WidthPt()) +
                     (roll_ ? " roll" : " x " + Mm(report_.Page().LengthPt())) + "): nothing can be printed");
      // With no room the band checks would only repeat the same cause for each band. The set of
      // printing bands stays empty, so Shape then reports every band as not printing.
      return;
    }
    FindPrinting();
    Order();
    for (const TQRCustomBand* band : report_.Bands()) Band(*band);
  }

  // False for every band until FindPrinting has run; Shape relies on Run having been called.
  bool Prints(const TQRCustomBand* band) const { return printing_.count(band) > 0; }

 private:
  // Ends the messages begun during the reading, when a name not yet seen could still have been
  // declared later. Now that the reading is over, a name the report knows must have come after the
  // link.
  void Links() {
    for (const auto& [name, finding] : notes_.missingLinks) {
      // The stored number is a position in the findings list, so the list must not be sorted or
      // shortened before this; Findings sorts a copy.
      notes_.findings[finding].message += report_.IndiceBanda(name) >= 0
                                              ? "a band declared further down: the link is none"
                                              : "no band of the report: the link is none";
    }
  }

  // The bands a generation pass can lay out: page bands, the first title,
  // detail and summary band, every sub-detail band with its group bands, and
  // the first child of each of those, down the chain.
  void FindPrinting() {
    std::set<TQRBandType> firsts;
    for (const TQRCustomBand* band : report_.Bands()) {
      const TQRBandType type = band->BandType();
      if (type == TQRBandType::rbPageHeader || type == TQRBandType::rbPageFooter) printing_.insert(band);
      if (type == TQRBandType::rbTitle || type == TQRBandType::rbDetail || type == TQRBandType::rbSummary) {
        // The insertion succeeds once per type: of two detail bands the first enters the printing
        // set and the second is left for Why to explain.
        if (firsts.insert(type).second) printing_.insert(band);
      }
      if (const auto* sd = dynamic_cast<const TQRSubDetail*>(band)) {
        printing_.insert(band);
        if (sd->HeaderBand()) printing_.insert(sd->HeaderBand());
        if (sd->FooterBand()) printing_.insert(sd->FooterBand());
      }
    }
    // Each round adds the children of the bands found so far, until a round adds nothing. For a
    // detail band with child A, whose own child is B, round one adds A, round two adds B and round
    // three stops. A round that goes on has added at least one band, so as many rounds as there
    // are bands are enough.
    for (std::size_t round = 0; round < report_.BandCount(); ++round) {
      bool added = false;
      // Iterates over a copy because the loop inserts into the set itself; a band added in this
      // round is then followed up in the next one.
      for (const TQRCustomBand* band : std::set<const TQRCustomBand*>(printing_)) {
        // One child is returned for each parent, so a second child band of the same parent stays
        // out of the set.
        const TQRCustomBand* child = report_.ChildBandOf(band);
        if (child && printing_.insert(child).second) added = true;
      }
      if (!added) break;
    }
  }

  // Speaks up only when ORDEN was written in the file, so an order that came about without the
  // clause gives no finding.
  void Order() {
    const Observer::Owner& header = notes_.owners[0];
    const bool said = std::any_of(header.clauses.begin(), header.clauses.end(),
                                  [](const auto& clause) { return clause.first == "ORDEN"; });
    if (said && report_.Page().ColumnOrder() == TQRColumnOrder::Across && report_.Page().Columns() < 2) {
      notes_.Add("order-one-column", ClauseAt(&header, {"ORDEN"}),
                 "ORDEN HORIZONTAL does nothing in a report of one column: give COLUMNAS 2 or more");
    }
  }

  // Under ORDEN HORIZONTAL a title or summary band (or a child of one) takes
  // the whole printable width.
  bool SpansPage(const TQRCustomBand& band) const {
    if (report_.Page().ColumnOrder() != TQRColumnOrder::Across || report_.Page().Columns() < 2) return false;
    const TQRCustomBand* b = &band;
    // Climbs from child to parent until a band of another type is reached: a child of a child of
    // the title ends at the title and spans the page. The counter ends the climb even if parent
    // links form a ring; the band is then still a child and the answer is false.
    for (std::size_t guard = 0; b && b->BandType() == TQRBandType::rbChild && guard <= report_.BandCount(); ++guard) {
      const auto* child = dynamic_cast<const TQRChildBand*>(b);
      b = child ? child->ParentBand() : nullptr;
    }
    return b && (b->BandType() == TQRBandType::rbTitle || b->BandType() == TQRBandType::rbSummary);
  }

  // Meant for a band that Prints has refused. Page bands and sub-detail bands always enter the
  // printing set, so the default case is left with a title, detail or summary band that was not
  // the first of its type.
  std::string Why(const TQRCustomBand& band) const {
    switch (band.BandType()) {
      case TQRBandType::rbGroupHeader: return "no sub-detail band names it with ENCABEZADO";
      case TQRBandType::rbGroupFooter: return "no sub-detail band names it with PIE";
      case TQRBandType::rbChild: {
        const auto* child = dynamic_cast<const TQRChildBand*>(&band);
        if (!child || !child->ParentBand()) return "it has no parent band (MASTER)";
        if (!Prints(child->ParentBand())) return "its parent band never prints";
        // Reached by elimination: the parent exists and prints, and FindPrinting adds the child
        // that ChildBandOf gives for it, so that child must be another band.
        return "its parent band already has a child band";
      }
      default: return "only the first " + std::string(BandWord(band.BandType())) + " band prints";
    }
  }

  // Checks one band and then its printable fields. A band that never prints is still measured, so
  // its other mistakes show up in the same run.
  void Band(const TQRCustomBand& band) {
    const Observer::Owner* owner = notes_.ClausesOf(band);
    const std::string name = check::Shown(band.Name());
    if (!Prints(&band)) {
      notes_.Add("band-never-prints", owner ? owner->at : ReadPosition{0, 0},
                 "band " + name + " (" + std::string(BandWord(band.BandType())) + ") never prints: " + Why(band));
    }
    const double height = band.Size().heightPt;
    // The small tolerance, in points, keeps rounding in the unit conversions from reporting a band
    // exactly as tall as the room it has.
    if (height > printableH_ + 1e-6) {
      notes_.Add("band-taller-than-page", ClauseAt(owner, {"ALTO"}),
                 "band " + name + " is " + Mm(height) + " tall; " + Mm(printableH_) +
                     (roll_ ? " fit on the longest page of a roll" : " fit between the margins"));
    }
    const bool pageBand = band.BandType() == TQRBandType::rbPageHeader || band.BandType() == TQRBandType::rbPageFooter;
    FlowClauses(band, owner, name, pageBand);
    // Fields are measured against the width their band gets: the whole printable width for page
    // bands and for bands that span the page, one column for the rest.
    const double width = pageBand || SpansPage(band) ? printableW_ : columnW_;
    for (std::size_t i = 0; i < band.ControlCount(); ++i) {
      if (const auto* field = dynamic_cast<const TQRPrintable*>(band.Control(i))) Field(band, *field, width);
    }
  }

  // JUNTO and REPITE act on where a band flows; the type is known once the whole file is read.
  void FlowClauses(const TQRCustomBand& band, const Observer::Owner* owner, const std::string& name, bool pageBand) {
    const std::string kind = " (" + std::string(BandWord(band.BandType())) + ")";
    // A page band gets the page band wording even when it also has ALPIE, so one JUNTO gives one
    // finding.
    if (band.KeepWithNext && (pageBand || band.AlignToBottom)) {
      notes_.Add("band-clause-ignored", ClauseAt(owner, {"JUNTO"}),
                 "JUNTO does nothing in band " + name + kind +
                     (pageBand ? ": page headers and footers have places of their own"
                               : ": with ALPIE the band fills its column, so nothing can follow it there"));
    }
    if (band.RepeatOnNewPage && band.BandType() != TQRBandType::rbGroupHeader) {
      notes_.Add("band-clause-ignored", ClauseAt(owner, {"REPITE"}),
                 "REPITE does nothing in band " + name + kind +
                     ": it repeats a group header, the band a sub-detail names with ENCABEZADO");
    }
  }

  // Compares the box of a field with its band and with the width the band gets, then hands it to
  // the checks for its kind. The box tests are independent, so one field can give several
  // findings.
  void Field(const TQRCustomBand& band, const TQRPrintable& field, double width) {
    const Observer::Owner* owner = notes_.ClausesOf(field.Name());
    const std::string name = check::Shown(field.Name());
    const TQRSize& s = field.Size();
    const auto* label = dynamic_cast<const TQRCustomLabel*>(&field);
    const auto* barcode = dynamic_cast<const TBarCode*>(&field);
    // A width that adapts to the content makes the declared one meaningless: it may be zero, and
    // the test against the page width below is skipped.
    const bool autoWidth = (label && label->AutoSize) || (barcode && barcode->AutoWidth);
    const bool autoHeight = label && label->AutoStretch;
    constexpr double eps = 1e-6;

    if ((label || barcode) && ((s.widthPt <= 0 && !autoWidth) || (s.heightPt <= 0 && !autoHeight))) {
      notes_.Add("empty-box", ClauseAt(owner, {"ANCHO", "ALTO"}),
                 "field " + name + " is " + Mm(s.widthPt) + " wide and " + Mm(s.heightPt) + " tall: it prints nothing");
    }
    const double bandH = band.Size().heightPt;
    // A field 12 pt tall placed 10 pt down a band of 20 pt ends at 22 pt and is cut off; placed 20
    // pt down or lower it never shows. A height of zero is left to the test above.
    if (s.heightPt > 0 && s.topPt + s.heightPt > bandH + eps) {
      notes_.Add("field-outside-band", ClauseAt(owner, {"MARGEN", "ALTO"}),
                 "field " + name + " reaches " + Mm(s.topPt + s.heightPt) + " down band " +
                     check::Shown(band.Name()) + ", which is " + Mm(bandH) +
                     " tall: " + (s.topPt >= bandH ? "it never shows" : "it is cut off"));
    }
    if (!autoWidth && s.widthPt > 0 && s.leftPt + s.widthPt > width + eps) {
      notes_.Add("field-outside-page", ClauseAt(owner, {"MARGEN", "ANCHO"}),
                 "field " + name + " reaches " + Mm(s.leftPt + s.widthPt) + " across; " + Mm(width) +
                     (report_.Page().Columns() > 1 ? " fit in a column: " : " fit between the margins: ") +
                     (s.leftPt >= width ? "it never shows" : "it is cut off"));
    }
    Fill(field, owner, name);
    if (barcode) Barcode(*barcode, owner, name);
    if (label) Label(*label, owner, name);
    if (const auto* computed = dynamic_cast<const TQRComputed*>(&field)) Computed(*computed, band, owner, name);
  }

  // The band and item a computed field reads, and whether its resets can happen.
  void Computed(const TQRComputed& field, const TQRCustomBand& band, const Observer::Owner* owner,
                const std::string& name) {
    const ReadPosition at = ClauseAt(owner, {"CALCULO"});
    const std::string source = check::Shown(field.SourceBand) +
                               (field.SourceItem.empty() ? "" : "." + check::Shown(field.SourceItem));
    // From here the first problem met is kept and the later tests are skipped, as each relies on
    // the one before: no item can be looked up in a band that does not exist.
    const TQRCustomBand* from = field.SourceBand.empty() ? nullptr : report_.BandNamed(field.SourceBand);
    std::string problem;
    if (field.SourceBand.empty()) {
      problem = "names no band to compute from (CALCULO operation BANDA.CAMPO)";
    } else if (!from) {
      problem = "reads " + source + ", but the report has no band " + check::Shown(field.SourceBand);
    } else if (from->BandType() != TQRBandType::rbDetail && from->BandType() != TQRBandType::rbSubDetail) {
      problem = "reads band " + check::Shown(field.SourceBand) + ", a " + std::string(BandWord(from->BandType())) +
                " band: only detail and sub-detail bands have records";
    } else if (field.SourceItem.empty() && field.Operation != CalcOperation::Count) {
      // A count needs no item because it can count the records of the band; the other operations
      // need a value to read. A count that does name an item still has that item checked below.
      problem = "names band " + source + " without an item: only CUENTA counts a band's records";
    } else if (!field.SourceItem.empty()) {
      // The index is signed because a negative one means the band has no item of that name; it
      // must be tested before the conversion to an unsigned position.
      const std::ptrdiff_t index = from->ControlIndex(field.SourceItem);
      const TControl* item = index >= 0 ? from->Control(static_cast<std::size_t>(index)) : nullptr;
      if (!item) {
        problem = "reads " + source + ", but band " + check::Shown(field.SourceBand) + " has no item " +
                  check::Shown(field.SourceItem);
      } else if (!dynamic_cast<const TQRCustomLabel*>(item) || dynamic_cast<const TQRComputed*>(item)) {
        // The source must be a label but not itself a computed field, so one computed field cannot
        // feed another.
        problem = "reads " + source + ", which is no text field the host gives values to";
      }
    }
    if (!problem.empty()) {
      notes_.Add("computed-source", at, "computed field " + name + " " + problem + ": it stays at its start value");
    }
    // Tested apart from the source: a field with a wrong source can also have a reset that never
    // comes.
    if (field.Reset == CalcReset::Group && !InGroup(band)) {
      notes_.Add("reset-never", ClauseAt(owner, {"REINICIA"}),
                 "REINICIA GRUPO in field " + name + ", which is in no sub-detail band nor its ENCABEZADO or PIE: "
                 "it never starts again");
    }
  }

  bool InGroup(const TQRCustomBand& band) const {
    // A child band belongs to the group of the band it hangs from, so the topmost parent is what
    // gets compared below. A child of a group header counts as in the group because the climb ends
    // at that header. The counter bounds the climb if parent links form a ring.
    const TQRCustomBand* root = &band;
    for (std::size_t guard = 0; root->AsChildBand() && root->AsChildBand()->ParentBand() &&
                                guard++ <= report_.BandCount();) {
      root = root->AsChildBand()->ParentBand();
    }
    for (const TQRCustomBand* b : report_.Bands()) {
      const auto* sd = b->AsSubDetail();
      if (sd && (sd == root || sd->HeaderBand() == root || sd->FooterBand() == root)) return true;
    }
    return false;
  }

  // RELLENO fills rectangles and ellipses; lines and other kinds have nothing to fill.
  void Fill(const TQRPrintable& field, const Observer::Owner* owner, const std::string& name) {
    // The finding rests on the clause as written in the file, so without recorded clauses there is
    // nothing to judge.
    if (!owner) return;
    const auto said = std::find_if(owner->clauses.begin(), owner->clauses.end(),
                                   [](const auto& clause) { return clause.first == "RELLENO"; });
    if (said == owner->clauses.end()) return;
    const auto* shape = dynamic_cast<const TQRShape*>(&field);
    if (shape && (shape->Shape == TQRShapeType::qrsRectangle || shape->Shape == TQRShapeType::qrsCircle)) return;
    const std::string what = shape ? "its shape (" + std::string(ShapeName(shape->Shape)) + ") is lines only"
                             : dynamic_cast<const TBarCode*>(&field) ? "a barcode has no fill"
                                                                     : "a picture has no fill";
    notes_.Add("fill-ignored", said->second, "RELLENO in field " + name + " fills nothing: " + what);
  }

  // Measures the narrowest bar a sample code would get in this field and compares it with what
  // scanners can resolve.
  void Barcode(const TBarCode& barcode, const Observer::Owner* owner, const std::string& name) {
    const std::string_view sample = SampleCode(barcode);
    if (sample.empty()) return;
    // Every symbology measured here has bars of one module at their narrowest.
    const double bar = engine::BarcodeModulePt(barcode, sample);
    // A negative width means there is no measure for this barcode, and no finding is made from it.
    if (bar < 0) return;
    const bool retail = barcode.BarType == TBarType::btEAN13 || barcode.BarType == TBarType::btEAN8 ||
                        barcode.BarType == TBarType::btUPCA;
    // GS1 allows EAN/UPC down to 80 % of their 0.33 mm module; common
    // handheld scanners resolve about 7.5 mil (0.19 mm) in other symbologies.
    const double minimumMm = retail ? 0.264 : 0.19;
    // Bars of 0.250 mm fall under the 0.264 mm asked of EAN and UPC but pass the 0.19 mm asked of
    // the others. The tiny addition lets a bar exactly at the limit pass despite rounding.
    if (bar / kPointsPerMm + 1e-9 >= minimumMm) return;
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.3f mm", minimumMm);
    char got[32];
    std::snprintf(got, sizeof got, "%.3f mm", bar / kPointsPerMm);
    notes_.Add("barcode-too-narrow", ClauseAt(owner, {"AUTOANCHO", "ANCHO"}),
               "barcode " + name + " (" + std::string(BarWord(barcode.BarType)) + ") gets bars of " + got +
                   ", under the " + limit + " scanners read" +
                   (barcode.AutoWidth ? "; raise AUTOANCHO" : "; widen it"));
  }

  // Judges by the clauses recorded while reading, since a repeated or useless clause may leave no
  // trace in the finished label.
  void Label(const TQRCustomLabel& label, const Observer::Owner* owner, const std::string& name) {
    if (!owner) return;
    int formats = 0;
    for (const auto& [clause, at] : owner->clauses) {
      if (clause != "FORMATO") continue;
      // Equality with 2 gives one finding per field, placed at the second FORMATO; a third or
      // fourth adds none.
      if (++formats == 2) {
        notes_.Add("format-repeated", at, "second FORMATO in field " + name + ": the host is given the first only");
      }
      const bool fixed = dynamic_cast<const TQRSysData*>(&label) || dynamic_cast<const TQRExpr*>(&label);
      if (fixed && formats == 1) {
        notes_.Add("format-fixed", at,
                   "FORMATO in field " + name +
                       " is handed to the host; the library formats nothing, and this field's "
                       "value is fixed");
      }
    }
    if (!dynamic_cast<const TQRComputed*>(&label)) {
      for (const auto& [clause, at] : owner->clauses) {
        if (clause == "REINICIA") {
          notes_.Add("reset-not-computed", at, "REINICIA in field " + name + ", which is no CALCULO field: it does nothing");
        }
      }
    }
    const auto* sys = dynamic_cast<const TQRSysData*>(&label);
    if (!sys) return;
    const std::size_t unknown = owner->unknownSystemWords.size();
    // True when at least one VALOR of the field was a known system word. Two VALOR clauses with
    // one unknown give 2 > 1, true; a single unknown one gives 1 > 1, false.
    const bool gotWord = owner->valores > static_cast<int>(unknown);
    for (const auto& [word, at] : owner->unknownSystemWords) {
      const bool looksLikeWord = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      });
      // Beside a known word, text such as "Page: " is taken as an intended prefix because of its
      // small letters, colon and space. One made only of capitals, digits and underscores looks
      // like a misspelt word and is reported. Without a known word, every unknown one is reported.
      if (gotWord && !looksLikeWord) continue;  // a text printed in front of the data
      const Suggestion s = Nearest(word, definition::TableWords(WordTable::SystemWord));
      notes_.Add(
          !gotWord, "unknown-system-word", at,
          "VALOR " + Quoted(word) + " in field " + name + " is no system word" +
              (gotWord ? ": it prints as text in front of the data" : ": the field prints it in front of the time") +
              DidYouMean(s));
    }
  }

  const runtime::TQRep& report_;
  Observer& notes_;
  // All in points. They stay zero until Run sets them.
  double printableW_ = 0, printableH_ = 0, columnW_ = 0;
  bool roll_ = false;
  // Points at bands the report owns; filled by FindPrinting and read through Prints.
  std::set<const TQRCustomBand*> printing_;
};

// The order of the tests matters: computed, system and constant fields are labels too, so testing
// for a label first would call them all "text".
std::string_view KindOf(const TControl& control) {
  if (dynamic_cast<const TQRComputed*>(&control)) return "computed";
  if (dynamic_cast<const TQRSysData*>(&control)) return "system";
  if (dynamic_cast<const TQRExpr*>(&control)) return "constant";
  if (dynamic_cast<const TQRCustomLabel*>(&control)) return "text";
  if (dynamic_cast<const TQRShape*>(&control)) return "shape";
  if (dynamic_cast<const TBarCode*>(&control)) return "barcode";
  if (dynamic_cast<const TQRImage*>(&control)) return "image";
  return "other";
}

json Position(ReadPosition at) { return {{"line", at.line}, {"column", at.column}}; }

// The items computed fields read as numbers, for the data check.
std::set<const TControl*> ReadAsNumbers(const runtime::TQRep& report) {
  // Kept by address, so two items of the same name in different bands stay apart, and an item read
  // by several computed fields enters once. The pointers hold as long as the report does.
  std::set<const TControl*> items;
  for (const TQRCustomBand* band : report.Bands()) {
    for (std::size_t i = 0; i < band->ControlCount(); ++i) {
      const auto* computed = dynamic_cast<const TQRComputed*>(band->Control(i));
      if (!computed || !computed->ReadsNumbers()) continue;
      const TQRCustomBand* from = report.BandNamed(computed->SourceBand);
      // A source band or item that does not exist is passed over here; ReportChecks has already
      // made a finding of it.
      const std::ptrdiff_t index = from ? from->ControlIndex(computed->SourceItem) : -1;
      if (index >= 0) items.insert(from->Control(static_cast<std::size_t>(index)));
    }
  }
  return items;
}

// Describes the bands in report order, each with its items in theirs. The checks must have run, as
// "prints" is answered by them.
json Shape(const runtime::TQRep& report, const Observer& notes, const ReportChecks& checks) {
  const std::set<const TControl*> numbers = ReadAsNumbers(report);
  json bands = json::array();
  for (const TQRCustomBand* band : report.Bands()) {
    const Observer::Owner* owner = notes.ClausesOf(*band);
    json items = json::array();
    for (std::size_t i = 0; i < band->ControlCount(); ++i) {
      const TControl& control = *band->Control(i);
      const Observer::Owner* field = notes.ClausesOf(control.Name());
      // Names go through ToUtf8 because the JSON library throws on dumping a string that is not
      // valid UTF-8.
      json item = {{"name", platform::ToUtf8(control.Name())}, {"kind", KindOf(control)}};
      item.update(Position(field ? field->at : ReadPosition{0, 0}));
      if (const auto* bar = dynamic_cast<const TBarCode*>(&control)) item["barType"] = BarWord(bar->BarType);
      const auto* label = dynamic_cast<const TQRLabel*>(&control);
      // True when a label's caption is still its own name, and false for controls that are no
      // TQRLabel. The key is written for each item, unlike "readAsNumber", which appears only when
      // true.
      item["printsName"] = label && label->Caption() == label->Name();
      if (numbers.count(&control)) item["readAsNumber"] = true;
      items.push_back(item);
    }
    json b = {{"name", platform::ToUtf8(band->Name())},
              {"type", BandWord(band->BandType())},
              {"prints", checks.Prints(band)},
              {"items", items}};
    b.update(Position(owner ? owner->at : ReadPosition{0, 0}));
    bands.push_back(b);
  }
  return bands;
}

// Takes the list by value, so sorting leaves the observer's own order alone, along with the
// positions missingLinks keeps into it.
json Findings(std::vector<Finding> findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  json list = json::array();
  for (const Finding& f : findings) {
    list.push_back({{"severity", f.error ? "error" : "warning"},
                    {"line", f.at.line},
                    {"column", f.at.column},
                    {"code", f.code},
                    {"message", f.message},
                    {"explanation", ExplainCode(f.code)}});
  }
  return list;
}

struct FileCloser {
  // A unique_ptr does not call its deleter for a null pointer, so a file that failed to open never
  // reaches fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file's bytes, read once for the reader and for the findings that quote
// the text; false on a read error, which the reader then meets itself.
bool WholeFile(std::FILE* file, std::string& text) {
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  // After an error the text holds just the part read so far.
  return !std::ferror(file);
}

// What the message sink gets as its context. It owns neither object, so both must live as long as
// the sink is installed.
struct Capture {
  Observer* notes;
  definition::LectorDefinicion* reader;
};

void CaptureMessage(const char* text, void* context) {
  auto& capture = *static_cast<Capture*>(context);
  // The reader's own message for a name in use is already a finding.
  if (capture.notes->lastWasNameInUse) {
    // The mark covers one message: cleared here, it lets the next one through to the findings.
    capture.notes->lastWasNameInUse = false;
    return;
  }
  // The message carries no place of its own, so the finding takes the token the reader stands at
  // when the message is shown.
  capture.notes->Add("message", capture.reader->TokenPosition(), check::Shown(text ? text : ""));
}

}  // namespace

// Reads the definition into a report of its own, leaving the active one alone, then checks it and
// returns the JSON. A file that cannot be opened or breaks off still gives a full answer with
// findings and bands; "decimal" is present only if the file could be opened. Running out of memory
// is not turned into a finding but passed on to the caller.
std::string CheckDefinition(const char* path) {
  Observer notes;
  json result = {{"file", platform::ToUtf8(path ? path : "")}};
  std::unique_ptr<std::FILE, FileCloser> file(path ? std::fopen(path, "rb") : nullptr);
  if (!file) {
    notes.Add("unreadable", {0, 0}, "cannot open the file");
    result["findings"] = Findings(notes.findings);
    result["bands"] = json::array();
    return result.dump(2);
  }
  std::string text;
  const bool whole = WholeFile(file.get(), text);
  if (whole) {
    notes.SetSource(text);
  } else {
    std::clearerr(file.get());
    // The failed read left the position somewhere inside the file; the reader has to start from
    // the first byte again.
    std::rewind(file.get());
  }
  runtime::TQRep report;
  report.SetShowProgress(false);
  // The reader is given a view of the text, so the text is declared before it and must stay
  // unchanged while the reader is in use.
  definition::LectorDefinicion reader = whole ? definition::LectorDefinicion(std::string_view(text), path)
                                              : definition::LectorDefinicion(file.get(), path);
  reader.observer = &notes;
  Capture capture{&notes, &reader};
  {
    // While this block lasts, messages the reading would show the user become findings instead. It
    // closes before the checks run, which add their findings directly.
    platform::ScopedMessageSink quiet(CaptureMessage, &capture);
    try {
      definition::CargueDefinicion(report, reader);
    } catch (const std::bad_alloc&) {
      // bad_alloc is itself a std::exception, so without this clause the handler below would
      // report a lack of memory as a mistake in the definition.
      throw;
    } catch (const std::exception& e) {
      // The reader appends where it stopped; the finding carries that itself.
      std::string message = e.what();
      const std::string where = texts::AtLine(reader.SourceName(), reader.TokenLine());
      // Cuts the place only where it ends the message: a message of 40 characters with a place of
      // 12 is compared from character 28 and shortened to 28. The size test comes first because
      // the subtraction would wrap around for a message shorter than the place.
      if (message.size() >= where.size() && message.compare(message.size() - where.size(), where.size(), where) == 0) {
        message.resize(message.size() - where.size());
      }
      notes.Add("read-error", reader.TokenPosition(),
                check::Shown(message) + "; the reading stops here and the rest of the file is not read");
    }
  }
  // Run after a broken reading too, on the part of the report that was read. It must precede the
  // two calls below: it completes the findings and settles which bands print.
  ReportChecks checks(report, notes);
  checks.Run();
  result["findings"] = Findings(notes.findings);
  result["bands"] = Shape(report, notes, checks);
  result["decimal"] = std::string(1, report.DecimalSeparator());
  return result.dump(2);
}

}  // namespace virelo::library
