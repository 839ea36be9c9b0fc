/*
 * The preview window as a user meets it, on a real X server. The checks run
 * in timeouts scheduled before PreviewRep, so they run inside its loop.
 *
 *   preview_host LISTADO.rep window      with_servers.sh --x11 starts Xvfb and cupsd
 *   preview_host LISTADO.rep nodisplay   cupsd only; no X server to be had
 *   preview_host LISTADO.rep nomodule    both servers, but VIRELO_MODULE_DIR holds only the print module
 *   preview_host LISTADO.rep follow      both servers: VireloPreviewFollow, the host reading anew
 *   preview_host LISTADO.rep outside     driven from outside by preview_closed.sh: says "returned" when
 *                                        PreviewRep returns, then waits for a line on standard input
 *                                        without running the toolkit's loop, and previews again
 */
#define _XOPEN_SOURCE 700

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "print_check.h"

static const char *g_listado;
static const char kTitle[] = "Listado de prueba";

/* --- finding and driving the window --------------------------------------- */

static GtkWidget *g_found;

static void find_in(GtkWidget *widget, gpointer name) {
  if (g_found) return;
  if (strcmp(gtk_widget_get_name(widget), (const char *)name) == 0) {
    g_found = widget;
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), find_in, name);
  }
}

static GtkWidget *named(GtkWidget *root, const char *name) {
  g_found = NULL;
  if (root) find_in(root, (gpointer)name);
  if (!g_found) host_fail(__FILE__, __LINE__, "no widget named", name);
  return g_found;
}

