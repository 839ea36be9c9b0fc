// Page layout: turns the band instances of a generation pass into pages.
//
// Rules, per page:
//   page headers   every page header band (and its child bands) at the top of every page, across the printable width
//   page footers   every page footer band at the bottom of every page; their height is reserved from the start
//   flow           the pass's bands (title, detail, sub-detail, group header/footer, child, summary) flow down the
//                  current column in the order they arrive; columns are the printable width divided by Columns
//   fit            a band that does not fit the space left goes to the next column, then the next page; a band
//                  taller than an empty column is placed anyway and clipped by the page
//   breaks         ForceNewPage / ForceNewColumn start a new page / column before the band, except before the first
//                  band of a page / column
//   bottom         AlignToBottom puts the band at the bottom of the column, above the page footers; the column is
//                  then full
//   fields         at their Left/Top inside the band; text wraps at word boundaries when WordWrap is set and the
//                  text is wider than the field; AutoSize widens the field to its text (keeping the edge its
//                  alignment holds); AutoStretch grows the field, and with it the band, to fit its lines; an empty
//                  label prints its line list; anything reaching beyond its band is clipped to the band
//   keep           a KeepWithNext band goes to the next column (or page) when it and the bands after it up to the
//                  first one not kept with its next would not all fit where it is; the heights come from a pass
//                  measured before (LookAhead). Nothing is kept across a band that starts its own page or
//                  column, by an AlignToBottom band, on a roll, or when the run would not fit an empty column
//   repeat         a RepeatOnNewPage group header (with its child bands) prints again at the top of each new
//                  column or page while its group is open and goes on there: not above the group's footer alone;
//                  nested groups repeat outermost first
//   across         with ColumnOrder Across and more than one column, the flowing bands fill each row of cells left
//                  to right, one band a cell; a row is as tall as its tallest band, and a band that does not fit
//                  below the row goes to the next page; title and summary bands (and their children) take a row of
//                  their own across the page; ForceNewColumn starts a new row; AlignToBottom puts the band in a row
//                  of its own at the bottom, and the page is then full
//   valign         a text block shorter than its field sits at its top, middle or bottom; a taller one at the top
//   computed       a flowing band's values count for computed fields when it is placed on its final page
//                  (CountPlacedBand): a band held back or moved on counts where it lands, with the values read
//                  when it arrived; page resets come before the page headers, group resets at a run's start
//   roll           on a roll (custom paper of length 0) the page is as long as its content: the page footers follow
//                  it, and the page ends at the footers plus the bottom margin; nothing breaks it until a band would
//                  take it past kMaxRollPagePt, which starts a new page as a full page would
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/computed.h"
#include "engine/pass.h"
#include "render/canvas.h"
#include "render/text.h"

namespace virelo::engine {

class TQRShape;
class TQRCustomLabel;

// The face, size and style a field's font asks the text engine for; size in
// points (a size of 0 or less falls back to 10).
render::FontRequest FontRequestFor(const platform::TFont& font, double size);

// Draws the graphic fields whose drawing lives outside the text layout.
class GraphicPainter {
 public:
  virtual ~GraphicPainter() = default;
  // Appends the ops of a field placed at (x, y) in points; returns false for kinds it does not draw.
  virtual bool Paint(const TQRPrintable& field, const render::Rect& box, std::vector<render::Op>& ops) = 0;
};

class PageLayout : public BandSink {
 public:
  // heightsOnly lays out only the fields that can make a band taller: enough
  // to know where pages break, for a pass that counts them.
  PageLayout(TQuickRep& report, render::TextEngine& text, render::PageSink& sink,
             GraphicPainter* graphics = nullptr, bool heightsOnly = false);

  void BeginPass(TQuickRep& report, PrintContext& context) override;
  void LayOut(const TQRCustomBand& band, PrintContext& context) override;
  void EndPass(TQuickRep& report, PrintContext& context) override;
  void GroupOpened(const TQRSubDetail& subDetail) override;
  void GroupClosed(const TQRSubDetail& subDetail) override;
  void Measure(PassHeights* into) override { measure_ = into; }
  void LookAhead(const PassHeights* ahead) override { ahead_ = ahead; }

