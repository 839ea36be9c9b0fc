/*
 * A Windows host of the DLL for the export faults. Prints on stderr the
 * messages its sink is shown ("message: ..."), what the export returned
 * ("result: N") and then "survived".
 *
 * usage: exports_host pdf|png DEFINITION.rep DATA TARGET
 *          DATA: a file of band<TAB>item<TAB>value lines, or a number of
 *          lines for ticket.rep's LINEA band
 *        exports_host pipe DEFINITION.rep LINES KEEP OUT
 *          exports into a pipe of its own, whose reader writes to OUT what
 *          it reads and leaves after KEEP bytes (0: at the end)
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

struct reader {
  HANDLE pipe;
  DWORD keep;
  FILE *out;
};

static DWORD WINAPI read_pipe(LPVOID param) {
  struct reader *r = param;
  char bytes[4096];
  DWORD got = 0, n, want;
  if (ConnectNamedPipe(r->pipe, NULL) || GetLastError() == ERROR_PIPE_CONNECTED) {
    for (;;) {
      want = r->keep && r->keep - got < sizeof bytes ? r->keep - got : sizeof bytes;
      if (want == 0 || !ReadFile(r->pipe, bytes, want, &n, NULL) || n == 0) break;
      fwrite(bytes, 1, n, r->out);
      got += n;
    }
  }
  CloseHandle(r->pipe);
  return 0;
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
  if (argc == 6 && strcmp(argv[1], "pipe") == 0) {
    char name[64];
    struct reader r;
    HANDLE thread;
    snprintf(name, sizeof name, "\\\\.\\pipe\\virelo-exports-%lu", (unsigned long)GetCurrentProcessId());
    r.pipe = CreateNamedPipeA(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, NULL);
    r.keep = (DWORD)atol(argv[4]);
    r.out = fopen(argv[5], "wb");
    if (r.pipe == INVALID_HANDLE_VALUE || !r.out) {
      fprintf(stderr, "cannot make the pipe %s or open %s\n", name, argv[5]);
      return 2;
    }
    thread = CreateThread(NULL, 0, read_pipe, &r, 0, NULL);
    InitReport(argv[2], "Ticket");
    feed_lines(atoi(argv[3]));
    result = VireloExportPdf(name);
    fprintf(stderr, "result: %d\nsurvived\n", result);
    /* An export that never opened the pipe leaves the reader waiting. */
    if (WaitForSingleObject(thread, 5000) != WAIT_OBJECT_0) fprintf(stderr, "the reader was never reached\n");
    fclose(r.out);
    fflush(stderr);
    ExitProcess(0);
  }
  if (argc != 5 || (strcmp(argv[1], "pdf") != 0 && strcmp(argv[1], "png") != 0)) {
    fprintf(stderr, "usage: exports_host pdf|png DEFINITION.rep DATA TARGET | pipe DEFINITION.rep LINES KEEP OUT | wait\n");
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