/* The open preview window; NULL when there is none. */
static GtkWidget *preview_window(void) {
  GList *all = gtk_window_list_toplevels(), *l;
  GtkWidget *found = NULL;
  for (l = all; l; l = l->next) {
    if (strcmp(gtk_widget_get_name(GTK_WIDGET(l->data)), "virelo-preview") == 0) found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

static void count_frame(GdkFrameClock *clock, gpointer frames) {
  (void)clock;
  ++*(int *)frames;
}

static void drain(void) {
  while (g_main_context_iteration(NULL, FALSE)) {
  }
}

/* Lets the toolkit handle what is queued: events, then layout and drawing,
 * which wait for the window's next frames (up to 2 s). */
static void settle(void) {
  static int frames;
  GtkWidget *window;
  GdkFrameClock *clock;
  double start;
  int target;

  drain();
  window = preview_window();
  clock = window ? gtk_widget_get_frame_clock(window) : NULL;
  if (!clock) return;
  if (!g_object_get_data(G_OBJECT(clock), "virelo-counted")) {
    g_signal_connect(clock, "after-paint", G_CALLBACK(count_frame), &frames);
    g_object_set_data(G_OBJECT(clock), "virelo-counted", &frames);
  }
  /* A layout in one frame may ask for another. */
  target = frames + 2;
  start = now_seconds();
  while (frames < target && now_seconds() - start < 2.0) {
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    drain();
    sleep_seconds(0.002);
  }
  drain();
}

static const char *page_label(GtkWidget *window) { return gtk_label_get_text(GTK_LABEL(named(window, "virelo-page-label"))); }

static void click(GtkWidget *window, const char *name) {
  GtkWidget *button = named(window, name);
  if (button) gtk_button_clicked(GTK_BUTTON(button));
  settle();
}

/* A key press as the toolkit receives it from the keyboard. */
static void key(GtkWidget *window, guint keyval, GdkModifierType modifiers) {
  GdkDisplay *display = gtk_widget_get_display(window);
  GdkEvent *event = gdk_event_new(GDK_KEY_PRESS);
  GdkKeymapKey *keys = NULL;
  gint n = 0;
  event->key.window = g_object_ref(gtk_widget_get_window(window));
  event->key.keyval = keyval;
  event->key.state = modifiers;
  event->key.time = GDK_CURRENT_TIME;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0) {
    event->key.hardware_keycode = (guint16)keys[0].keycode;
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
  settle();
}

static void wheel(GtkWidget *area, GdkScrollDirection direction, GdkModifierType modifiers) {
  GdkEvent *event = gdk_event_new(GDK_SCROLL);
  GdkSeat *seat = gdk_display_get_default_seat(gtk_widget_get_display(area));
  event->scroll.window = g_object_ref(gtk_widget_get_window(area));
  event->scroll.direction = direction;
  event->scroll.state = modifiers;
  event->scroll.x = event->scroll.y = 50;
  gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  gtk_main_do_event(event);
  gdk_event_free(event);
  settle();
}

static void type_page(GtkWidget *window, const char *text) {
  GtkWidget *entry = named(window, "virelo-page-entry");
  if (!entry) return;
  gtk_entry_set_text(GTK_ENTRY(entry), text);
  gtk_widget_activate(entry);
  settle();
}

/* --- what the drawing area shows --------------------------------------------- */

typedef struct {
  int width, height, stride;
  unsigned char *data; /* 0xAARRGGBB words, as cairo keeps them */
} picture;

static void picture_free(picture *p) {
  free(p->data);
  p->data = NULL;
}

static unsigned luma(const picture *p, int x, int y) {
  const unsigned char *px = p->data + (size_t)y * (size_t)p->stride + (size_t)x * 4;
  uint32_t v;
  memcpy(&v, px, 4);
  return (((v >> 16) & 0xFF) * 3 + ((v >> 8) & 0xFF) * 6 + (v & 0xFF)) / 10;
}

static int is_white(const picture *p, int x, int y) { return luma(p, x, y) >= 250; }

/* The drawing area as the X server has it on screen. */
static picture on_screen(GtkWidget *area) {
  picture p = {0, 0, 0, NULL};
  const int w = gtk_widget_get_allocated_width(area), h = gtk_widget_get_allocated_height(area);
  GdkPixbuf *pixbuf = gdk_pixbuf_get_from_window(gtk_widget_get_window(area), 0, 0, w, h);
  int x, y;
  if (!pixbuf) return p;
  p.width = w;
  p.height = h;
  p.stride = w * 4;
  p.data = calloc((size_t)w * (size_t)h, 4);
  for (y = 0; y < h; ++y) {
    for (x = 0; x < w; ++x) {
      const guchar *s = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                        x * gdk_pixbuf_get_n_channels(pixbuf);
      const uint32_t v = 0xFF000000u | ((uint32_t)s[0] << 16) | ((uint32_t)s[1] << 8) | s[2];
      memcpy(p.data + (size_t)y * (size_t)p.stride + (size_t)x * 4, &v, 4);
    }
  }
  g_object_unref(pixbuf);
  return p;
}

/* The whole drawing area, drawn off screen: at high zoom it is larger than the window. */
static picture drawn(GtkWidget *area) {
  picture p = {0, 0, 0, NULL};
  cairo_surface_t *surface;
  cairo_t *cr;
  p.width = gtk_widget_get_allocated_width(area);
  p.height = gtk_widget_get_allocated_height(area);
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
  cr = cairo_create(surface);
  gtk_widget_draw(area, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  p.stride = cairo_image_surface_get_stride(surface);
  p.data = malloc((size_t)p.stride * (size_t)p.height);
  memcpy(p.data, cairo_image_surface_get_data(surface), (size_t)p.stride * (size_t)p.height);
  cairo_surface_destroy(surface);
  return p;
}

/* The white sheet: its box in the picture; 0 when there is none. */
typedef struct {
  int x, y, width, height;
} box;

static box sheet(const picture *p) {
  box b = {0, 0, 0, 0};
  int x, y;
  if (!p->data || p->width < 8 || p->height < 8) return b;
  /* Down the middle to the sheet's top edge, then along its top margin (white). */
  for (y = 0; y < p->height && !is_white(p, p->width / 2, y); ++y) {
  }
  if (y >= p->height) return b;
  b.y = y;
  for (x = p->width / 2; x > 0 && is_white(p, x - 1, y + 2); --x) {
  }
  b.x = x;
  for (x = p->width / 2; x < p->width && is_white(p, x, y + 2); ++x) {
  }
  b.width = x - b.x;
  /* Down the left margin (white) to the bottom edge. */
  for (y = b.y; y < p->height && is_white(p, b.x + 2, y); ++y) {
  }
  b.height = y - b.y;
  return b;
}

/* Dark pixels in a band of the sheet, from top to bottom as fractions of its height. */
static int dark_pixels(const picture *p, box b, double top, double bottom) {
  int x, y, n = 0;
  for (y = b.y + (int)(top * b.height); y < b.y + (int)(bottom * b.height) && y < p->height; ++y) {
    for (x = b.x; x < b.x + b.width && x < p->width; ++x) n += luma(p, x, y) < 100;
  }
  return n;
}

/* Pixels that differ between two pictures of the same size in a band of the sheet. */
static int differing_pixels(const picture *a, const picture *b, box s, double top, double bottom) {
  int x, y, n = 0;
  if (a->width != b->width || a->height != b->height) return -1;
  for (y = s.y + (int)(top * s.height); y < s.y + (int)(bottom * s.height) && y < a->height; ++y) {
    for (x = s.x; x < s.x + s.width && x < a->width; ++x) n += luma(a, x, y) != luma(b, x, y);
  }
  return n;
}

/* Waits (up to 5 s) until the window is on screen and shows a sheet. */
static picture first_frame(GtkWidget *area) {
  const double start = now_seconds();
  picture p = {0, 0, 0, NULL};
  for (;;) {
    settle();
    if (gtk_widget_get_mapped(area)) {
      p = on_screen(area);
      if (sheet(&p).width > 0 || now_seconds() - start > 5.0) return p;
      picture_free(&p);
    } else if (now_seconds() - start > 5.0) {
      return p;
    }
  }
}

/* --- the window's state ---------------------------------------------------- */

/* The states the window asked the window manager for (_NET_WM_STATE). */
static int asks_for_state(GtkWidget *window, const char *state) {
  GdkWindow *w = gtk_widget_get_window(window);
  GdkAtom type;
  gint format, length = 0, i, found = 0;
  guchar *data = NULL;
  if (!w || !gdk_property_get(w, gdk_atom_intern_static_string("_NET_WM_STATE"), gdk_atom_intern_static_string("ATOM"),
                              0, 64, FALSE, &type, &format, &length, &data)) {
    return 0;
  }
  for (i = 0; i < length / (gint)sizeof(GdkAtom); ++i) {
    char *name = gdk_atom_name(((GdkAtom *)data)[i]);
    found |= strcmp(name, state) == 0;
    g_free(name);
  }
  g_free(data);
  return found;
}

/* --- the scenarios ------------------------------------------------------------ */

typedef struct {
  int ran; /* the timeout ran to its end */
} visit;

/* Closes whatever preview is still open, so that a failed check never leaves PreviewRep waiting. */
static void close_leftover(void) {
  GtkWidget *window = preview_window();
  if (window) {
    host_fail(__FILE__, __LINE__, "the preview was still open", "");
    gtk_widget_destroy(window);
  }
}

static void check_look(GtkWidget *window, GtkWidget *area, const char *title) {
  picture p;
  box s;

  CHECK_STR(gtk_window_get_title(GTK_WINDOW(window)), title, "the window's title");
  p = first_frame(area);
  /* No window manager runs under the test's X server, so nothing maximises
   * the window; what shows is that it asked for it. */
  CHECK(asks_for_state(window, "_NET_WM_STATE_MAXIMIZED_VERT") && asks_for_state(window, "_NET_WM_STATE_MAXIMIZED_HORZ"),
        "the window asks to be maximised");
  CHECK(gtk_window_is_maximized(GTK_WINDOW(window)), "the toolkit holds the window as maximised");
  CHECK_STR(page_label(window), "P\xc3\xa1gina 1 de 3", "the first page shows first");

  s = sheet(&p);
  CHECK(s.width > 100, "a white sheet is on screen");
  if (s.width > 100) {
    CHECK(!is_white(&p, s.x / 2, s.y + s.height / 2) && !is_white(&p, s.x + s.width / 2, s.y / 2),
          "the sheet lies on a darker border");
    CHECK(fabs((double)s.width / s.height - 210.0 / 297.0) < 0.02, "the whole A4 sheet is in view");
    CHECK(dark_pixels(&p, s, 0.034, 0.10) > 200, "the page header's text is drawn");
    CHECK(dark_pixels(&p, s, 0.0, 0.03) == 0, "nothing in the top margin");
  }
  picture_free(&p);
}

static void check_navigation(GtkWidget *window, GtkWidget *area) {
  static const struct {
    char how; /* b: click the button, k: press the key, e: type into the entry */
    const char *button;
    guint keyval;
    const char *typed;
    int page;
  } kSteps[] = {
      {'b', "virelo-next", 0, NULL, 2},
      {'b', "virelo-next", 0, NULL, 3},
      {'b', "virelo-next", 0, NULL, 3},      /* past the last page */
      {'b', "virelo-previous", 0, NULL, 2},
      {'b', "virelo-first", 0, NULL, 1},
      {'b', "virelo-previous", 0, NULL, 1},  /* before the first page */
      {'b', "virelo-last", 0, NULL, 3},
      {'k', NULL, GDK_KEY_Page_Up, NULL, 2},
      {'k', NULL, GDK_KEY_Page_Up, NULL, 1},
      {'k', NULL, GDK_KEY_Page_Up, NULL, 1},
      {'k', NULL, GDK_KEY_Page_Down, NULL, 2},
      {'k', NULL, GDK_KEY_End, NULL, 3},
      {'k', NULL, GDK_KEY_Page_Down, NULL, 3},
      {'k', NULL, GDK_KEY_Home, NULL, 1},
      {'e', NULL, 0, "2", 2},
      {'e', NULL, 0, "3", 3},
      {'e', NULL, 0, "9", 3},                /* beyond the last page */
      {'e', NULL, 0, "0", 1},
  };
  char expected[64], what[96];
  picture first, second;
  box s;
  size_t i;

  for (i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i) {
    if (kSteps[i].how == 'b') {
      click(window, kSteps[i].button);
      snprintf(what, sizeof what, "step %zu: %s", i, kSteps[i].button);
    } else if (kSteps[i].how == 'k') {
      key(window, kSteps[i].keyval, 0);
      snprintf(what, sizeof what, "step %zu: key %s", i, gdk_keyval_name(kSteps[i].keyval));
    } else {
      type_page(window, kSteps[i].typed);
      snprintf(what, sizeof what, "step %zu: typed %s", i, kSteps[i].typed);
    }
    snprintf(expected, sizeof expected, "P\xc3\xa1gina %d de 3", kSteps[i].page);
    CHECK_STR(page_label(window), expected, what);
    snprintf(expected, sizeof expected, "%d", kSteps[i].page);
    CHECK_STR(gtk_entry_get_text(GTK_ENTRY(named(window, "virelo-page-entry"))), expected, what);
  }

  /* The screen follows: same header, other records. */
  click(window, "virelo-first");
  first = on_screen(area);
  click(window, "virelo-next");
  second = on_screen(area);
  s = sheet(&first);
  CHECK_INT(differing_pixels(&first, &second, s, 0.0, 0.10), 0, "both pages show the same header");
  CHECK(differing_pixels(&first, &second, s, 0.10, 1.0) > 100, "page 2 shows other records than page 1");
  picture_free(&first);
  picture_free(&second);
  click(window, "virelo-first");
}

static int sheet_width(GtkWidget *area) {
  picture p = drawn(area);
  const int width = sheet(&p).width;
  picture_free(&p);
  return width;
}

static void check_zoom(GtkWidget *window, GtkWidget *area) {
  /* After each step the sheet's width as a multiple of its width at 100 %. */
  static const struct {
    char how; /* b: button, k: key, w: wheel; with the given modifiers */
    const char *button;
    guint keyval;
    GdkScrollDirection direction;
    GdkModifierType modifiers;
    double times;
    const char *why;
  } kSteps[] = {
      {'b', "virelo-zoom-100", 0, 0, 0, 1.0, "real size"},
      {'b', "virelo-zoom-in", 0, 0, 0, 1.25, "zoom in"},
      {'b', "virelo-zoom-in", 0, 0, 0, 1.5625, "zoom in again"},
      {'b', "virelo-zoom-out", 0, 0, 0, 1.25, "zoom out"},
      {'k', NULL, GDK_KEY_minus, 0, GDK_CONTROL_MASK, 1.0, "Ctrl -"},
      {'k', NULL, GDK_KEY_plus, 0, GDK_CONTROL_MASK, 1.25, "Ctrl +"},
      {'k', NULL, GDK_KEY_minus, 0, 0, 1.0, "- without Ctrl"},
      {'k', NULL, GDK_KEY_plus, 0, 0, 1.25, "+ without Ctrl"},
      {'k', NULL, GDK_KEY_KP_Add, 0, 0, 1.5625, "+ on the keypad"},
      {'k', NULL, GDK_KEY_0, 0, GDK_CONTROL_MASK, 1.0, "Ctrl 0: real size"},
      {'k', NULL, GDK_KEY_KP_Subtract, 0, 0, 0.8, "- on the keypad"},
      {'k', NULL, GDK_KEY_0, 0, 0, 0.8, "0 without Ctrl goes to the page number"},
      {'k', NULL, GDK_KEY_plus, 0, 0, 1.0, "+ back to real size"},
      {'k', NULL, GDK_KEY_plus, 0, 0, 1.25, "+ again"},
      {'w', NULL, 0, GDK_SCROLL_DOWN, GDK_CONTROL_MASK, 1.0, "Ctrl and the wheel down"},
      {'w', NULL, 0, GDK_SCROLL_UP, GDK_CONTROL_MASK, 1.25, "Ctrl and the wheel up"},
      {'w', NULL, 0, GDK_SCROLL_DOWN, 0, 1.25, "the wheel alone scrolls"},
  };
  const double real = 210.0 / 25.4 * gdk_screen_get_resolution(gdk_screen_get_default());
  GtkWidget *scroller = gtk_widget_get_parent(gtk_widget_get_parent(area));
  GtkAdjustment *v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
  int page_fit, width_fit;
  size_t i;

  page_fit = sheet_width(area);
  for (i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i) {
    const double before = gtk_adjustment_get_value(v), expected = kSteps[i].times * real;
    const int scrolls = kSteps[i].how == 'w' && !kSteps[i].modifiers;
    char detail[64];
    int width;
    host_scene = kSteps[i].why;
    if (kSteps[i].how == 'b') click(window, kSteps[i].button);
    if (kSteps[i].how == 'k') key(window, kSteps[i].keyval, kSteps[i].modifiers);
    if (kSteps[i].how == 'w') wheel(area, kSteps[i].direction, kSteps[i].modifiers);
    width = sheet_width(area);
    snprintf(detail, sizeof detail, "got %d px, expected %.1f", width, expected);
    if (fabs(width - expected) > 3) host_fail(__FILE__, __LINE__, "the sheet's width", detail);
    if (scrolls) CHECK(gtk_adjustment_get_value(v) > before, "the page moved up");
  }

  host_scene = "a new page";
  key(window, GDK_KEY_Page_Down, 0);
  CHECK_NUM(gtk_adjustment_get_value(v), gtk_adjustment_get_lower(v), "shows from its top");
  key(window, GDK_KEY_Home, 0);

  host_scene = "fit width";
  click(window, "virelo-fit-width");
  width_fit = sheet_width(area);
  CHECK(width_fit > page_fit && width_fit <= gtk_widget_get_allocated_width(scroller),
        "wider than the whole page, no wider than the window");
  host_scene = "fit page";
  click(window, "virelo-fit-page");
  CHECK_INT(sheet_width(area), page_fit, "back to the whole page");
  host_scene = "window";
}

/* Answers the print dialog as a user would: waits for the printer list,
 * notes which printer it offers first, picks another if asked, and presses
 * Print or Cancel. */
typedef struct {
  const char *pick;       /* NULL: keep the offered one */
  gint response;          /* GTK_RESPONSE_OK or GTK_RESPONSE_CANCEL */
  int refuse;             /* the printer starts refusing jobs as the dialog is answered */
  char offered[64];
  int step;               /* 0: waiting for the dialog and its printers, 1: picking, 2: answered */
  double started;
} print_answer;

static GtkWidget *print_dialog(void) {
  GList *all = gtk_window_list_toplevels(), *l;
  GtkWidget *dialog = NULL;
  for (l = all; l; l = l->next) {
    if (GTK_IS_PRINT_UNIX_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) dialog = l->data;
  }
  g_list_free(all);
  return dialog;
}

static const char *selected_printer(GtkWidget *dialog) {
  GtkPrinter *printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog));
  return printer ? gtk_printer_get_name(printer) : NULL;
}

static gboolean answer_print(gpointer data) {
  print_answer *a = data;
  GtkWidget *dialog = print_dialog();
  const char *selected;
  if (!dialog || a->step == 2) return G_SOURCE_CONTINUE;
  if (now_seconds() - a->started > 15.0) { /* never leave the dialog waiting */
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    a->step = 2;
    return G_SOURCE_CONTINUE;
  }
  selected = selected_printer(dialog);
  if (a->step == 0) {
    if (!selected) return G_SOURCE_CONTINUE; /* the list is still coming */
    snprintf(a->offered, sizeof a->offered, "%s", selected);
    if (a->pick) {
      GtkPrintSettings *settings = gtk_print_settings_new();
      gtk_print_settings_set_printer(settings, a->pick);
      gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dialog), settings);
      g_object_unref(settings);
    }
    a->step = 1;
    return G_SOURCE_CONTINUE;
  }
  if (a->pick && (!selected || strcmp(selected, a->pick) != 0)) return G_SOURCE_CONTINUE;
  if (a->refuse && system("cupsreject Zebra_Etiquetas") != 0) host_fail(__FILE__, __LINE__, "cupsreject failed", "");
  gtk_dialog_response(GTK_DIALOG(dialog), a->response);
  a->step = 2;
  return G_SOURCE_CONTINUE;
}

