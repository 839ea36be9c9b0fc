/*
 * The preview window and the message box on Windows, as a user meets them.
 * preview.sh drives this host from outside with real key presses and clicks
 * and looks at the screen; the host checks from inside, in a timer that runs
 * in the window's own message loop, and says on standard output what it saw:
 *
 *   page N               the page entry shows N (the label was checked against it)
 *   area X Y W H         where the page area is in the window
 *   button NAME X Y      where the button is in its window
 *   returned             PreviewRep came back after the window closed
 *   save dialog          the save dialog is up, its suggested name checked
 *   box                  a message box is up, its text checked
 *   done                 the end; the exit status tells whether every check held
 *
 *   preview_host LISTADO.rep window FOLDER   with a display and a window manager;
 *                                            saves into FOLDER (a Unix path)
 *   preview_host LISTADO.rep nodisplay   without a display
 *   preview_host LISTADO.rep follow      with a display: VireloPreviewFollow, the host reading anew,
 *                                        driven from inside
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include "host_check.h"

static const char *g_listado;
static const char *g_save_folder = "/tmp"; /* a Unix path: wine's drive Z: */
static const char kTitle[] = "Listado de prueba";
static const char kNoDisplay[] = "ERROR: No se puede mostrar la vista previa: no hay pantalla disponible.";
/* A band name in the ANSI code page; the box shows it as the user typed it. */
static const char kDuplicateBand[] = "ERROR: El nombre de la banda CAF\xc3\x89 esta en uso!";

static void say(const char *line) {
  printf("%s\n", line);
  fflush(stdout);
}

static double now_seconds(void) { return GetTickCount() / 1000.0; }

/* UTF-8 of a window's text. */
static const char *text_of(HWND window, char *out, int size) {
  wchar_t wide[512];
  out[0] = '\0';
  if (!window) return out;
  GetWindowTextW(window, wide, 512);
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, size, NULL, NULL);
  return out;
}

static HWND preview_window(void) { return FindWindowW(L"VireloPreview", NULL); }

static void store_records(void) {
  const int band = FindBand("FILA");
  const int code = FindItem(band, "CODIGO"), text = FindItem(band, "TEXTO");
  char value[64];
  int i;
  CHECK(band >= 0 && code >= 0 && text >= 0, "listado.rep has band FILA with CODIGO and TEXTO");
  for (i = 0; i < 12; ++i) {
    snprintf(value, sizeof value, "R%02d", i + 1);
    AgrItem(band, code, value);
    snprintf(value, sizeof value, "Caf\xc3\xa9 n\xc3\xbamero %d", i + 1);
    AgrItem(band, text, value);
  }
}

/* A definition whose second band takes the first one's name, in the ANSI code page. */
static const char *duplicate_band_definition(void) {
  static char path[MAX_PATH];
  char folder[MAX_PATH];
  FILE *f;
  GetTempPathA(sizeof folder, folder);
  snprintf(path, sizeof path, "%svirelo-duplicate-%lu.rep", folder, GetCurrentProcessId());
  f = fopen(path, "wb");
  if (!f) {
    host_fail(__FILE__, __LINE__, "cannot write", path);
    return path;
  }
  fputs("BANDA CAF\xc9 DETALLE\n  ALTO 10\nBANDA CAF\xc9 DETALLE\n  ALTO 10\n", f);
  fclose(f);
  return path;
}

/* The file the save dialog is given, as Windows names it. */
static void save_path(wchar_t *out, int size) {
  char path[MAX_PATH];
  char *c;
  snprintf(path, sizeof path, "Z:%s/guardado.pdf", g_save_folder);
  for (c = path; *c; ++c) {
    if (*c == '/') *c = '\\';
  }
  MultiByteToWideChar(CP_ACP, 0, path, -1, out, size); /* the code page of argv */
}

/* --- the open preview, watched from its message loop ------------------------- */

typedef struct {
  int seen;       /* the window was found */
  char entry[32]; /* the page entry's text last reported */
  int quit;       /* ask the thread to quit once the window is seen */
  int save_dialog; /* the save dialog was seen */
} watch_state;

static watch_state g_watch;

/* Where a button is in its window's client area, which is the X window the
 * driver clicks in: the window manager may still move the window. */
