// The engine's preview operation: one pass laid out into pages kept in
// memory and shown in a window until the user closes it.
#pragma once

#include "engine/report.h"

namespace virelo::engine {

// Shows the report in a maximised window captioned with its title and
// returns when the window is closed; the thread's events are dispatched
// meanwhile. Without a display it shows a message and returns at once.
// Ignored while a pass of the report runs.
void Preview(TQuickRep& report);

// Whether a preview window is open (in this thread's nested loop).
bool PreviewOpen();

}  // namespace virelo::engine
