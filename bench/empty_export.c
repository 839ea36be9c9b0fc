/*
 * A C host that exports an empty report to PDF and exits: the whole process
 * is the figure (loading the library, reading the definition, one page), so
 * bench/render_compare.sh times it from outside. Prints the same figures line
 * as the render driver; exits non-zero on any message or a missing page.
 *
 * usage: virelo_empty_export DEFINITION OUT.pdf
 */
#define _POSIX_C_SOURCE 199309L

#include <stdio.h>
#include <time.h>

#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

static int messages;

/* A message box would otherwise open a dialog and stall the benchmark. */
static void VIRELO_CALL on_message(const char *text, void *context) {
  (void)context;
  fprintf(stderr, "empty_export: %s\n", text ? text : "");
  ++messages;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
  double start, seconds;
  int pages;
  if (argc != 3) {
    fprintf(stderr, "usage: %s DEFINITION OUT.pdf\n", argv[0]);
    return 2;
  }
  start = now();
  VireloSetMessageSink(on_message, NULL);
  InitReport(argv[1], NULL);
  pages = VireloExportPdf(argv[2]);
  seconds = now() - start;
  printf("records=0 pages=%d seconds=%.4f\n", pages, seconds);
  return pages == 1 && messages == 0 ? 0 : 1;
}
