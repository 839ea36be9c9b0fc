/*
 * Checks, a message counter and a little JSON reading for the C test hosts.
 * Each failed check prints one line; host_exit_code() gives the exit status.
 * Header-only so that a host builds from one source file against an
 * installed library.
 */
#ifndef VIRELO_TESTS_HOST_CHECK_H
#define VIRELO_TESTS_HOST_CHECK_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

static int host_failures;
static const char *host_scene = "";

static inline void host_fail(const char *file, int line, const char *what, const char *detail) {
  ++host_failures;
  printf("FAIL %s:%d [%s] %s%s%s\n", file, line, host_scene, what, *detail ? ": " : "", detail);
}

static inline void host_check_true(const char *file, int line, const char *what, int ok) {
  if (!ok) host_fail(file, line, what, "");
}

static inline void host_check_int(const char *file, int line, const char *what, long actual, long expected) {
  char detail[96];
  if (actual == expected) return;
  snprintf(detail, sizeof detail, "got %ld, expected %ld", actual, expected);
  host_fail(file, line, what, detail);
}

static inline void host_check_num(const char *file, int line, const char *what, double actual, double expected) {
  char detail[96];
  if (fabs(actual - expected) < 1e-6) return;
  snprintf(detail, sizeof detail, "got %g, expected %g", actual, expected);
  host_fail(file, line, what, detail);
}

static inline void host_check_str(const char *file, int line, const char *what, const char *actual, const char *expected) {
  char detail[600];
  if (actual && strcmp(actual, expected) == 0) return;
  snprintf(detail, sizeof detail, "got \"%.256s\", expected \"%.256s\"", actual ? actual : "(null)", expected);
  host_fail(file, line, what, detail);
}

#define CHECK(cond, what) host_check_true(__FILE__, __LINE__, what, (cond) != 0)
#define CHECK_INT(actual, expected, what) host_check_int(__FILE__, __LINE__, what, (long)(actual), (long)(expected))
#define CHECK_NUM(actual, expected, what) host_check_num(__FILE__, __LINE__, what, (actual), (expected))
#define CHECK_STR(actual, expected, what) host_check_str(__FILE__, __LINE__, what, (actual), (expected))

static int host_wrong_context;

static inline int host_exit_code(void) {
  if (host_wrong_context) {
    printf("FAIL the message sink was called with another context than it was given\n");
    ++host_failures;
  }
  if (host_failures) printf("%d check(s) failed\n", host_failures);
  return host_failures ? 1 : 0;
}

/* Every message box the library shows, in order. */
enum { HOST_MAX_MESSAGES = 16 };
static int host_message_count;
static char host_messages[HOST_MAX_MESSAGES][512];
static int host_sink_context;

static inline void VIRELO_CALL host_sink(const char *text, void *context) {
  if (context != &host_sink_context) host_wrong_context = 1;
  if (host_message_count < HOST_MAX_MESSAGES) {
    snprintf(host_messages[host_message_count], sizeof host_messages[0], "%s", text ? text : "(null)");
  }
  ++host_message_count;
}

static inline void host_catch_messages(void) { VireloSetMessageSink(host_sink, &host_sink_context); }

static inline void host_forget_messages(void) { host_message_count = 0; }

/* Prints what arrived when the count is wrong: the text is the diagnosis. */
static inline void host_check_messages(const char *file, int line, const char *what, int expected) {
  int i;
  host_check_int(file, line, what, host_message_count, expected);
  if (host_message_count == expected) return;
  for (i = 0; i < host_message_count && i < HOST_MAX_MESSAGES; ++i) printf("     message: %s\n", host_messages[i]);
}

#define CHECK_MESSAGES(expected, what) host_check_messages(__FILE__, __LINE__, what, expected)
/* Exactly one message, with this text. */
#define CHECK_ONE_MESSAGE(text, what)                                                          \
  do {                                                                                         \
    CHECK_MESSAGES(1, what);                                                                   \
    if (host_message_count == 1) CHECK_STR(host_messages[0], text, what);                      \
  } while (0)

/*
 * The active report as VireloDescribeReport writes it: a JSON object printed
 * with two spaces per level, so "\n  \"key\": " is a top-level member and
 * "\n    \"key\": " a member of a top-level object. NULL when no report is active.
 */
static char host_json[1 << 16];

static inline const char *host_describe(void) {
  const int n = VireloDescribeReport(host_json, (int32_t)sizeof host_json);
  if (n < 0) return NULL;
  if (n >= (int)sizeof host_json) {
    printf("FAIL report description of %d bytes does not fit the test's buffer\n", n);
    ++host_failures;
    return NULL;
  }
  return host_json;
}

/* The value of a member at the given depth (1 = top level), searched from
 * `from`; NULL when absent. */
static inline const char *host_json_find(const char *from, int depth, const char *key) {
  char needle[96];
  if (!from) return NULL;
  snprintf(needle, sizeof needle, "\n%*s\"%s\": ", 2 * depth, "", key);
  from = strstr(from, needle);
  return from ? from + strlen(needle) : NULL;
}

/* A member of a top-level object: "paper" then "width". */
static inline const char *host_json_member(const char *json, const char *object, const char *key) {
  return host_json_find(host_json_find(json, 1, object), 2, key);
}

static inline double host_json_number(const char *value) { return value ? strtod(value, NULL) : -999999.0; }

/* Copies a string value without its quotes; "(missing)" when absent. */
static inline const char *host_json_string(const char *value, char *out, size_t size) {
  size_t n = 0;
  if (!value || *value != '"') {
    snprintf(out, size, "(missing)");
    return out;
  }
  for (++value; *value && *value != '"' && n + 1 < size; ++value) {
    if (*value == '\\' && value[1]) ++value;
    out[n++] = *value;
  }
  out[n] = '\0';
  return out;
}

#endif
