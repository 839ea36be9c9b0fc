/*
 * A host that exports one receipt of many lines to a name, with SIGPIPE at
 * its default action as most programs leave it. Prints on stderr what the
 * export returned and the messages shown, then "survived"; then, when the
 * export succeeded, writes "AFTER" on stdout, so a test sees where the
 * host's later output goes.
 *
 * usage: files_host DEFINITION.rep LINES PATH
 *        files_host DEFINITION.rep drawer DEVICE   (a megabyte to a cash drawer)
 */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

static void VIRELO_CALL sink(const char *text, void *context) {
  (void)context;
  fprintf(stderr, "message: %s\n", text ? text : "");
}

int main(int argc, char **argv) {
  int lines, i, band, article, amount, pages;
  char value[32];
  if (argc != 4) {
    fprintf(stderr, "usage: files_host DEFINITION.rep LINES PATH\n");
    return 2;
  }
  signal(SIGPIPE, SIG_DFL); /* whatever the test runner left */
  VireloSetMessageSink(sink, NULL);
  InitReport(argv[1], "Ticket");
  if (strcmp(argv[2], "drawer") == 0) {
    static char pulses[1 << 20];
    fprintf(stderr, "result: %d\nsurvived\n", (int)AbrirCaja(argv[3], pulses, (int32_t)sizeof pulses));
    return 0;
  }
  lines = atoi(argv[2]);
  band = FindBand("LINEA");
  article = FindItem(band, "ARTICULO");
  amount = FindItem(band, "IMPORTE");
  for (i = 0; i < lines; ++i) {
    snprintf(value, sizeof value, "Articulo %d", i);
    AgrItem(band, article, value);
    snprintf(value, sizeof value, "%d.%02d", i, i % 100);
    AgrItem(band, amount, value);
  }
  fflush(stdout);
  pages = VireloExportPdf(argv[3]);
  fprintf(stderr, "result: %d\nsurvived\n", pages);
  if (pages > 0) printf("AFTER\n"); /* a reader that left would end the host here */
  return 0;
}
