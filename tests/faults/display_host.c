/*
 * A host whose X server dies under its preview. It must come back from
 * PreviewRep, hear through its sink that the display was lost, export a PDF,
 * and be told at once that there is no display when it previews again.
 *
 * What is on the screen when the server dies, by mode:
 *   preview   the preview, idle: display.sh kills the server once the
 *             window is on the screen
 *   redraw    the preview, zoomed in, while it draws its page
 *   save      the preview's save-as file chooser, while it draws
 *   print     the preview's print dialog, while it draws
 *   message   a message box of the library's own (no sink yet, no
 *             preview), while it draws; its text then goes to standard error
 * In all but the first the host kills the server (SERVER_PID) itself, from
 * the window's own draw handler, so that the toolkit goes on drawing the
 * rest of the window on the dead connection.
 *
 * usage: display_host LISTADO.rep MODE OUT.pdf [SERVER_PID]
 */
#define _XOPEN_SOURCE 700

#include <gtk/gtk.h>
#include <signal.h>

#include "print_check.h"

static const char kDisplayLost[] = "ERROR: Se perdio la conexion con la pantalla; la vista previa se cerro.";
static const char kNoDisplay[] = "ERROR: No se puede mostrar la vista previa: no hay pantalla disponible.";

static pid_t g_server;   /* killed at the next draw of the window titled g_target */
static const char *g_target;
static int g_killed;

static GtkWidget *g_found;

static void find_in(GtkWidget *widget, gpointer name) {
  if (g_found) return;
  if (strcmp(gtk_widget_get_name(widget), (const char *)name) == 0) {
    g_found = widget;
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), find_in, name);
  }
}

