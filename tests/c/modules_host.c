/*
 * The optional modules as a host meets them: an exporting host never maps
 * the windowing or print-system libraries, and without the modules the
 * library still exports, with the messages of "no printer".
 *
 *   modules_host present OUT.pdf   the modules beside the library; no display named
 *   modules_host absent OUT.pdf    VIRELO_MODULE_DIR names an empty folder; a display is named
 *
 * No print server either way (CUPS_SERVER names none).
 */
#define _XOPEN_SOURCE 700

#include <stdlib.h>

#include "host_check.h"

static const char kNoPrinter[] = "ERROR: No hay impresora definida.";
/* The tests' CUPS_SERVER names a socket that is not there: the list cannot be read. */
static const char kServerDown[] =
    "ERROR: No se puede leer la lista de impresoras: no se puede conectar con el servidor de impresoras "
    "(No such file or directory).";

/* Whether a shared object whose file name starts with prefix is mapped. */
static int mapped(const char *prefix) {
  char line[4096];
  int found = 0;
  FILE *maps = fopen("/proc/self/maps", "r");
  if (!maps) {
    host_fail(__FILE__, __LINE__, "cannot read /proc/self/maps", "");
    return 0;
  }
  while (!found && fgets(line, sizeof line, maps)) {
    const char *slash = strrchr(line, '/');
    found = slash && strncmp(slash + 1, prefix, strlen(prefix)) == 0;
  }
  fclose(maps);
  return found;
}

/* An empty report exported: one page, a PDF file in place. */
static void check_export(const char *pdf) {
  char head[5] = {0};
  FILE *f;
  remove(pdf);
  host_forget_messages();
  InitReport(NULL, "Vacio");
  CHECK_INT(VireloExportPdf(pdf), 1, "one page exported");
  CHECK_MESSAGES(0, "the export shows nothing");
  f = fopen(pdf, "rb");
  CHECK(f != NULL, "the PDF is written");
  if (f) {
    CHECK(fread(head, 1, 4, f) == 4 && strcmp(head, "%PDF") == 0, "it is a PDF");
    fclose(f);
  }
}

/* Without the module there are no printers; with it, no server to ask. */
static void check_no_printer(const char *expected) {
  host_forget_messages();
  PrintRep();
  CHECK_ONE_MESSAGE(expected, "PrintRep finds no printer");
  host_forget_messages();
  PreviewRep();
  CHECK_ONE_MESSAGE(expected, "PreviewRep finds no printer");
}

int main(int argc, char **argv) {
  const char *mode = argc == 3 ? argv[1] : "";
  if (argc != 3) {
    fprintf(stderr, "usage: %s present|absent OUT.pdf\n", argv[0]);
    return 2;
  }
  host_catch_messages();
  if (strcmp(mode, "present") == 0) {
    host_scene = "modules present";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    check_export(argv[2]);
    CHECK(!mapped("libcups"), "exporting maps no print system");
    CHECK(!mapped("libgtk-3") && !mapped("libgdk-3"), "exporting maps no toolkit");
    check_no_printer(kServerDown);
    CHECK(mapped("virelo-cups.so") && mapped("libcups"), "printing loads the print-system module");
    CHECK(!mapped("libgtk-3"), "without a display the toolkit is never loaded");
  } else if (strcmp(mode, "absent") == 0) {
    host_scene = "modules absent";
    setenv("DISPLAY", ":4711", 1);
    check_export(argv[2]);
    check_no_printer(kNoPrinter);
    CHECK_INT(VireloDescribeReport(NULL, 0) > 0, 1, "the report still describes itself");
    CHECK(!mapped("libcups") && !mapped("libgtk-3"), "nothing of either is mapped");
  } else {
    fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
  }
  return host_exit_code();
}
