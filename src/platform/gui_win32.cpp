// The windowing side on Win32: always linked in, so the only question is
// whether windows can be created (under wine without a display they cannot).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/gui.h"
#include "platform/gui_win32.h"
#include "platform/win32_text.h"
#include "texts/texts.h"

namespace virelo::platform::gui {

bool Available() {
  // A display does not come and go under a running process: asked once, so
  // that messages without one do not each pay for a failing window.
  static const bool available = [] {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe) DestroyWindow(probe);
    return probe != nullptr;
  }();
  return available;
}

bool ShowMessageDialog(const std::string& utf8Text) {
  if (!Available()) return false;
  // Task-modal: the host's windows of this thread wait for the answer.
  const int answer = MessageBoxW(nullptr, WideFromUtf8(utf8Text).c_str(), WideFromUtf8(texts::kDialogTitle).c_str(),
                                 MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND);
  return answer > 0;
}

PreviewEnd ShowPreview(const std::string& utf8Title, PreviewDocument& document) {
  if (!Available()) return PreviewEnd::NoDisplay;
  win32::RunPreview(utf8Title, document);
  return PreviewEnd::Closed;
}

}  // namespace virelo::platform::gui