static void check_print_dialog(GtkWidget *window) {
  static const struct {
    const char *why;
    const char *pick;
    gint response;
    int refuse;          /* the printer refuses jobs meanwhile */
    const char *printer; /* where the job goes; NULL: no job */
  } kCases[] = {
      {"the print button: the report's printer is offered", NULL, GTK_RESPONSE_OK, 0, "Zebra_Etiquetas"},
      {"the print button: another printer picked", "CAJA", GTK_RESPONSE_OK, 0, "CAJA"},
      {"the print button: the report's printer again", NULL, GTK_RESPONSE_OK, 0, "Zebra_Etiquetas"},
      {"the print button: cancelled", NULL, GTK_RESPONSE_CANCEL, 0, NULL},
      {"the print button: the printer refusing", NULL, GTK_RESPONSE_OK, 1, NULL},
  };
  size_t i;
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    print_answer answer = {kCases[i].pick, kCases[i].response, kCases[i].refuse, "", 0, 0};
    const char *status;
    guint source;
    host_scene = kCases[i].why;
    answer.started = now_seconds();
    source = g_timeout_add(50, answer_print, &answer);
    host_forget_messages();
    forget_jobs();
    click(window, "virelo-print");
    g_source_remove(source);
    CHECK_INT(answer.step, 2, "a print dialog opened and was answered");
    CHECK_STR(answer.offered, "Zebra_Etiquetas", "the dialog offers the report's printer");
    status = gtk_label_get_text(GTK_LABEL(named(window, "virelo-print-status")));
    if (kCases[i].printer) {
      seen_job jobs[8];
      char expected[128];
      const int n = finished_jobs(jobs, 8);
      CHECK_MESSAGES(0, "nothing shown");
      snprintf(expected, sizeof expected, "Trabajo %d enviado a %s", n > 0 ? jobs[0].id : -1, kCases[i].printer);
      CHECK_STR(status, expected, "the bar says the job was handed over");
      CHECK_ONE_JOB(kCases[i].printer, kTitle);
    } else {
      CHECK_STR(status, "", "nothing claimed");
      CHECK_INT(finished_jobs(NULL, 0), 0, "no job");
      if (kCases[i].refuse) {
        ONE_MESSAGE_STARTING("ERROR: No se pudo imprimir en Zebra_Etiquetas: ", "the refusal is shown");
      } else {
        CHECK_MESSAGES(0, "nothing shown");
      }
    }
    CHECK(preview_window() == window, "the window stays");
    if (kCases[i].refuse && system("cupsaccept Zebra_Etiquetas") != 0) {
      host_fail(__FILE__, __LINE__, "cupsaccept failed", "");
    }
  }
}

