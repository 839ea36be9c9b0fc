/*
 * The shared printer as a host sees it. The library reads the printer list
 * once per process, so each scenario is a run of its own:
 *
 *   printer_host list    a server with CAJA, OFICINA_HP and Zebra_Etiquetas (default)
 *   printer_host carry   the same server; SetPrinter before the first InitReport
 *   printer_host hang    a server that accepts and never answers (started here)
 *   printer_host none    no server at all
 *
 * printers.sh starts the server for list and carry.
 */
#define _XOPEN_SOURCE 700

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "host_check.h"

/* Runs one printer scenario per process, picked by the command-line argument, and compares what
   the library reports with fixed expectations. The scenarios act through InitReport, SetPrinter,
   PreviewRep and PrintRep, then read the result back from the JSON text of host_describe and from
   the captured messages. Message capture has to be on before a scenario starts, and the printer
   server has to be settled before the first InitReport, which fetches the list. The hang and none
   modes end in the same checks, since a silent server and a missing one must look alike to the
   host. */
static const char kNoPrinter[] = "ERROR: No hay impresora definida.";

/* Positions in the printer list, compared directly with printerIndex and defaultPrinter. They hold
   only while the server lists its printers in this order, which check_list verifies first. */
enum { CAJA, OFICINA_HP, ZEBRA };

/* Asks for a fresh description on each call, so the number reflects the latest SetPrinter or
   InitReport. */
static int top_int(const char *key) { return (int)host_json_number(host_json_find(host_describe(), 1, key)); }

static int printer_index(void) { return top_int("printerIndex"); }

/* How many times the no-printer message came since the last reset. */
static int no_printer_messages(void) {
  int i, n = 0;
  /* The second bound stops the loop at HOST_MAX_MESSAGES even when the count is higher. Each exact
     match adds 1, since the comparison itself is the number added. */
  for (i = 0; i < host_message_count && i < HOST_MAX_MESSAGES; ++i) n += strcmp(host_messages[i], kNoPrinter) == 0;
  return n;
}

/* The names and descriptions of "printers", in order, into one line each. */
static int listed_printers(char names[][64], char descriptions[][64], int max) {
  const char *p = host_json_find(host_describe(), 1, "printers");
  /* The "title" key found after the list marks where the printers stop. Without this bound, a
     description and name further on in the text could be taken for another printer. */
  const char *end = p ? host_json_find(p, 1, "title") : NULL;
  int n = 0;
  while (p && n < max) {
    /* Within an entry the description is expected before the name, so the name is searched from
       the description onwards. Swapping the two keys in the output would pair one printer's
       description with the next one's name. */
    const char *description = strstr(p, "\"description\": ");
    const char *name = description ? strstr(description, "\"name\": ") : NULL;
    if (!name || (end && name > end)) break;
    host_json_string(description + strlen("\"description\": "), descriptions[n], 64);
    host_json_string(name + strlen("\"name\": "), names[n], 64);
    ++n;
    /* Continue behind this entry's name key, so that the next search finds the following entry. */
    p = name + 1;
  }
  return n;
}

