// Between the Win32 message box side (gui_win32.cpp) and the preview window
// (preview_win32.cpp); for these two files only.
#pragma once

#include <string>

#include "platform/gui.h"

namespace virelo::platform::win32 {

// The preview window over the document until it is closed or the thread is
// asked to quit; windows can be created.
void RunPreview(const std::string& utf8Title, gui::PreviewDocument& document);

}  // namespace virelo::platform::win32
