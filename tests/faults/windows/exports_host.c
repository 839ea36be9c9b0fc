/*
 * A Windows host of the DLL for the export faults. Prints on stderr the
 * messages its sink is shown ("message: ..."), what the export returned
 * ("result: N") and then "survived".
 *
 * usage: exports_host pdf|png DEFINITION.rep DATA TARGET
 *          DATA: a file of band<TAB>item<TAB>value lines, or a number of
 *          lines for ticket.rep's LINEA band
 *        exports_host wait
 *          prints its process id and sleeps for a minute
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

static void VIRELO_CALL sink(const char *text, void *context) {
  (void)context;
  fprintf(stderr, "message: %s\n", text ? text : "");
}

static int feed_lines(int lines) {
  int i, band = FindBand("LINEA"), article = FindItem(band, "ARTICULO"), amount = FindItem(band, "IMPORTE");
  char value[32];
  if (band < 0 || article < 0 || amount < 0) return 0;
  for (i = 0; i < lines; ++i) {
    snprintf(value, sizeof value, "Articulo %d", i);
    AgrItem(band, article, value);
    snprintf(value, sizeof value, "%d.%02d", i, i % 100);
    AgrItem(band, amount, value);
  }
  return 1;
}

static int feed_file(const char *path) {
  char line[4096];
  FILE *f = fopen(path, "r");
  if (!f) return 0;
  while (fgets(line, sizeof line, f)) {
    char *item = strchr(line, '\t'), *value, *end;
    int band;
    if (!item || !(value = strchr(item + 1, '\t'))) continue;
    *item++ = '\0';
    *value++ = '\0';
    if ((end = strpbrk(value, "\r\n"))) *end = '\0';
    band = FindBand(line);
    AgrItem(band, FindItem(band, item), value);
  }
  fclose(f);
  return 1;
}

int main(int argc, char **argv) {
  int result;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (argc == 2 && strcmp(argv[1], "wait") == 0) {
    printf("%lu\n", (unsigned long)GetCurrentProcessId());
    fflush(stdout);
    Sleep(60000);
    return 0;
  }
  VireloSetMessageSink(sink, NULL);
  if (argc != 5 || (strcmp(argv[1], "pdf") != 0 && strcmp(argv[1], "png") != 0)) {
    fprintf(stderr, "usage: exports_host pdf|png DEFINITION.rep DATA TARGET | wait\n");
    return 2;
  }
  InitReport(argv[2], "Ticket");
  if (!(argv[3][0] >= '0' && argv[3][0] <= '9' ? feed_lines(atoi(argv[3])) : feed_file(argv[3]))) {
    fprintf(stderr, "cannot feed %s\n", argv[3]);
    return 2;
  }
  result = strcmp(argv[1], "pdf") == 0 ? VireloExportPdf(argv[4]) : VireloExportPng(argv[4], 96);
  fprintf(stderr, "result: %d\nsurvived\n", result);
  return 0;
}
