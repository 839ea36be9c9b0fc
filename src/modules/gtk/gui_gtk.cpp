// The windowing module on GTK 3: the message dialog, the preview window
// (preview_gtk.cpp) and the table the core finds them by.
#include <gtk/gtk.h>

#include <cstdlib>

#include "modules/gtk/gui_gtk.h"
#include "texts/texts.h"

#ifdef VIRELO_HAVE_X_IO_ERROR_EXIT
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace virelo::modules::gtk {
namespace {

// Set once the display's connection broke; read by the loops below.
volatile bool g_lost = false;
// Inside one of our calls: a broken connection there must not end the host.
int g_inside = 0;

struct Inside {
  Inside() { ++g_inside; }
  ~Inside() { --g_inside; }
};

#ifdef VIRELO_HAVE_X_IO_ERROR_EXIT
// The toolkit's own handler ends the process with _exit. Inside our calls
// the handler returns instead, and so does the exit handler Xlib calls next:
// Xlib then marks the connection dead and every later request on it returns
// at once, so the toolkit's frames unwind normally back to our loop. A
// longjmp out of the toolkit would leave its main context and signal
// emissions half done, and a child process would have to paint, print and
// save through the core from another process; this keeps everything on its
// own stack. Outside our calls the host keeps the toolkit's behaviour.
// Not covered: a loss found while a window of ours is busy drawing (a file
// chooser loading) can still fault inside Xlib, whose requests on the dead
// connection then get no room in its buffer.
XIOErrorHandler g_toolkitHandler = nullptr;

int OnIOError(Display* display) {
  g_lost = true;
  if (g_inside == 0 && g_toolkitHandler) return g_toolkitHandler(display);
  return 0;
}

void OnIOErrorExit(Display*, void*) {
  if (g_inside == 0) std::exit(1);  // what Xlib does without an exit handler
}

void SurviveDisplayLoss() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  g_toolkitHandler = XSetIOErrorHandler(OnIOError);
  XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), OnIOErrorExit, nullptr);
}
#else
void SurviveDisplayLoss() {}
#endif

int Available() {
  // gtk_init_check gives a clean false without a display; once it succeeds it
  // stays up for the life of the process, so the answer is remembered. A
  // display that was lost is not opened again: the toolkit keeps its dead
  // default display and what hangs from it.
  static int state = -1;
  if (g_lost) return 0;
  if (state < 0) {
    const char* display = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) return 0;  // retry when one appears
    // The host's locale is the host's: the toolkit must not switch it (decimal separators!).
    gtk_disable_setlocale();
    state = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    if (state == 1) SurviveDisplayLoss();
  }
  return state;
}

int MessageDialog(const char* text) {
  if (!Available()) return 0;
  Inside inside;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), texts::kDialogTitle);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  RunDialog(dialog);
  Destroy(dialog);
  if (g_lost) return 0;  // the text may never have been seen: the core says it elsewhere
  while (gtk_events_pending()) gtk_main_iteration();
  return 1;
}

int ShowPreview(const char* title, const VireloPreviewDocument* document) {
  if (!Available()) return 0;
  Inside inside;
  try {
    RunPreview(title, *document);
  } catch (...) {
    // Only memory can run out here; the window is gone with its stack.
  }
  return g_lost ? -1 : 1;
}

constexpr VireloGuiModule kModule = {VIRELO_MODULE_VERSION, Available, MessageDialog, ShowPreview};

}  // namespace

bool DisplayLost() { return g_lost; }

void Destroy(GtkWidget* widget) {
  if (!g_lost) gtk_widget_destroy(widget);
}

int RunDialog(GtkWidget* dialog) {
  // gtk_dialog_run's loop waits for an answer only, which never comes once
  // the display is gone.
  struct State {
    int response = GTK_RESPONSE_NONE;
    bool done = false;
  } state;
  auto* self = &state;
  const gulong response = g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint id, gpointer s) {
                                             static_cast<State*>(s)->response = id;
                                             static_cast<State*>(s)->done = true;
                                           }),
                                           self);
  // As gtk_dialog_run: closing answers, the caller destroys.
  const gulong close = g_signal_connect(dialog, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer s) {
                                          static_cast<State*>(s)->response = GTK_RESPONSE_DELETE_EVENT;
                                          static_cast<State*>(s)->done = true;
                                          return TRUE;
                                        }),
                                        self);
  const gulong destroy = g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer s) {
                                            static_cast<State*>(s)->done = true;
                                          }),
                                          self);
  // Held so the handlers, which point into this frame, can always be taken off.
  g_object_ref(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show(dialog);
  while (!state.done && !g_lost) g_main_context_iteration(nullptr, TRUE);
  g_signal_handler_disconnect(dialog, response);
  g_signal_handler_disconnect(dialog, close);
  g_signal_handler_disconnect(dialog, destroy);
  g_object_unref(dialog);
  return g_lost ? GTK_RESPONSE_NONE : state.response;
}

}  // namespace virelo::modules::gtk

extern "C" __attribute__((visibility("default"))) const VireloGuiModule* virelo_gui_module(void) {
  return &virelo::modules::gtk::kModule;
}