static void report_button_of(HWND window, HWND button, const char *name) {
  RECT r;
  char line[96];
  if (!button || !GetClientRect(button, &r)) {
    host_fail(__FILE__, __LINE__, "no such button", name);
    return;
  }
  MapWindowPoints(button, window, (POINT *)&r, 2);
  snprintf(line, sizeof line, "button %s %ld %ld", name, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  say(line);
}

/* A button of the window found by its caption. */
static void report_button(HWND window, const wchar_t *caption, const char *name) {
  report_button_of(window, FindWindowExW(window, NULL, L"Button", caption), name);
}

/* The page area in the window's client area, which is what the screen shows of it. */
static void report_area(HWND window) {
  HWND area = FindWindowExW(window, NULL, L"VireloPreviewPage", NULL);
  RECT r;
  char line[96];
  if (!area || !GetClientRect(area, &r)) {
    host_fail(__FILE__, __LINE__, "no page area", "");
    return;
  }
  MapWindowPoints(area, window, (POINT *)&r, 2);
  snprintf(line, sizeof line, "area %ld %ld %ld %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
  say(line);
}

static void first_sight(HWND window) {
  char text[256], described[64];
  CHECK_STR(text_of(window, text, sizeof text), kTitle, "the window's title");
  CHECK(IsZoomed(window), "the window is maximised");
  CHECK(IsWindowVisible(window), "the window is visible");

  host_scene = "InitReport during the preview";
  host_forget_messages();
  InitReport(g_listado, "Otro informe");
  CHECK_MESSAGES(1, "InitReport is refused");
  if (host_message_count == 1) CHECK(strncmp(host_messages[0], "ERROR:", 6) == 0, "with an error message");
  CHECK_STR(host_json_string(host_json_find(host_describe(), 1, "title"), described, sizeof described), kTitle,
            "the report stays");
  CHECK(preview_window() == window, "the window stays");
  host_scene = "window";

  report_area(window);
  report_button(window, L"Imprimir", "print");
  report_button(window, L"Guardar como PDF", "save");
}

static void CALLBACK watch(HWND unused, UINT message, UINT_PTR id, DWORD time) {
  HWND window = preview_window(), entry, label;
  char text[300], expected[64], line[96];
  (void)unused, (void)message, (void)id, (void)time;
  if (!window) return;
  /* The save dialog runs its own loop, which runs this timer too. */
  if (!g_watch.save_dialog) {
    HWND dialog = FindWindowW(L"#32770", L"Guardar como PDF");
    if (dialog) {
      wchar_t name[MAX_PATH] = L"";
      g_watch.save_dialog = 1;
      SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, (LPARAM)name);
      WideCharToMultiByte(CP_UTF8, 0, name, -1, text, sizeof text, NULL, NULL);
      CHECK_STR(text, "Listado de prueba.pdf", "the name the save dialog suggests");
      CHECK(GetWindow(dialog, GW_OWNER) == window, "the save dialog belongs to the preview");
      /* A folder whose name only the code page spells, and no key of the
       * test's keyboard types, named here; the driver clicks Save. */
      save_path(name, MAX_PATH);
      SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, (LPARAM)name);
      SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, (LPARAM)name);
      report_button_of(dialog, GetDlgItem(dialog, IDOK), "dialog_save");
      say("save dialog");
    }
  }
  if (!g_watch.seen) {
    g_watch.seen = 1;
    if (g_watch.quit) {
      PostQuitMessage(7);
      return;
    }
    first_sight(window);
  }
  entry = FindWindowExW(window, NULL, L"Edit", NULL);
  label = FindWindowExW(window, NULL, L"Static", NULL);
  CHECK(entry && label, "the window has a page entry and a page label");
  text_of(entry, text, sizeof text);
  if (strcmp(text, g_watch.entry) == 0) return;
  snprintf(g_watch.entry, sizeof g_watch.entry, "%s", text);
  snprintf(expected, sizeof expected, "P\xc3\xa1gina %s de 3", text);
  CHECK_STR(text_of(label, line, sizeof line), expected, "the label names the page the entry shows");
  snprintf(line, sizeof line, "page %s", text);
  say(line);
}

static void preview(int quit) {
  UINT_PTR timer;
  memset(&g_watch, 0, sizeof g_watch);
  g_watch.quit = quit;
  timer = SetTimer(NULL, 0, 50, watch);
  CHECK(timer != 0, "a timer for the checks");
  PreviewRep();
  KillTimer(NULL, timer);
  CHECK(g_watch.seen, "a preview window was open");
  CHECK(preview_window() == NULL, "no preview window left");
}

