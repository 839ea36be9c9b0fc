/*
 * A message sink left by a structured exception, as a host whose sink
 * raises one (a Delphi raise, RaiseException) and catches it beyond the
 * library does: the exception's unwind skips every frame of the library
 * between the sink and the host's handler. The calls after it must work as
 * if the sink had returned.
 *
 * The host's handler is registered by hand around the call, as any
 * compiler's try/except does on 32-bit Windows, and goes back with longjmp.
 *
 * usage: threads_seh_host TICKET.rep PDF
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

#define HOST_ERROR 0xE0484F53u /* the host's own exception code */

static jmp_buf g_back;
static int g_raise, g_messages, g_refusals, g_failures, g_caught;
static char g_last[512];

static void VIRELO_CALL sink(const char *text, void *context) {
  (void)context;
  ++g_messages;
  if (strstr(text, "no se puede llamar")) ++g_refusals;
  snprintf(g_last, sizeof g_last, "%s", text);
  if (g_raise) RaiseException(HOST_ERROR, 0, 0, NULL);
}

static EXCEPTION_DISPOSITION __cdecl caught(EXCEPTION_RECORD *record, void *frame, CONTEXT *context,
                                            void *dispatcher) {
  (void)frame, (void)context, (void)dispatcher;
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  if (record->ExceptionCode != HOST_ERROR) return ExceptionContinueSearch;
  ++g_caught;
  longjmp(g_back, 1);
}

struct registration {
  struct registration *previous;
  void *handler;
};

/* AgrItem of an item that does not exist, inside the host's handler. */
static void __attribute__((noinline)) add_missing_item(void) {
  struct registration frame;
  frame.handler = (void *)caught;
  __asm__ __volatile__("movl %%fs:0, %0" : "=r"(frame.previous));
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(&frame) : "memory");
  AgrItem(1, 7, "sin campo");
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(frame.previous) : "memory");
}

static void check(int ok, const char *what) {
  if (ok) return;
  fprintf(stderr, "FAIL: %s (messages %d, refusals %d, caught %d, last \"%s\")\n", what, g_messages, g_refusals,
          g_caught, g_last);
  ++g_failures;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: threads_seh_host TICKET.rep PDF\n");
    return 2;
  }
  VireloSetMessageSink(sink, NULL);
  InitReport(argv[1], NULL);

  for (int round = 0; round < 2; ++round) {
    g_raise = 1;
    g_messages = g_caught = 0;
    if (setjmp(g_back) == 0) {
      add_missing_item();
      check(0, "the sink raised and the host caught it");
    }
    check(g_messages == 1 && g_caught == 1, "the message reached the sink, which raised");
    g_raise = 0;

    g_messages = g_refusals = 0;
    AgrItem(1, 7, "sin campo");
    check(g_messages == 1 && g_refusals == 0, "the next message is shown, not refused");
    check(FindBand("LINEA") == 1, "FindBand after the sink was left");
    AgrItem(1, 0, "articulo");
    AgrItem(1, 1, "3.50");
    check(VireloExportPdf(argv[2]) >= 0, "an export after the sink was left");
    check(g_refusals == 0, "nothing refused after the sink was left");
  }

  VireloSetMessageSink(NULL, NULL);
  InitReport(NULL, NULL);
  if (g_failures) return 1;
  printf("ok: the sink left by a structured exception twice, every later call worked\n");
  return 0;
}