static gboolean first_visit(gpointer data) {
  visit *v = data;
  GtkWidget *window = preview_window(), *area;
  char described[64];

  host_scene = "window";
  CHECK(window != NULL, "a preview window is open");
  area = window ? named(window, "virelo-page") : NULL;
  if (area) {
    check_look(window, area, kTitle);
    check_navigation(window, area);
    check_zoom(window, area);

    host_scene = "InitReport during the preview";
    host_forget_messages();
    InitReport(g_listado, "Otro informe");
    ONE_MESSAGE_STARTING("ERROR:", "InitReport is refused");
    CHECK_STR(host_json_string(host_json_find(host_describe(), 1, "title"), described, sizeof described), kTitle,
              "the report stays");
    CHECK(preview_window() == window, "the window stays");

    /* The records are still there: printing from the window prints them all,
     * on the printer picked in the print dialog. */
    check_print_dialog(window);

    host_scene = "the close button";
    click(window, "virelo-close");
    CHECK(preview_window() == NULL, "the window is gone");
  }
  close_leftover();
  v->ran = 1;
  return G_SOURCE_REMOVE;
}

/* Answers the save dialog as a user would: names a file in the temporary
 * directory and presses its accept button. */
typedef struct {
  char suggested[256];
  const char *folder, *name;
  int step; /* 0: waiting for the dialog, 1: file named, 2: accepted */
} save_answer;

