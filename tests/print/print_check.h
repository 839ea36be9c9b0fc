/*
 * What the print hosts share beyond listado.h: a PDF's text and a look at
 * the test cupsd's jobs.
 *
 * The server is the one print.sh or preview.sh started: CUPS_SERVER names
 * it and CUPSD_DIR/out/NAME.out holds the last job of printer NAME.
 * Include after defining _XOPEN_SOURCE 700.
 */
#ifndef VIRELO_TESTS_PRINT_CHECK_H
#define VIRELO_TESTS_PRINT_CHECK_H

#include <cups/cups.h>
#include <time.h>
#include <unistd.h>

#include "host_check.h"
#include "listado.h"

/* The text of a PDF file as pdftotext reads it, normalised; "" when it has none. */
static inline const char *pdf_text(const char *path) {
  static char raw[1 << 16], text[1 << 16];
  char command[600];
  size_t n;
  FILE *p;
  snprintf(command, sizeof command, "pdftotext -layout '%s' - 2>&1", path);
  p = popen(command, "r");
  raw[0] = '\0';
  if (p) {
    n = fread(raw, 1, sizeof raw - 1, p);
    raw[n] = '\0';
    pclose(p);
  }
  normalize(raw, text, sizeof text);
  return text;
}

/* The PDF holds the twelve records on three pages, each page with its header. */
#define CHECK_REPORT_PDF(path, what) CHECK_STR(pdf_text(path), expected_report(), what)

static inline const char *printer_output(const char *printer) {
  static char path[512];
  const char *dir = getenv("CUPSD_DIR");
  snprintf(path, sizeof path, "%s/out/%s.out", dir ? dir : "/nonexistent", printer);
  return path;
}

/* listado.rep with a header clause (or NULL) in front, and without its
 * TITULO when keep_title is 0, in a temporary file; its name as result. */
static inline const char *listado_variant(const char *listado, const char *clause, int keep_title) {
  static char path[64];
  char line[256];
  FILE *in = fopen(listado, "r"), *out;
  snprintf(path, sizeof path, "/tmp/virelo-print-%ld.rep", (long)getpid());
  out = fopen(path, "w");
  if (!in || !out) {
    perror("listado_variant");
    exit(1);
  }
  if (clause) fprintf(out, "%s\n", clause);
  while (fgets(line, sizeof line, in)) {
    if (keep_title || strncmp(line, "TITULO", 6) != 0) fputs(line, out);
  }
  fclose(in);
  fclose(out);
  return path;
}

/* --- the server's jobs ---------------------------------------------------- */

typedef struct {
  int id;
  char dest[64];
  char title[256];
  ipp_jstate_t state;
} seen_job;

static int last_job_id; /* jobs up to this one were seen before */

static inline double now_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static inline void sleep_seconds(double s) {
  struct timespec t;
  t.tv_sec = (time_t)s;
  t.tv_nsec = (long)((s - (double)t.tv_sec) * 1e9);
  nanosleep(&t, NULL);
}

/* Jobs newer than last_job_id in the given state class, up to max of them. */
static inline int new_jobs(int which, seen_job *out, int max) {
  cups_job_t *jobs = NULL;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, NULL, 0, which);
  int i, n = 0;
  for (i = 0; i < count; ++i) {
    if (jobs[i].id <= last_job_id) continue;
    if (n < max) {
      out[n].id = jobs[i].id;
      snprintf(out[n].dest, sizeof out[n].dest, "%s", jobs[i].dest ? jobs[i].dest : "");
      snprintf(out[n].title, sizeof out[n].title, "%s", jobs[i].title ? jobs[i].title : "");
      out[n].state = jobs[i].state;
    }
    ++n;
  }
  cupsFreeJobs(count, jobs);
  return n;
}

/* Forgets every job so far: the next checks look only at newer ones. */
static inline void forget_jobs(void) {
  seen_job all[64];
  const int n = new_jobs(CUPS_WHICHJOBS_ALL, all, 64);
  int i;
  for (i = 0; i < n && i < 64; ++i) {
    if (all[i].id > last_job_id) last_job_id = all[i].id;
  }
}

/* Waits (up to 10 s) until no new job is pending or printing; the finished
 * ones into out, their number as result. */
static inline int finished_jobs(seen_job *out, int max) {
  seen_job active[8];
  const double start = now_seconds();
  while (new_jobs(CUPS_WHICHJOBS_ACTIVE, active, 8) > 0 && now_seconds() - start < 10.0) sleep_seconds(0.02);
  return new_jobs(CUPS_WHICHJOBS_COMPLETED, out, max);
}

/* A keyword or name the job was submitted with ("media", "print-scaling"); "" when it has none. */
static inline const char *job_attribute(int id, const char *name) {
  static char value[128];
  char uri[128];
  ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES), *response;
  ipp_attribute_t *attr;
  snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", NULL, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", NULL, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", NULL, name);
  response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  attr = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : NULL;
  snprintf(value, sizeof value, "%s", attr && ippGetString(attr, 0, NULL) ? ippGetString(attr, 0, NULL) : "");
  ippDelete(response);
  return value;
}

static inline const char *job_media(int id) { return job_attribute(id, "media"); }

/* Since the last check exactly one job was printed, on printer under title,
 * and the printer's output is the report of the twelve records on A4. */
static inline void host_check_one_job(const char *file, int line, const char *printer, const char *title) {
  seen_job jobs[8];
  char what[160];
  const int n = finished_jobs(jobs, 8);
  snprintf(what, sizeof what, "jobs printed (expected on %s)", printer);
  host_check_int(file, line, what, n, 1);
  if (n >= 1) {
    host_check_str(file, line, "the job's printer", jobs[0].dest, printer);
    host_check_str(file, line, "the job's title", jobs[0].title, title);
    host_check_int(file, line, "the job completed", jobs[0].state, IPP_JSTATE_COMPLETED);
    host_check_str(file, line, "the job's paper", job_media(jobs[0].id), "iso_a4_210x297mm");
    host_check_str(file, line, "the printed report", pdf_text(printer_output(printer)), expected_report());
  }
  forget_jobs();
}

#define CHECK_ONE_JOB(printer, title) host_check_one_job(__FILE__, __LINE__, printer, title)

/* The one message that came, when it starts with prefix; NULL otherwise. */
static inline const char *host_one_message_starting(const char *file, int line, const char *prefix, const char *what) {
  host_check_messages(file, line, what, 1);
  if (host_message_count != 1) return NULL;
  if (strncmp(host_messages[0], prefix, strlen(prefix)) != 0) {
    host_check_str(file, line, what, host_messages[0], prefix);
    return NULL;
  }
  return host_messages[0];
}

#define ONE_MESSAGE_STARTING(prefix, what) host_one_message_starting(__FILE__, __LINE__, prefix, what)

#endif
