// Where display lists are drawn. Each backend (PDF file, PNG files, a window,
// a print job) is one Canvas in a file of its own; Replay checks the state
// once in front of them, so backends stay thin.
#pragma once

#include <string>

#include "render/display_list.h"

namespace virelo::render {

class TextEngine;

class Canvas {
 public:
  virtual ~Canvas() = default;

  //----- pages
  virtual void BeginPage(const DisplayPage& page) = 0;
  virtual void EndPage(const DisplayPage& page) = 0;
  // Completes the output (writes what is buffered); false on failure.
  virtual bool Finish() = 0;

  //----- drawing
  virtual void DrawText(const TextRun& run) = 0;
  virtual void DrawLine(const Line& line) = 0;
  virtual void DrawBox(const Box& box) = 0;
  virtual void DrawBars(const Bars& bars) = 0;
  virtual void DrawPath(const Path& path) = 0;
  virtual void DrawImage(const Image& image) = 0;
  // Ops shared by many uses; by default each part is drawn moved into place.
  virtual void DrawShared(const Drawing& drawing);
  virtual void PushClip(const Rect& rect) = 0;
  virtual void PopClip() = 0;

  //----- state: the first error is kept, it is the most telling
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 protected:
  void SetError(const std::string& error) {
    if (error_.empty()) error_ = error;
  }

 private:
  std::string error_;
};

// Draws one page; does nothing once the canvas has failed. A path whose
// verbs ask for more points than it holds is left out here, for every backend.
void Replay(const DisplayPage& page, Canvas& canvas);

//----- geometry every backend draws alike

// Whether the path's verbs have the points they ask for; Replay draws no other.
bool WellFormed(const Path& path);

// A pen's line width (0 draws the thinnest line, half a point) and its dash
// lengths in points; count 0 is a solid line.
struct DashPattern {
  double width = 0;
  double lengths[6] = {};
  int count = 0;
};
DashPattern DashPatternOf(const Stroke& stroke);

// Underline and strike-out lines of a run, in the font's own proportions.
struct TextDecoration {
  double thickness = 0;
  double underlineY = 0, strikeY = 0;  // page coordinates of the lines
};
TextDecoration DecorationOf(const TextRun& run);

// Receives finished pages from the layout, in order.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void Page(DisplayPage&& page) = 0;
};

// Replays every page onto a canvas as soon as it is finished and drops it,
// so memory does not grow with the page count.
class StreamingSink : public PageSink {
 public:
  explicit StreamingSink(Canvas& canvas) : canvas_(canvas) {}
  void Page(DisplayPage&& page) override {
    Replay(page, canvas_);
    ++pages_;
  }
  int Pages() const { return pages_; }

 private:
  Canvas& canvas_;
  int pages_ = 0;
};

}  // namespace virelo::render