static GtkWidget *file_chooser(void) {
  GList *all = gtk_window_list_toplevels(), *l;
  GtkWidget *dialog = NULL;
  for (l = all; l; l = l->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) dialog = l->data;
  }
  g_list_free(all);
  return dialog;
}

static gboolean answer_save(gpointer data) {
  save_answer *a = data;
  GtkWidget *dialog = file_chooser();
  if (!dialog) return G_SOURCE_CONTINUE; /* the caller removes it */
  if (a->step == 0) {
    char *name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
    snprintf(a->suggested, sizeof a->suggested, "%s", name ? name : "");
    g_free(name);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), a->folder);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), a->name);
    a->step = 1;
  } else if (a->step == 1) {
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT)));
    a->step = 2;
  }
  return G_SOURCE_CONTINUE;
}

/* The same report again: a new window from the first page; saved as PDF; Esc closes it. */
static gboolean second_visit(gpointer data) {
  visit *v = data;
  GtkWidget *window = preview_window();
  char folder[] = "/tmp/virelo-save.XXXXXX", path[128];
  save_answer answer = {"", NULL, "guardado.pdf", 0};

  host_scene = "second window";
  CHECK(window != NULL, "a preview window is open");
  if (window) {
    picture p = first_frame(named(window, "virelo-page"));
    CHECK(sheet(&p).width > 100, "it is on screen");
    picture_free(&p);
    CHECK_STR(page_label(window), "P\xc3\xa1gina 1 de 3", "it starts on the first page");

    host_scene = "the save button";
    if (mkdtemp(folder)) {
      guint source;
      snprintf(path, sizeof path, "%s/guardado.pdf", folder);
      answer.folder = folder;
      source = g_timeout_add(100, answer_save, &answer);
      host_forget_messages();
      click(window, "virelo-save");
      g_source_remove(source);
      CHECK_INT(answer.step, 2, "a file chooser opened and was answered");
      CHECK_STR(answer.suggested, "Listado de prueba.pdf", "the suggested name is the title's");
      CHECK_MESSAGES(0, "nothing shown");
      CHECK_REPORT_PDF(path, "the saved PDF holds the report");
      remove(path);
      rmdir(folder);
    }

    host_scene = "Esc";
    key(window, GDK_KEY_Escape, 0);
    CHECK(preview_window() == NULL, "Esc closes the window");
  }
  close_leftover();
  v->ran = 1;
  return G_SOURCE_REMOVE;
}

