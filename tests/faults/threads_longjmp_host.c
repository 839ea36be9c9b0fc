/*
 * A message sink left by longjmp, as a host whose error handling unwinds
 * that way does: none of the library's frames between the sink and the
 * host's setjmp get to clean up. The calls after it must work as if the sink
 * had returned: later messages reach the sink, exports run, and another
 * thread is not kept waiting behind the call that was left.
 *
 * usage: threads_longjmp_host TICKET.rep PDF
 */
#define _XOPEN_SOURCE 700

#include <pthread.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

static jmp_buf g_back;
static int g_leave_by_jump, g_messages, g_refusals, g_failures;
static char g_last[512];

static void VIRELO_CALL sink(const char *text, void *context) {
  (void)context;
  ++g_messages;
  if (strstr(text, "no se puede llamar")) ++g_refusals;
  snprintf(g_last, sizeof g_last, "%s", text);
  if (g_leave_by_jump) longjmp(g_back, 1);
}

static void check(int ok, const char *what) {
  if (ok) return;
  fprintf(stderr, "FAIL: %s (messages %d, refusals %d, last \"%s\")\n", what, g_messages, g_refusals, g_last);
  ++g_failures;
}

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static int g_other_band = -100;
static void *other(void *arg) {
  (void)arg;
  const int band = FindBand("LINEA");
  pthread_mutex_lock(&g_lock);
  g_other_band = band;
  pthread_mutex_unlock(&g_lock);
  return NULL;
}
static int other_band(void) {
  pthread_mutex_lock(&g_lock);
  const int band = g_other_band;
  pthread_mutex_unlock(&g_lock);
  return band;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: threads_longjmp_host TICKET.rep PDF\n");
    return 2;
  }
  VireloSetMessageSink(sink, NULL);
  InitReport(argv[1], NULL);

  /* Twice over: a left sink must not leave the second one stuck either. */
  for (int round = 0; round < 2; ++round) {
    g_leave_by_jump = 1;
    g_messages = 0;
    if (setjmp(g_back) == 0) {
      AgrItem(1, 7, "sin campo");
      check(0, "the sink was called and left");
    }
    check(g_messages == 1, "the message reached the sink before it was left");
    g_leave_by_jump = 0;

    g_messages = g_refusals = 0;
    AgrItem(1, 7, "sin campo");
    check(g_messages == 1 && g_refusals == 0, "the next message is shown, not refused");
    check(FindBand("LINEA") == 1, "FindBand after the sink was left");
    AgrItem(1, 0, "articulo");
    AgrItem(1, 1, "3.50");
    check(VireloExportPdf(argv[2]) >= 0, "an export after the sink was left");
    check(g_refusals == 0, "nothing refused after the sink was left");
  }

  /* Another thread gets in: the call that was left holds nothing. */
  pthread_t thread;
  check(pthread_create(&thread, NULL, other, NULL) == 0, "pthread_create");
  for (int i = 0; i < 500 && other_band() == -100; ++i) {
    const struct timespec tick = {0, 10 * 1000 * 1000};
    nanosleep(&tick, NULL);
  }
  if (other_band() == -100) {
    fprintf(stderr, "FAIL: another thread's call still waits 5 s after the sink was left\n");
    return 1;
  }
  pthread_join(thread, NULL);
  check(other_band() == 1, "the other thread's FindBand");

  VireloSetMessageSink(NULL, NULL);
  InitReport(NULL, NULL);
  if (g_failures) return 1;
  printf("ok: the sink left by longjmp twice, every later call worked\n");
  return 0;
}
