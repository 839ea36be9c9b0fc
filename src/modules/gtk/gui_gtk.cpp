// The windowing module on GTK 3: the message dialog, the preview window
// (preview_gtk.cpp) and the table the core finds them by.
#include <gtk/gtk.h>

#include <cstddef>
#include <cstdlib>

#include "modules/gtk/gui_gtk.h"
#include "texts/texts.h"

#ifdef VIRELO_HAVE_X_IO_ERROR_EXIT
#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // the display's request buffer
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
// at once (its requests dropped, DropRequests), so the toolkit's frames
// unwind back to our loop, which dispatches nothing more (Iterate). A
// longjmp out of the toolkit would leave signal emissions linked into
// GObject's list from a dead stack and its main context half dispatched; a
// child process would have to paint, print and save through the core from
// another process, and would share a host's own connection when the host has
// one. Outside our calls the host keeps the toolkit's behaviour.
// Not covered: a loss found inside one of the toolkit's own callbacks that
// then asks for the pointer (a tooltip's timeout) frees what the unanswered
// query left uninitialised, inside GDK.
XIOErrorHandler g_toolkitHandler = nullptr;

// What the last request is taken to be once the buffer is emptied: no
// request is ever merged into it.
xReq g_noRequest{};

// After the loss requests go into this instead of Xlib's own buffer, and it
// is emptied after each: one request, at most the protocol's largest
// (16 MB), always fits. Only the pages a request touches are ever used.
constexpr std::size_t kSinkSize = std::size_t{32} << 20;
// Xlib's own buffer, kept: the frames under the loss may still write into it.
char* g_spentBuffer = nullptr;

// Xlib keeps every request made on a dead connection in its buffer and,
// once the buffer is full, hands out no room for the next one: the caller
// (the toolkit, cairo's drawing) writes through a null pointer, or copies a
// request's data in a loop that flushes for room for ever. Requests are
// dropped instead, right after they are made.
void DropRequests(Display* display) {
  if (!g_spentBuffer) {
    // Xlib frees it with the display, should the display ever be closed.
    if (auto* sink = static_cast<char*>(std::malloc(kSinkSize))) {
      g_spentBuffer = display->buffer;
      display->buffer = sink;
      display->bufmax = sink + kSinkSize;
    }
  }
  display->bufptr = display->buffer;
  display->last_req = reinterpret_cast<char*>(&g_noRequest);
  // The loss found while Xlib had handed the connection back: room again.
  if (display->bufmax == display->buffer) display->bufmax = display->buffer + BUFSIZE;  // its smallest buffer
}

int AfterRequest(Display* display) {
  if (display->flags & XlibDisplayIOError) DropRequests(display);
  return 0;
}

int OnIOError(Display* display) {
  g_lost = true;
  if (g_inside == 0 && g_toolkitHandler) return g_toolkitHandler(display);
  return 0;
}

void OnIOErrorExit(Display* display, void*) {
  if (g_inside == 0) std::exit(1);  // what Xlib does without an exit handler
  DropRequests(display);
  // Called by most requests once they are made.
  XSetAfterFunction(display, AfterRequest);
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
  while (Iterate(false)) {
  }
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

bool Iterate(bool mayBlock) {
  GMainContext* context = g_main_context_default();
  // Owned by another thread: only the toolkit's own iteration waits for it.
  if (!g_main_context_acquire(context)) return g_main_context_iteration(context, mayBlock);
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  GPollFD local[32];
  GPollFD* fds = local;
  gint size = G_N_ELEMENTS(local);
  gint timeout = 0;
  gint count = 0;
  while ((count = g_main_context_query(context, priority, &timeout, fds, size)) > size) {
    if (fds != local) g_free(fds);
    size = count;
    fds = g_new(GPollFD, size);
  }
  if (!mayBlock || g_lost) timeout = 0;
  if (count > 0 || timeout != 0) g_main_context_get_poll_func(context)(fds, static_cast<guint>(count), timeout);
  // Checked even when the display is gone, which keeps the context's
  // sequence as it expects it for the host's next iteration.
  const bool ready = g_main_context_check(context, priority, fds, count);
  const bool dispatch = ready && !g_lost;
  if (dispatch) g_main_context_dispatch(context);
  if (fds != local) g_free(fds);
  g_main_context_release(context);
  return dispatch;
}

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
  while (!state.done && !g_lost) Iterate(true);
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