/* A report without a title: the window says what it is; closed from code. */
static gboolean untitled_visit(gpointer data) {
  visit *v = data;
  GtkWidget *window = preview_window();
  host_scene = "untitled";
  CHECK(window != NULL, "a preview window is open");
  if (window) {
    CHECK_STR(gtk_window_get_title(GTK_WINDOW(window)), "Vista previa", "the window's title");
    gtk_window_close(GTK_WINDOW(window));
    settle();
  }
  close_leftover();
  v->ran = 1;
  return G_SOURCE_REMOVE;
}

static void preview(GSourceFunc checks, const char *what) {
  visit v = {0};
  guint source;
  host_forget_messages();
  source = g_timeout_add(100, checks, &v);
  PreviewRep();
  host_scene = what;
  if (!v.ran) g_source_remove(source);
  CHECK(v.ran, "PreviewRep returned after the window closed");
  CHECK(preview_window() == NULL, "no preview window left");
}

static void check_window(void) {
  const char *untitled;

  host_scene = "window";
  InitReport(g_listado, NULL);
  store_records();
  forget_jobs();
  preview(first_visit, "first preview");
  preview(second_visit, "second preview");

  host_forget_messages();
  untitled = listado_variant(g_listado, NULL, 0);
  InitReport(untitled, NULL);
  CHECK_MESSAGES(0, "InitReport works again once the preview is closed");
  preview(untitled_visit, "untitled preview");
  remove(untitled);
}

