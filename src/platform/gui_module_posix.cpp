// The windowing side through its module, loaded when a display is there to
// be had: without one the toolkit is never mapped.
#include <cstdlib>

#include "platform/gui.h"
#include "platform/modules.h"

namespace virelo::platform::gui {
namespace {

bool DisplayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// Checked again on every call until a display appears.
const VireloGuiModule* Toolkit() {
  if (!DisplayNamed()) return nullptr;
  const VireloGuiModule* module = GuiModule();
  return module && module->available() ? module : nullptr;
}

}  // namespace

bool Available() { return Toolkit() != nullptr; }

bool ShowMessageDialog(const std::string& utf8Text) {
  const VireloGuiModule* module = Toolkit();
  return module && module->message_dialog(utf8Text.c_str());
}

namespace {

// The document and the text its last refresh gave, which the window reads after the call.
struct Shown {
  PreviewDocument& document;
  std::string status;
};

PreviewDocument& DocumentOf(void* self) { return static_cast<Shown*>(self)->document; }

}  // namespace

PreviewEnd ShowPreview(const std::string& utf8Title, PreviewDocument& document) {
  const VireloGuiModule* module = Toolkit();
  if (!module) return PreviewEnd::NoDisplay;
  Shown shown{document, {}};
  VireloPreviewDocument d{};
  d.self = &shown;
  d.page_count = [](void* self) { return DocumentOf(self).PageCount(); };
  d.page_size = [](void* self, int page, double* w, double* h) { DocumentOf(self).PageSize(page, *w, *h); };
  d.paint = [](void* self, int page, void* cairo, double x, double y, double scale) {
    DocumentOf(self).Paint(page, cairo, x, y, scale);
  };
  d.printer = [](void* self) { return DocumentOf(self).PrinterName().c_str(); };
  d.print = [](void* self, const char* printer) { return DocumentOf(self).PrintOn(printer); };
  d.save_as = [](void* self, const char* path) { DocumentOf(self).SaveAs(path); };
  if (document.Follows()) {
    d.refresh = [](void* self, const char** status) {
      auto* s = static_cast<Shown*>(self);
      const int answer = s->document.Refresh(s->status);
      *status = s->status.c_str();
      return answer;
    };
  }
  const int result = module->preview(utf8Title.c_str(), &d);
  return result < 0 ? PreviewEnd::DisplayLost : result ? PreviewEnd::Closed : PreviewEnd::NoDisplay;
}

}  // namespace virelo::platform::gui