static void check_list(void) {
  static const char *const kNames[] = {"CAJA", "OFICINA_HP", "Zebra_Etiquetas"};
  static const char *const kDescriptions[] = {"Caja principal (tickets)", "HP LaserJet de oficina", "Zebra de etiquetas"};
  /* A pattern that fits no printer expects ZEBRA, the server's default. OFI, for example, covers
     only three characters of OFICINA_HP, so it counts as no match. Where several printers fit, the
     lowest index wins: [!C]* passes over CAJA and stops at OFICINA_HP. */
  static const struct {
    const char *pattern;
    int expected;
    const char *why;
  } kCases[] = {
      {"OFI*", OFICINA_HP, "a star runs to the end"},
      {"?AJA", CAJA, "a question mark is one character"},
      {"??JA", CAJA, "two of them"},
      {"[NOP]*", OFICINA_HP, "a set"},
      {"[A-C]AJA", CAJA, "a range in a set"},
      {"[!C]*", OFICINA_HP, "a negated set; the first printer that fits"},
      {"*A*", CAJA, "every printer fits: the first one wins"},
      {"*_*", OFICINA_HP, "the first with an underscore"},
      {"caja", CAJA, "case does not matter"},
      {"oficina_hp", OFICINA_HP, "case does not matter with an underscore"},
      {"zEBRA_eTIQUETAS", ZEBRA, "mixed case"},
      {"HP LaserJet*", OFICINA_HP, "the name people see matches too"},
      {"OFI", ZEBRA, "the whole name must match: no match gives the default"},
      {"?CAJA", ZEBRA, "one character too many"},
      {"NADA*", ZEBRA, "no match gives the default, never -1"},
      {"", ZEBRA, "an empty pattern matches nothing"},
  };
  char names[8][64], descriptions[8][64], cut[300];
  size_t i;
  int n;

  host_scene = "list";
  InitReport(NULL, NULL);
  n = listed_printers(names, descriptions, 8);
  CHECK_INT(n, 3, "printers listed");
  /* The bound on n matters when fewer than three printers come back: the entries from n onwards
     were never filled in. */
  for (i = 0; i < 3 && (int)i < n; ++i) {
    CHECK_STR(names[i], kNames[i], "printers in the print system's order");
    CHECK_STR(descriptions[i], kDescriptions[i], "description");
  }
  CHECK_INT(top_int("defaultPrinter"), ZEBRA, "the server's default printer");
  CHECK_INT(printer_index(), ZEBRA, "a report before any choice prints on the default");

  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    host_scene = kCases[i].why;
    /* Start from a printer the case does not expect, so its own result shows. */
    SetPrinter(kCases[i].expected == CAJA ? "OFICINA_HP" : "CAJA");
    SetPrinter(kCases[i].pattern);
    CHECK_INT(printer_index(), kCases[i].expected, kCases[i].pattern);
  }

  host_scene = "SetPrinter(NULL)";
  /* CAJA is not the default, so a null pattern treated like an unmatched one would move the index
     to ZEBRA. */
  SetPrinter("CAJA");
  SetPrinter(NULL);
  CHECK_INT(printer_index(), CAJA, "a null pattern changes nothing");

  /* A set of 250 C's, then AJA: 255 characters that match CAJA; what follows is cut off. */
  host_scene = "long pattern";
  memset(cut, 'C', sizeof cut);
  cut[0] = '[';
  /* The bracket lands at index 251, after '[' at 0 and 250 C's at 1 to 250. AJA fills 252 to 254,
     X sits at 255, and the sixth byte copied is the terminator. If the X counted, the pattern
     would need a five-character name and fall back to ZEBRA. */
  memcpy(cut + 251, "]AJAX", 6);
  CHECK_INT(strlen(cut), 256, "pattern length");
  SetPrinter(cut);
  CHECK_INT(printer_index(), CAJA, "only the first 255 characters count");

  host_scene = "a new report";
  /* OFICINA_HP differs from the default, so the check below can tell a carried choice from a fresh
     start. */
  SetPrinter("oficina*");
  InitReport(NULL, NULL);
  CHECK_INT(printer_index(), OFICINA_HP, "takes the shared printer's choice");

  host_scene = "output with printers";
  /* Drops messages from the steps above, so the count covers only the two output calls. */
  host_forget_messages();
  PreviewRep();
  PrintRep();
  CHECK_INT(no_printer_messages(), 0, "PreviewRep and PrintRep find printers");
}

/* Returns a static buffer that the caller must not free. The name depends only on the process id,
   so each call overwrites the previous definition, and runs side by side do not share a file. A
   write failure is printed, and the path is returned all the same. */
static const char *write_definition(const char *text) {
  static char path[64];
  FILE *f;
  snprintf(path, sizeof path, "/tmp/virelo-printer-%ld.rep", (long)getpid());
  f = fopen(path, "w");
  if (!f || fprintf(f, "%s\n", text) < 0) perror(path);
  if (f) fclose(f);
  return path;
}

static void check_carry(void) {
  /* The order of the rows matters: the last one has no IMPRESORA clause and shows that the earlier
     clauses left the shared choice at CAJA. A clause without a match gives -1, whereas SetPrinter
     falls back to the default printer. */
  static const struct {
    const char *definition;
    int expected;
    const char *why;
  } kCases[] = {
      {"TITULO 'Sin impresora'", CAJA, "SetPrinter before InitReport chooses the report's printer"},
      {"IMPRESORA 'ofi*'", OFICINA_HP, "a quoted IMPRESORA pattern overrides it"},
      {"IMPRESORA OFI*", -1, "unquoted, the pattern is the word OFI alone: no match"},
      {"IMPRESORA 'NADA'", -1, "a clause that matches nothing gives -1"},
      {"# the clause above chose for its report only", CAJA, "the shared choice stays"},
  };
  size_t i;
  const char *path = NULL;

  host_scene = "carry";
  SetPrinter("?AJA");
  /* Must stay ahead of the first InitReport, after which a report exists to describe. */
  CHECK(host_describe() == NULL, "SetPrinter makes no report");
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    host_scene = kCases[i].why;
    path = write_definition(kCases[i].definition);
    InitReport(path, NULL);
    CHECK_INT(printer_index(), kCases[i].expected, kCases[i].definition);
  }
  /* One removal is enough, because all rows were written to the same path. */
  if (path) remove(path);
  host_scene = "carry";
  InitReport(NULL, NULL);
  CHECK_INT(printer_index(), CAJA, "a report without definition");
  CHECK_MESSAGES(0, "nothing shown");
}

