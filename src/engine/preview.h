// The engine's preview operation: one pass laid out into pages kept in
// memory and shown in a window until the user closes it.
#pragma once

#include <string>

#include "engine/report.h"

namespace virelo::engine {

// Where a preview that follows its files gets the next report, asked a few
// times a second while the window is open.
class PreviewSource {
 public:
  virtual ~PreviewSource() = default;
  // 0 nothing new; 1 next is to be laid out and shown instead (Settled
  // follows); -1 the pages stay. status is what the window's bar shows.
  virtual int Next(TQuickRep*& next, std::string& status) = 0;
  // Whether next was shown: if not, the report shown before stays.
  virtual void Settled(bool shown) = 0;
};

// Shows the report in a maximised window captioned with its title and
// returns when the window is closed; the thread's events are dispatched
// meanwhile. Without a display it shows a message and returns at once.
// Ignored while a pass of the report runs.
void Preview(TQuickRep& report, PreviewSource* source = nullptr);

// Whether a preview window is open (in this thread's nested loop).
bool PreviewOpen();

}  // namespace virelo::engine