/* --- a preview that follows the host's files (VireloPreviewFollow) --------- */

static int g_reload_records; /* the next reload stores this many; below 0, that many and says it failed */
static int g_reloads;

static void store_n(int n) {
  const int band = FindBand("FILA");
  const int code = FindItem(band, "CODIGO"), text = FindItem(band, "TEXTO");
  char value[64];
  int i;
  for (i = 0; i < n; ++i) {
    snprintf(value, sizeof value, "N%02d", i + 1);
    AgrItem(band, code, value);
    AgrItem(band, text, "leído de nuevo");
  }
}

static int32_t VIRELO_CALL follow_reload(void *context, char *status, int32_t size) {
  const int n = g_reload_records;
  (void)context;
  if (n == 0) return 0;
  g_reload_records = 0;
  ++g_reloads;
  InitReport(g_listado, n > 0 ? "Leido" : "Roto");
  store_n(n > 0 ? n : -n);
  snprintf(status, (size_t)size, "%s %d", n > 0 ? "leído" : "roto", n > 0 ? n : -n);
  return n > 0 ? 1 : -1;
}

/* Has the window read anew (waiting up to 3 s for its next ask) and settle. */
static void reload_with(int records) {
  const int before = g_reloads;
  const double start = now_seconds();
  g_reload_records = records;
  while (g_reloads == before && now_seconds() - start < 3.0) {
    drain();
    sleep_seconds(0.01);
  }
  CHECK(g_reloads > before, "the window asked the host within 3 s");
  settle();
}

static const char *active_title(void) {
  static char title[64];
  return host_json_string(host_json_find(host_describe(), 1, "title"), title, sizeof title);
}

static gboolean follow_visit(gpointer data) {
  visit *v = data;
  GtkWidget *window = preview_window(), *area, *status;
  int width;

  host_scene = "follow";
  CHECK(window != NULL, "a preview window is open");
  area = window ? named(window, "virelo-page") : NULL;
  status = window ? named(window, "virelo-follow-status") : NULL;
  if (area && status) {
    CHECK_STR(page_label(window), "P\xc3\xa1gina 1 de 3", "the report as first stored");
    CHECK_STR(gtk_label_get_text(GTK_LABEL(status)), "", "nothing in the bar before a change");
    click(window, "virelo-next");
    click(window, "virelo-zoom-in");
    width = sheet_width(area);

    host_scene = "follow: more records";
    host_forget_messages();
    reload_with(22);
    CHECK_MESSAGES(0, "InitReport is taken inside the reload");
    CHECK_STR(page_label(window), "P\xc3\xa1gina 2 de 5", "the page stays; the count is the new report's");
    CHECK_INT(sheet_width(area), width, "the zoom stays");
    CHECK_STR(gtk_label_get_text(GTK_LABEL(status)), "le\xc3\xad" "do 22", "the bar shows the host's status");
    CHECK_STR(active_title(), "Leido", "the report read anew is the active one");

    host_scene = "follow: fewer records";
    click(window, "virelo-last");
    reload_with(7);
    CHECK_STR(page_label(window), "P\xc3\xa1gina 2 de 2", "past the new last page: on the last");

    host_scene = "follow: a report that does not read";
    reload_with(-12);
    CHECK_STR(page_label(window), "P\xc3\xa1gina 2 de 2", "the pages on screen stay");
    CHECK_STR(gtk_label_get_text(GTK_LABEL(status)), "roto 12", "the bar says why");
    CHECK_STR(active_title(), "Leido", "the report on screen stays the active one");

    host_scene = "follow: nothing new";
    g_reload_records = 0;
    settle();
    sleep_seconds(0.3);
    drain();
    CHECK_STR(gtk_label_get_text(GTK_LABEL(status)), "roto 12", "the bar keeps its text");

    click(window, "virelo-close");
    CHECK(preview_window() == NULL, "the window is gone");
  }
  close_leftover();
  v->ran = 1;
  return G_SOURCE_REMOVE;
}