/* The list could not be read: each call that needs it asks again, and the
 * output says why there is none. */
static void check_no_printers(const char *expected) {
  host_forget_messages();
  InitReport(NULL, NULL);
  CHECK(host_describe() && strstr(host_describe(), "\n  \"printers\": []") != NULL, "an empty printer list");
  CHECK_INT(top_int("defaultPrinter"), -1, "no default printer");
  CHECK_INT(printer_index(), -1, "the new report's printer index");
  SetPrinter("*");
  CHECK_INT(printer_index(), -1, "SetPrinter does nothing");
  CHECK_MESSAGES(0, "nothing shown before the output");
  PreviewRep();
  CHECK_ONE_MESSAGE(expected, "PreviewRep");
  host_forget_messages();
  PrintRep();
  CHECK_ONE_MESSAGE(expected, "PrintRep");
}

static double seconds_now(void) {
  struct timespec t;
  /* The monotonic clock is unaffected by changes to the system time, so the difference of two
     readings is a true duration. */
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* A listener on 127.0.0.1 that accepts every connection and never answers;
 * its port in *port, the child's id as result (-1 on failure). */
static pid_t start_silent_server(int *port) {
  struct sockaddr_in address;
  socklen_t length = sizeof address;
  pid_t child;
  int listener = socket(AF_INET, SOCK_STREAM, 0);

  /* Zeroing leaves the port at 0, which lets the system pick a free one; getsockname then writes
     the chosen port back into the same structure. */
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || bind(listener, (struct sockaddr *)&address, sizeof address) != 0 || listen(listener, 16) != 0 ||
      getsockname(listener, (struct sockaddr *)&address, &length) != 0) {
    perror("silent server");
    return -1;
  }
  *port = ntohs(address.sin_port);
  /* The socket already listens before the fork, so a connection made before the child reaches
     accept waits in the queue instead of being refused. */
  child = fork();
  if (child == 0) {
    alarm(120); /* never outlives a lost parent for long */
    for (;;) {
      /* The accepted descriptor is dropped on purpose, since closing it would tell the client that
         the connection ended. When accept fails, pause sleeps until a signal instead of spinning. */
      if (accept(listener, NULL, NULL) < 0) pause();  /* connections stay open, unanswered */
    }
  }
  /* Only the parent's copy is closed; the child's copy keeps the port open. */
  close(listener);
  return child;
}

static void check_hang(void) {
  char server[64];
  double started, elapsed;
  int port = 0;
  const pid_t child = start_silent_server(&port);

  host_scene = "silent server";
  if (child < 0) {
    host_fail(__FILE__, __LINE__, "cannot start the silent server", "");
    return;
  }
  snprintf(server, sizeof server, "127.0.0.1:%d", port);
  setenv("CUPS_SERVER", server, 1);
  VireloSetPrintServerDeadline(2);

  started = seconds_now();
  CHECK_INT(VireloFindPrinter("*"), -1, "no printer from a silent server"); /* the first reading of the list */
  elapsed = seconds_now() - started;
  printf("the printer list took %.1f s from a silent server\n", elapsed);
  CHECK(elapsed >= 1.9 && elapsed < 5.0, "the library waits out the host's deadline of 2 s, and little more");
  check_no_printers(
      "ERROR: No se puede leer la lista de impresoras: el servidor de impresoras no responde tras 2 s.");

  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
}

int main(int argc, char **argv) {
  const char *mode = argc == 2 ? argv[1] : "";
  host_catch_messages();
  if (strcmp(mode, "list") == 0) {
    check_list();
  } else if (strcmp(mode, "carry") == 0) {
    check_carry();
  } else if (strcmp(mode, "hang") == 0) {
    check_hang();
  } else if (strcmp(mode, "none") == 0) {
    host_scene = "no server";
    /* The tests' CUPS_SERVER names a socket that is not there. */
    check_no_printers(
        "ERROR: No se puede leer la lista de impresoras: no se puede conectar con el servidor de impresoras "
        "(No such file or directory).");
  } else {
    fprintf(stderr, "usage: %s list|carry|hang|none\n", argv[0]);
    return 2;
  }
  return host_exit_code();
}
