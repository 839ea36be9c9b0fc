/*
 * Two threads driving the library at once, as a till with a second worker
 * (a kitchen printer, a web order) does. Each thread does the whole flow
 * many times: InitReport, FindBand, AgrItem, export, NewRep. Calls are taken
 * one at a time at the boundary, so the flows interleave call by call: every
 * call must still give what it gives alone, every file must be a whole PDF,
 * and no call may be refused. A thread that calls while the other's message
 * is in the sink waits for it rather than being refused.
 *
 * usage: threads_host TICKET.rep FOLDER ROUNDS
 */
#define _XOPEN_SOURCE 700

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

static const char *g_ticket, *g_folder;
static int g_rounds;

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER; /* the host's own counters */
static int g_failures, g_messages, g_refusals;
static char g_first_message[512];

static void fail(int thread, int round, const char *what, long got) {
  pthread_mutex_lock(&g_lock);
  if (g_failures++ < 20) fprintf(stderr, "FAIL thread %d round %d: %s (got %ld)\n", thread, round, what, got);
  pthread_mutex_unlock(&g_lock);
}

/* The sink dwells a little on every message, so the other thread arrives
 * while it is being shown. */
static pthread_t g_visitor;
static int g_visitor_started, g_visitor_done;
static int32_t g_visitor_band = -100;

/* Another thread calling while this one is in the sink. */
static void *visit(void *arg) {
  (void)arg;
  const int32_t band = FindBand("LINEA");
  pthread_mutex_lock(&g_lock);
  g_visitor_band = band;
  g_visitor_done = 1;
  pthread_mutex_unlock(&g_lock);
  return NULL;
}

static void VIRELO_CALL sink(const char *text, void *context) {
  const struct timespec dwell = {0, 2 * 1000 * 1000};
  if (context) { /* the first message: another thread calls while it is shown */
    const struct timespec long_dwell = {0, 100 * 1000 * 1000};
    g_visitor_started = pthread_create(&g_visitor, NULL, visit, NULL) == 0;
    nanosleep(&long_dwell, NULL);
    pthread_mutex_lock(&g_lock);
    if (g_visitor_done) fprintf(stderr, "FAIL: the other thread's call ran while a message was shown\n"), ++g_failures;
    pthread_mutex_unlock(&g_lock);
  }
  pthread_mutex_lock(&g_lock);
  if (g_messages++ == 0) snprintf(g_first_message, sizeof g_first_message, "%s", text);
  if (strstr(text, "no se puede llamar")) ++g_refusals;
  pthread_mutex_unlock(&g_lock);
  nanosleep(&dwell, NULL);
}

static int whole_pdf(const char *path) {
  char head[5], tail[16];
  long size;
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  int ok = fread(head, 1, 5, f) == 5 && memcmp(head, "%PDF-", 5) == 0;
  if (ok && fseek(f, 0, SEEK_END) == 0 && (size = ftell(f)) > 16 && fseek(f, size - 16, SEEK_SET) == 0 &&
      fread(tail, 1, 16, f) == 16)
    for (int i = 0, found = ok = 0; i + 5 <= 16 && !found; ++i) ok = found = memcmp(tail + i, "%%EOF", 5) == 0;
  else
    ok = 0;
  fclose(f);
  return ok;
}

typedef struct {
  int id;
  int with_bad_calls; /* also raises a message every round */
} worker;

static void *flow(void *arg) {
  const worker *w = arg;
  char path[512], value[64];
  snprintf(path, sizeof path, "%s/hilo%d.pdf", g_folder, w->id);
  for (int round = 0; round < g_rounds; ++round) {
    InitReport(g_ticket, NULL);
    const int32_t line = FindBand("LINEA");
    if (line != 1) fail(w->id, round, "FindBand(LINEA)", line);
    const int32_t article = FindItem(line, "ARTICULO"), amount = FindItem(line, "IMPORTE");
    if (article != 0 || amount != 1) fail(w->id, round, "FindItem", article * 10 + amount);
    if (ItemCount(line) != 2) fail(w->id, round, "ItemCount", ItemCount(line));
    for (int i = 0; i < 20; ++i) {
      snprintf(value, sizeof value, "hilo %d articulo %d", w->id, i);
      AgrItem(line, article, value);
      AgrItem(line, amount, "12.50");
    }
    if (w->with_bad_calls) AgrItem(line, 7, "sin campo"); /* a message, shown while the other works */
    const int32_t pages = VireloExportPdf(path);
    if (pages < 0) fail(w->id, round, "VireloExportPdf", pages);
    if (!whole_pdf(path)) fail(w->id, round, "the file is a whole PDF", 0);
    NewRep();
  }
  return NULL;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: threads_host TICKET.rep FOLDER ROUNDS\n");
    return 2;
  }
  g_ticket = argv[1];
  g_folder = argv[2];
  g_rounds = atoi(argv[3]);
  VireloSetMessageSink(sink, &g_visitor);

  /* One bad call first: it gives one message, and a call from another thread
   * while it is shown waits for the sink to return and is not refused. */
  InitReport(g_ticket, NULL);
  AgrItem(1, 7, "sin campo");
  if (!g_visitor_started) {
    perror("pthread_create");
    return 1;
  }
  pthread_join(g_visitor, NULL);
  if (g_messages != 1 || g_refusals != 0 || g_visitor_band != 1) {
    fprintf(stderr, "FAIL: %d messages (%d refusals), the other thread found band %d; want 1, 0, 1\n", g_messages,
            g_refusals, (int)g_visitor_band);
    return 1;
  }
  g_messages = 0;
  VireloSetMessageSink(sink, NULL);

  worker workers[2] = {{1, 1}, {2, 0}};
  pthread_t threads[2];
  for (int i = 0; i < 2; ++i) {
    if (pthread_create(&threads[i], NULL, flow, &workers[i]) != 0) {
      perror("pthread_create");
      return 1;
    }
  }
  for (int i = 0; i < 2; ++i) pthread_join(threads[i], NULL);

  if (g_refusals != 0) fail(0, 0, "calls refused while the other thread's message was shown", g_refusals);
  if (g_messages != g_rounds) {
    fprintf(stderr, "first message: %s\n", g_first_message);
    fail(0, 0, "messages: one per bad call of thread 1", g_messages);
  }
  VireloSetMessageSink(NULL, NULL);
  InitReport(NULL, NULL);
  if (g_failures) return 1;
  printf("ok: 2 threads x %d rounds, %d messages, none refused\n", g_rounds, g_messages);
  return 0;
}