/* The mapped toplevel with that title; NULL while there is none. */
static GtkWidget *toplevel(const char *title) {
  GList *all = gtk_window_list_toplevels(), *l;
  GtkWidget *found = NULL;
  for (l = all; l && !found; l = l->next) {
    const char *t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t && strcmp(t, title) == 0 && gtk_widget_get_mapped(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

/* The widget of that name in the open preview; NULL before it is built. */
static GtkWidget *preview_widget(const char *name) {
  GtkWidget *window = toplevel("Listado de prueba");
  g_found = NULL;
  if (window) find_in(window, (gpointer)name);
  return g_found && gtk_widget_get_mapped(g_found) ? g_found : NULL;
}

/* Kills the server and returns once it is gone, its connections closed. */
static void kill_server(void) {
  char path[64], stat[256];
  double start = now_seconds();
  snprintf(path, sizeof path, "/proc/%ld/stat", (long)g_server);
  kill(g_server, SIGKILL);
  while (now_seconds() - start < 10.0) {
    FILE *f = fopen(path, "r");
    const char *state;
    size_t n;
    if (!f) break;
    n = fread(stat, 1, sizeof stat - 1, f);
    fclose(f);
    stat[n] = '\0';
    state = strrchr(stat, ')');
    if (state && state[1] == ' ' && state[2] == 'Z') break;
    sleep_seconds(0.005);
  }
  g_killed = 1;
}

/* Runs before the window draws its children: they are drawn on a dead connection. */
static gboolean kill_in_draw(GtkWidget *window, cairo_t *cr, gpointer unused) {
  (void)window;
  (void)cr;
  (void)unused;
  if (!g_killed) kill_server();
  return FALSE;
}

static gboolean arm(gpointer zoom) {
  GtkWidget *window = toplevel(g_target);
  if (!window) return G_SOURCE_CONTINUE;
  g_signal_connect(window, "draw", G_CALLBACK(kill_in_draw), NULL);
  /* A new size: the frame sends the glyphs it draws before drawing them. */
  if (zoom && preview_widget("virelo-zoom-in")) gtk_button_clicked(GTK_BUTTON(preview_widget("virelo-zoom-in")));
  gtk_widget_queue_draw(window);
  return G_SOURCE_REMOVE;
}

/* Presses the preview's button once it is there; a dialog it opens runs
 * its own loop inside this call, so the timeout is taken off first. */
static gboolean press_once(gpointer name) {
  GtkWidget *button = preview_widget((const char *)name);
  if (!button) return G_SOURCE_CONTINUE;
  gtk_button_clicked(GTK_BUTTON(button));
  return G_SOURCE_REMOVE;
}

/* Zooms in five times, for a page drawn large, then sets off the kill. */
static gboolean zoom_then_arm(gpointer unused) {
  static int pressed;
  GtkWidget *button = preview_widget("virelo-zoom-in");
  (void)unused;
  if (!button) return G_SOURCE_CONTINUE;
  if (pressed++ < 5) {
    gtk_button_clicked(GTK_BUTTON(button));
    return G_SOURCE_CONTINUE;
  }
  g_timeout_add(10, arm, (gpointer)1);
  return G_SOURCE_REMOVE;
}

int main(int argc, char **argv) {
  const char *mode = argc >= 4 ? argv[2] : "";
  const char *pdf = argc >= 4 ? argv[3] : "";
  const int message = strcmp(mode, "message") == 0, idle = strcmp(mode, "preview") == 0;
  double started;
  if (!message && !idle && strcmp(mode, "redraw") != 0 && strcmp(mode, "save") != 0 && strcmp(mode, "print") != 0) {
    fprintf(stderr, "usage: %s LISTADO.rep preview|redraw|save|print|message OUT.pdf [SERVER_PID]\n", argv[0]);
    return 2;
  }
  if (!idle) {
    if (argc != 5 || atol(argv[4]) <= 0) {
      fprintf(stderr, "%s: the server's PID is needed in this mode\n", argv[0]);
      return 2;
    }
    g_server = (pid_t)atol(argv[4]);
  }
  setvbuf(stdout, NULL, _IONBF, 0);
  alarm(60); /* a server that is never killed must not hold the test for ever */
  host_scene = mode;
  if (message) {
    /* No sink: the refusal is the library's message box, which the toolkit
     * is drawing when the server dies; its text then goes to standard error.
     * A long folder name makes a long text, drawn in many lines. */
    char missing[3000] = "/nonexistent";
    int i;
    for (i = 0; i < 60; ++i) snprintf(missing + strlen(missing), sizeof missing - strlen(missing), "/caja %02d recibos del dia", i);
    strcat(missing, "/out.pdf");
    InitReport(argv[1], NULL);
    store_records();
    g_target = "Virelo";
    g_timeout_add(10, arm, NULL);
    CHECK_INT(VireloExportPdf(missing), -1, "export into a missing folder");
    printf("the message box returned\n");
    host_catch_messages();
  } else {
    host_catch_messages();
    InitReport(argv[1], NULL);
    store_records();
    if (strcmp(mode, "redraw") == 0) {
      g_target = "Listado de prueba";
      g_timeout_add(10, zoom_then_arm, NULL);
    } else if (!idle) {
      g_target = strcmp(mode, "save") == 0 ? "Guardar como PDF" : "Imprimir";
      g_timeout_add(10, press_once, (gpointer)(strcmp(mode, "save") == 0 ? "virelo-save" : "virelo-print"));
      g_timeout_add(10, arm, NULL);
    }
    PreviewRep();
    printf("PreviewRep returned\n");
    CHECK_ONE_MESSAGE(kDisplayLost, "the loss of the display is said");
  }
  if (!idle) CHECK(g_killed, "the server was killed while the window was drawing");

  host_scene = "export after the loss";
  host_forget_messages();
  CHECK_INT(VireloExportPdf(pdf), PAGES, "pages exported");
  CHECK_MESSAGES(0, "nothing said");
  CHECK_REPORT_PDF(pdf, "the PDF");

  host_scene = "preview after the loss";
  host_forget_messages();
  started = now_seconds();
  PreviewRep();
  CHECK(now_seconds() - started < 2.0, "PreviewRep returns at once");
  CHECK_ONE_MESSAGE(kNoDisplay, "no display");
  return host_exit_code();
}
