#include <gtk/gtk.h>

#include "platform/gui.h"

namespace virelo::platform::gui {

bool Available() {
  // gtk_init_check gives a clean false without a display; once it succeeds it
  // stays up for the life of the process, so the answer is remembered.
  static int state = -1;
  if (state < 0) {
    const char* display = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) return false;  // retry when one appears
    // The host's locale is the host's: the toolkit must not switch it (decimal separators!).
    gtk_disable_setlocale();
    state = gtk_init_check(nullptr, nullptr) ? 1 : 0;
  }
  return state == 1;
}

bool ShowMessageDialog(const std::string& utf8Text) {
  if (!Available()) return false;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_OK, "%s", utf8Text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Virelo");
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

}  // namespace virelo::platform::gui
