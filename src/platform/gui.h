// The windowing side, brought up only when a window or dialog is first needed.
#pragma once

#include <string>

namespace virelo::platform::gui {

// Initialises the toolkit on first call; false when no display can be opened.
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
  // Draws the page onto the window's drawing context (a cairo_t on this
  // system) with its top-left corner at (x, y), scale device units per point.
  virtual void Paint(int page, void* context, double x, double y, double scale) noexcept = 0;
  virtual void Print() noexcept = 0;
  virtual void SaveAs(const char* utf8Path) noexcept = 0;
};

// Shows the document in a maximised window captioned with the title and
// returns when the window is closed; the thread's events are dispatched
// meanwhile. False, at once, without a display.
bool ShowPreview(const std::string& utf8Title, PreviewDocument& document);

}  // namespace virelo::platform::gui