static void check_window(void) {
  MSG msg;
  host_scene = "window";
  host_catch_messages();
  InitReport(g_listado, NULL);
  store_records();
  preview(0);
  say("returned");

  /* Closed by the driver; InitReport works again. */
  host_scene = "after the preview";
  host_forget_messages();
  InitReport(g_listado, NULL);
  CHECK_MESSAGES(0, "InitReport works again once the preview is closed");
  store_records();

  /* A quit request ends the preview and reaches the host's own loop. */
  host_scene = "quit";
  preview(1);
  CHECK(PeekMessageW(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE), "the quit request is passed on");
  CHECK_INT(msg.message == WM_QUIT ? (long)msg.wParam : -1, 7, "with its exit code");
  say("quit passed on");
}

/* --- the message box ----------------------------------------------------------- */

static int g_box_seen;

static void CALLBACK watch_box(HWND unused, UINT message, UINT_PTR id, DWORD time) {
  HWND box = FindWindowW(L"#32770", L"Virelo");
  char text[512];
  (void)unused, (void)message, (void)id, (void)time;
  if (!box || g_box_seen) return;
  g_box_seen = 1;
  CHECK_STR(text_of(GetDlgItem(box, 0xFFFF), text, sizeof text), kDuplicateBand, "the box's text");
  say("box");
}

static void check_message_box(void) {
  const char *definition = duplicate_band_definition();
  UINT_PTR timer;
  host_scene = "message box";
  VireloSetMessageSink(NULL, NULL);
  timer = SetTimer(NULL, 0, 50, watch_box);
  InitReport(definition, NULL);
  KillTimer(NULL, timer);
  CHECK(g_box_seen, "a message box was shown");
  CHECK(FindWindowW(L"#32770", L"Virelo") == NULL, "it is gone once answered");
  remove(definition);
}

/* --- no display ------------------------------------------------------------- */

static void check_no_display(void) {
  const char *definition = duplicate_band_definition();
  double started;

  host_scene = "no display";
  host_catch_messages();
  InitReport(g_listado, NULL);
  store_records();
  host_forget_messages();
  started = now_seconds();
  PreviewRep();
  CHECK(now_seconds() - started < 2.0, "PreviewRep returns at once");
  CHECK_ONE_MESSAGE(kNoDisplay, "the message");

  /* No sink: the text goes to standard error, where the driver looks for it. */
  host_scene = "a message box without a display";
  VireloSetMessageSink(NULL, NULL);
  started = now_seconds();
  InitReport(definition, NULL);
  CHECK(now_seconds() - started < 2.0, "InitReport returns at once");
  remove(definition);
}

/* --- a preview that follows the host's files (VireloPreviewFollow) ---------- */

static int g_reload_records; /* the next reload stores this many; below 0, that many and says it failed */
static int g_reloads;

static int32_t VIRELO_CALL follow_reload(void *context, char *status, int32_t size) {
  const int n = g_reload_records;
  int i;
  (void)context;
  if (n == 0) return 0;
  g_reload_records = 0;
  ++g_reloads;
  InitReport(g_listado, n > 0 ? "Leido" : "Roto");
  for (i = 0; i < (n > 0 ? n : -n); ++i) {
    AgrItem(FindBand("FILA"), 0, "N");
    AgrItem(FindBand("FILA"), 1, "le\xc3\xad" "do de nuevo");
  }
  snprintf(status, (size_t)size, "%s %d", n > 0 ? "le\xc3\xad" "do" : "roto", n > 0 ? n : -n);
  return n > 0 ? 1 : -1;
}

static struct {
  int step, reloads;
  long height; /* the page area's scroll range: the sheet's height at the zoom */
  double since;
} g_follow;