  int Pages() const { return pageCount_; }

  // Paper size in points; Default paper uses the page's current dimensions.
  // A roll's length is 0: each laid-out page carries its own.
  static render::Rect PaperOf(const TQuickRep& report);

 private:
  // A band's control as the layout draws it, with the font it last used.
  struct Field {
    enum class Kind { Label, Shape, Graphic, Other } kind = Kind::Other;
    const TQRPrintable* printable = nullptr;
    const TQRCustomLabel* label = nullptr;
    const TQRShape* shape = nullptr;
    platform::TFont font;
    render::FontId fontId = 0;
    bool fontKnown = false;
  };
  // A band laid out at the origin, ready to be moved into place.
  struct BandImage {
    double height = 0;
    bool overflows = false;
    std::vector<render::Op> ops;
  };

  void Build(const TQRCustomBand& band, double width, PrintContext& context, BandImage& image);
  void BuildLabel(Field& field, PrintContext& context, double bandWidth, BandImage& image);
  void BuildShape(const TQRShape& shape, BandImage& image);
  void Place(BandImage& image, double x, double y, double width);
  // Takes out of a clipped image the text that lies wholly outside the band.
  void DropClippedText(BandImage& image, double width);

  // Every flowing band is placed here, at the column's current place.
  void PlaceInFlow(BandImage& image, bool atBottom);
  // The height the bands kept with this instance need below it; 0 when nothing is kept.
  double KeptBelow(const TQRCustomBand& band, std::size_t instance, double height) const;
  // At the top of a fresh column: the headers of the open groups that repeat.
  void RepeatGroupHeaders(PrintContext& context);
  // Every flowing band goes through here as it is put on the page where it
  // stays; the record was read when the band arrived.
  void CountPlacedBand(const ComputedValues::Record& record);

  void StartPage(PrintContext& context);
  void FinishPage(PrintContext& context);
  void NextColumn(PrintContext& context);
  // Across the columns: the band in the next cell, or the next row.
  void LayOutAcross(const TQRCustomBand& band, PrintContext& context);
  void NextRow();
  bool SpansRow(const TQRCustomBand& band) const;
  static double BlockOffset(const TQRCustomLabel& label, double block);
  // Places every band of the type with its child bands from y down; returns where they end.
  double PlaceFixedBands(TQRBandType type, double y, PrintContext& context);
  double FixedHeight(TQRBandType type) const;
  std::vector<Field>& FieldsOf(const TQRCustomBand& band);
  render::FontId FontFor(Field& field);

  TQuickRep& report_;
  render::TextEngine& text_;
  render::PageSink& sink_;
  GraphicPainter* graphics_;
  bool heightsOnly_;

  render::Rect paper_, printable_;
  double columnWidth_ = 0;
  double footerHeight_ = 0;
  double bottomLimit_ = 0;  // where the page footers begin
  double rollLimit_ = 0;    // on a roll, where a band must end for the page to stay within its longest
  bool roll_ = false;
  bool across_ = false;  // bands fill rows of cells, not columns
  double contentEnd_ = 0;  // on a roll, the lowest edge reached in any column

  bool pageOpen_ = false;
  render::DisplayPage page_;
  int pageCount_ = 0;
  int column_ = 0;
  double columnTop_ = 0;
  double y_ = 0;
  bool bandsOnPage_ = false;
  bool bandsInColumn_ = false;

  // A group the pass has open, and whether its header printed yet.
  struct OpenGroup {
    const TQRSubDetail* subDetail;
    bool headerPrinted;
  };
  std::vector<OpenGroup> groups_;  // outermost first
  bool freshColumn_ = false;       // nothing placed in this column since it began

  const PassHeights* ahead_ = nullptr;
  PassHeights* measure_ = nullptr;
  std::size_t instance_ = 0;  // LayOut calls of this pass
  bool aheadHolds_ = false;   // this pass lays out the bands that were measured
  ComputedValues computed_;
  ComputedValues::Record record_;  // of the band being laid out

  BandImage scratch_;
  std::vector<render::TextRun> runs_;  // a label's lines, reused
  std::unordered_map<const TQRCustomBand*, std::vector<Field>> fields_;
};

}  // namespace virelo::engine
