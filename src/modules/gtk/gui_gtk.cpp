// The windowing module on GTK 3: the message dialog, the preview window
// (preview_gtk.cpp) and the table the core finds them by.
#include <gtk/gtk.h>

#include "modules/gtk/gui_gtk.h"
#include "texts/texts.h"

namespace virelo::modules::gtk {
namespace {

int Available() {
  // gtk_init_check gives a clean false without a display; once it succeeds it
  // stays up for the life of the process, so the answer is remembered.
  static int state = -1;
  if (state < 0) {
    const char* display = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) return 0;  // retry when one appears
    // The host's locale is the host's: the toolkit must not switch it (decimal separators!).
    gtk_disable_setlocale();
    state = gtk_init_check(nullptr, nullptr) ? 1 : 0;
  }
  return state;
}

int MessageDialog(const char* text) {
  if (!Available()) return 0;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), texts::kDialogTitle);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return 1;
}

int ShowPreview(const char* title, const VireloPreviewDocument* document) {
  if (!Available()) return 0;
  try {
    RunPreview(title, *document);
  } catch (...) {
    // Only memory can run out here; the window is gone with its stack.
  }
  return 1;
}

constexpr VireloGuiModule kModule = {VIRELO_MODULE_VERSION, Available, MessageDialog, ShowPreview};

}  // namespace
}  // namespace virelo::modules::gtk

extern "C" __attribute__((visibility("default"))) const VireloGuiModule* virelo_gui_module(void) {
  return &virelo::modules::gtk::kModule;
}
