// The windowing side, brought up only when a window or dialog is first needed.
#pragma once

#include <string>

namespace virelo::platform::gui {

// Whether windows can be shown: false when no display can be opened (the
// toolkit is initialised on the first call where it is a module).
bool Available();

// Shows a modal message dialog; false (nothing shown) without a display.
bool ShowMessageDialog(const std::string& utf8Text);

// What a preview window shows: pages counted from 0, sizes in points. The
// window calls these from its event loop; none of them may throw.
class PreviewDocument {
 public:
  virtual ~PreviewDocument() = default;
  virtual int PageCount() noexcept = 0;
  virtual void PageSize(int page, double& width, double& height) noexcept = 0;
  // Draws the page onto the window's drawing context (a cairo_t on Linux, an
  // HDC on Windows) with its top-left corner at (x, y), scale device units
  // per point.
  virtual void Paint(int page, void* context, double x, double y, double scale) noexcept = 0;
  virtual void Print() noexcept = 0;
  // The printer a print goes to unless the user picks another; empty when
  // the system has none.
  virtual const std::string& PrinterName() noexcept = 0;
  // Prints on the named printer; the print system's job number, 0 when it
  // gives none, -1 when nothing was handed over (a message says why).
  virtual int PrintOn(const char* printer) noexcept = 0;
  // path is in the encoding the system's narrow file functions take: UTF-8
  // on Linux, the ANSI code page on Windows.
  virtual void SaveAs(const char* path) noexcept = 0;
  // Whether the pages may be renewed while the window is open; Refresh is
  // then asked a few times a second: 0 nothing new, 1 new pages, -1 the
  // pages stay (status says why). status is shown in the window's bar.
  virtual bool Follows() const noexcept { return false; }
  virtual int Refresh(std::string& status) noexcept {
    (void)status;
    return 0;
  }
};

enum class PreviewEnd { NoDisplay, Closed, DisplayLost };

// Shows the document in a maximised window captioned with the title and
// returns when the window is closed (on Windows also when the thread is
// asked to quit: the request is passed on); the thread's events are
// dispatched meanwhile. NoDisplay, at once, without a display; DisplayLost
// when the connection to the display broke while the window was open.
PreviewEnd ShowPreview(const std::string& utf8Title, PreviewDocument& document);

}  // namespace virelo::platform::gui
