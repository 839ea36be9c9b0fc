/*
 * A till that keeps running while its print server goes away, hangs and
 * comes back: print.sh drives it one command a line on standard input, with
 * the server in the state it wants, and reads one answer a line:
 *
 *   RESULT US PRINTER US MILLISECONDS US MESSAGES (joined by " | ")
 *
 * US being the unit separator, 0x1f: a field may be empty.
 *
 * Commands:  print [RECORDS]    InitReport + records (3 unless said) + VireloPrintReport
 *            printrep           InitReport + records + PrintRep (RESULT 0)
 *            setprinter PATTERN SetPrinter, then the shared choice's index
 *            find PATTERN       VireloFindPrinter
 *            deadline SECONDS   VireloSetPrintServerDeadline
 */
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

static char g_messages[8192];

static void VIRELO_CALL sink(const char *text, void *context) {
  (void)context;
  if (g_messages[0]) strncat(g_messages, " | ", sizeof g_messages - strlen(g_messages) - 1);
  strncat(g_messages, text ? text : "(null)", sizeof g_messages - strlen(g_messages) - 1);
}

static double now_ms(void) {
#ifdef _WIN32
  return (double)GetTickCount64();
#else
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
#endif
}

static void start_report(const char *definition, int records) {
  int band, code, text, i;
  char value[32];
  InitReport(definition, "Ticket de caja");
  band = FindBand("FILA");
  code = FindItem(band, "CODIGO");
  text = FindItem(band, "TEXTO");
  for (i = 0; i < records; ++i) {
    snprintf(value, sizeof value, "R%02d", i + 1);
    AgrItem(band, code, value);
    AgrItem(band, text, "Cafe");
  }
}

int main(int argc, char **argv) {
  char line[512];
  if (argc != 2) {
    fprintf(stderr, "usage: %s LISTADO.rep < commands\n", argv[0]);
    return 2;
  }
  VireloSetMessageSink(sink, NULL);
  while (fgets(line, sizeof line, stdin)) {
    char printer[256] = "";
    char *arg = strchr(line, ' ');
    long result = 0;
    double start;
    line[strcspn(line, "\n")] = '\0';
    if (arg) *arg++ = '\0';
    g_messages[0] = '\0';
    start = now_ms();
    if (strcmp(line, "print") == 0) {
      start_report(argv[1], arg ? atoi(arg) : 3);
      result = VireloPrintReport(printer, (int32_t)sizeof printer);
    } else if (strcmp(line, "printrep") == 0) {
      start_report(argv[1], 3);
      PrintRep();
    } else if (strcmp(line, "setprinter") == 0 && arg) {
      SetPrinter(arg);
      result = VireloFindPrinter(arg);
    } else if (strcmp(line, "find") == 0 && arg) {
      result = VireloFindPrinter(arg);
    } else if (strcmp(line, "deadline") == 0 && arg) {
      VireloSetPrintServerDeadline((int32_t)atoi(arg));
    } else {
      fprintf(stderr, "unknown command: %s\n", line);
      return 2;
    }
    printf("%ld\x1f%s\x1f%.0f\x1f%s\n", result, printer, now_ms() - start, g_messages);
    fflush(stdout);
  }
  return 0;
}