static void check_follow(void) {
  visit v = {0};
  guint source;

  host_scene = "follow";
  InitReport(g_listado, NULL);
  store_records();
  host_forget_messages();
  source = g_timeout_add(100, follow_visit, &v);
  VireloPreviewFollow(follow_reload, NULL);
  host_scene = "after a followed preview";
  if (!v.ran) g_source_remove(source);
  CHECK(v.ran, "VireloPreviewFollow returned after the window closed");
  CHECK(preview_window() == NULL, "no preview window left");
  CHECK_STR(active_title(), "Leido", "the last report shown stays active");
  host_forget_messages();
  InitReport(g_listado, NULL);
  CHECK_MESSAGES(0, "InitReport works again once the window is closed");
}

static const char kNoDisplay[] = "ERROR: No se puede mostrar la vista previa: no hay pantalla disponible.";

static void check_no_display(void) {
  static const char *const kDisplays[] = {NULL, "", ":4711"};
  size_t i;
  InitReport(g_listado, NULL);
  store_records();
  for (i = 0; i < sizeof kDisplays / sizeof kDisplays[0]; ++i) {
    double started;
    host_scene = kDisplays[i] ? (*kDisplays[i] ? "DISPLAY names no server" : "DISPLAY empty") : "no DISPLAY";
    if (kDisplays[i]) {
      setenv("DISPLAY", kDisplays[i], 1);
    } else {
      unsetenv("DISPLAY");
    }
    host_forget_messages();
    started = now_seconds();
    PreviewRep();
    CHECK(now_seconds() - started < 2.0, "PreviewRep returns at once");
    CHECK_ONE_MESSAGE(kNoDisplay, "the message");
  }
  /* Printing needs no display. */
  host_scene = "PrintRep without a display";
  host_forget_messages();
  forget_jobs();
  PrintRep();
  CHECK_MESSAGES(0, "nothing shown");
  CHECK_ONE_JOB("Zebra_Etiquetas", kTitle);
}

/* A live display, but no windowing module: as if there were no display. */
static void check_no_module(void) {
  double started;
  const char *display = getenv("DISPLAY");
  host_scene = "no windowing module";
  CHECK(display && *display, "a display is named");
  InitReport(g_listado, NULL);
  store_records();
  host_forget_messages();
  started = now_seconds();
  PreviewRep();
  CHECK(now_seconds() - started < 2.0, "PreviewRep returns at once");
  CHECK_ONE_MESSAGE(kNoDisplay, "the no-display message");
  host_forget_messages();
  forget_jobs();
  PrintRep();
  CHECK_MESSAGES(0, "printing shows nothing");
  CHECK_ONE_JOB("Zebra_Etiquetas", kTitle);
}

/* The window is left to what PreviewRep did before it returned: no loop
 * runs here between the previews. */
static void check_from_outside(void) {
  char line[64];
  int i;
  InitReport(g_listado, NULL);
  store_records();
  for (i = 0; i < 2; ++i) {
    alarm(60);
    PreviewRep();
    printf("returned\n");
    if (!fgets(line, sizeof line, stdin)) break;
  }
  CHECK_MESSAGES(0, "nothing shown");
}

int main(int argc, char **argv) {
  const char *mode = argc == 3 ? argv[2] : "";
  if (argc != 3) {
    fprintf(stderr, "usage: %s LISTADO.rep window|nodisplay|nomodule|follow|outside\n", argv[0]);
    return 2;
  }
  g_listado = argv[1];
  setvbuf(stdout, NULL, _IONBF, 0); /* what was checked shows even when the alarm ends the run */
  alarm(60); /* a window nobody closes must not hold the test for ever */
  host_catch_messages();
  if (strcmp(mode, "window") == 0) {
    check_window();
  } else if (strcmp(mode, "nodisplay") == 0) {
    check_no_display();
  } else if (strcmp(mode, "nomodule") == 0) {
    check_no_module();
  } else if (strcmp(mode, "follow") == 0) {
    check_follow();
  } else if (strcmp(mode, "outside") == 0) {
    check_from_outside();
  } else {
    fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
  }
  return host_exit_code();
}
