/*
 * A host whose X server dies under its preview (display.sh kills it once
 * the window is on the screen). It must come back from PreviewRep, hear
 * through its sink that the display was lost, export a PDF, and be told at
 * once that there is no display when it previews again.
 *
 * usage: display_host LISTADO.rep preview OUT.pdf
 */
#define _XOPEN_SOURCE 700

#include "print_check.h"

static const char kDisplayLost[] = "ERROR: Se perdio la conexion con la pantalla; la vista previa se cerro.";
static const char kNoDisplay[] = "ERROR: No se puede mostrar la vista previa: no hay pantalla disponible.";

int main(int argc, char **argv) {
  const char *mode = argc == 4 ? argv[2] : "";
  const char *pdf = argc == 4 ? argv[3] : "";
  double started;
  if (strcmp(mode, "preview") != 0) {
    fprintf(stderr, "usage: %s LISTADO.rep preview OUT.pdf\n", argv[0]);
    return 2;
  }
  setvbuf(stdout, NULL, _IONBF, 0);
  alarm(60); /* a server that is never killed must not hold the test for ever */
  host_catch_messages();
  InitReport(argv[1], NULL);
  store_records();

  host_scene = mode;
  PreviewRep();
  printf("PreviewRep returned\n");
  CHECK_ONE_MESSAGE(kDisplayLost, "the loss of the display is said");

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
