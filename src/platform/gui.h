// The windowing side, brought up only when a window or dialog is first needed.
#pragma once

#include <string>

namespace virelo::platform::gui {

// Initialises the toolkit on first call; false when no display can be opened.
bool Available();

// Shows a modal message dialog; false (nothing shown) without a display.
bool ShowMessageDialog(const std::string& utf8Text);

}  // namespace virelo::platform::gui