static long scroll_height(HWND window) {
  SCROLLINFO info = {sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
  HWND area = FindWindowExW(window, NULL, L"VireloPreviewPage", NULL);
  return area && GetScrollInfo(area, SB_VERT, &info) ? info.nMax : -1;
}

static const char *active_title(void) {
  static char title[64];
  return host_json_string(host_json_find(host_describe(), 1, "title"), title, sizeof title);
}

/* One step each time the window has taken the reload asked for before. */
static void CALLBACK follow_watch(HWND unused, UINT message, UINT_PTR id, DWORD time) {
  HWND window = preview_window(), label, status;
  char text[128];
  (void)unused, (void)message, (void)id, (void)time;
  if (!window) return;
  if (g_follow.step > 0 && g_reloads == g_follow.reloads) {
    if (now_seconds() - g_follow.since < 5.0) return;
    CHECK(0, "the window asked the host within 5 s");
    PostMessageW(window, WM_CLOSE, 0, 0);
    return;
  }
  label = FindWindowExW(window, NULL, L"Static", NULL);
  status = label ? FindWindowExW(window, label, L"Static", NULL) : NULL;
  CHECK(label && status, "the window has a page label and a bar for the host's line");
  if (!status) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return;
  }
  switch (g_follow.step) {
    case 0:
      host_scene = "follow";
      CHECK_STR(text_of(label, text, sizeof text), "P\xc3\xa1gina 1 de 3", "the report as first stored");
      CHECK_STR(text_of(status, text, sizeof text), "", "nothing in the bar before a change");
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0); /* next page */
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(110, BN_CLICKED), 0); /* zoom in, three times */
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(110, BN_CLICKED), 0);
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(110, BN_CLICKED), 0);
      g_follow.height = scroll_height(window);
      CHECK(g_follow.height > 0, "zoomed in, the sheet scrolls");
      g_reload_records = 22;
      break;
    case 1:
      host_scene = "follow: more records";
      CHECK_STR(text_of(label, text, sizeof text), "P\xc3\xa1gina 2 de 5", "the page stays; the count is the new one");
      CHECK_INT(scroll_height(window), g_follow.height, "the zoom stays");
      CHECK_STR(text_of(status, text, sizeof text), "le\xc3\xad" "do 22", "the bar shows the host's line");
      CHECK_STR(active_title(), "Leido", "the report read anew is the active one");
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0); /* last page */
      g_reload_records = 7;
      break;
    case 2:
      host_scene = "follow: fewer records";
      CHECK_STR(text_of(label, text, sizeof text), "P\xc3\xa1gina 2 de 2", "past the new last page: on the last");
      g_reload_records = -12;
      break;
    case 3:
      host_scene = "follow: a report that does not read";
      CHECK_STR(text_of(label, text, sizeof text), "P\xc3\xa1gina 2 de 2", "the pages on screen stay");
      CHECK_STR(text_of(status, text, sizeof text), "roto 12", "the bar says why");
      CHECK_STR(active_title(), "Leido", "the report on screen stays the active one");
      PostMessageW(window, WM_CLOSE, 0, 0);
      return;
    default: return;
  }
  ++g_follow.step;
  g_follow.reloads = g_reloads;
  g_follow.since = now_seconds();
}

static void check_follow(void) {
  UINT_PTR timer;
  host_scene = "follow";
  host_catch_messages();
  InitReport(g_listado, NULL);
  store_records();
  host_forget_messages();
  timer = SetTimer(NULL, 0, 100, follow_watch);
  CHECK(timer != 0, "a timer for the checks");
  VireloPreviewFollow(follow_reload, NULL);
  KillTimer(NULL, timer);
  host_scene = "after a followed preview";
  CHECK_INT(g_follow.step, 3, "every step was taken");
  CHECK(preview_window() == NULL, "no preview window left");
  CHECK_MESSAGES(0, "InitReport is taken inside the reload");
  host_forget_messages();
  InitReport(g_listado, NULL);
  CHECK_MESSAGES(0, "InitReport works again once the window is closed");
}

int main(int argc, char **argv) {
  const char *mode = argc >= 3 ? argv[2] : "";
  int code;
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: %s LISTADO.rep window [SAVE_FOLDER]|nodisplay|follow\n", argv[0]);
    return 2;
  }
  g_listado = argv[1];
  if (argc == 4) g_save_folder = argv[3];
  if (strcmp(mode, "window") == 0) {
    check_window();
    check_message_box();
  } else if (strcmp(mode, "nodisplay") == 0) {
    check_no_display();
  } else if (strcmp(mode, "follow") == 0) {
    check_follow();
  } else {
    fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
  }
  code = host_exit_code();
  say("done");
  return code;
}
