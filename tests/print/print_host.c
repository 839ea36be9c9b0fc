/*
 * Printing through a real cupsd, as a host and as a user of the command
 * line see it. with_servers.sh starts the server with CAJA, OFICINA_HP and
 * Zebra_Etiquetas (the default), all writing their jobs to files.
 *
 *   print_host LISTADO.rep api            the exports: destination, title, paper, refusals
 *   print_host LISTADO.rep cli VIRELO     the virelo print command (and preview without a display)
 */
#define _XOPEN_SOURCE 700

#include <sys/wait.h>

#include "print_check.h"

static const char *g_listado;
static const char *g_definition; /* the temporary file definition() writes */

static const char *definition(const char *clause, int keep_title) {
  g_definition = listado_variant(g_listado, clause, keep_title);
  return g_definition;
}

static void run(const char *command) {
  const int status = system(command);
  if (status != 0) host_fail(__FILE__, __LINE__, "command failed", command);
}

static void check_destinations(void) {
  /* One after the other: the printer chosen by SetPrinter stays chosen for later reports. */
  static const struct {
    const char *clause;   /* a header clause in front of the definition */
    int keep_title;       /* the definition's TITULO stays */
    const char *title;    /* InitReport's title */
    const char *printer;  /* SetPrinter after InitReport */
    const char *expected_printer, *expected_title, *why;
  } kCases[] = {
      {NULL, 1, NULL, NULL, "Zebra_Etiquetas", "Listado de prueba", "nothing chosen: the default printer, TITULO's title"},
      {NULL, 1, "Caja \xc3\x91" "and\xc3\xba", "caja", "CAJA", "Caja \xc3\x91" "and\xc3\xba",
       "SetPrinter's pattern; the host's UTF-8 title over TITULO"},
      {"IMPRESORA 'ofi*'", 1, "Caf\xe9 del d\xed" "a", NULL, "OFICINA_HP", "Caf\xc3\xa9 del d\xc3\xad" "a",
       "an IMPRESORA clause; a Windows-1252 title reaches the print system as UTF-8"},
      {NULL, 1, NULL, NULL, "CAJA", "Listado de prueba", "a later report keeps SetPrinter's choice"},
      {"IMPRESORA 'NADA'", 1, NULL, NULL, "Zebra_Etiquetas", "Listado de prueba",
       "a clause that matches nothing (-1) prints on the default, not on the chosen printer"},
      {NULL, 0, NULL, "NADA*", "Zebra_Etiquetas", "Virelo", "a pattern that matches nothing; no title at all"},
  };
  size_t i;
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    host_scene = kCases[i].why;
    host_forget_messages();
    InitReport(definition(kCases[i].clause, kCases[i].keep_title), kCases[i].title);
    if (kCases[i].printer) SetPrinter(kCases[i].printer);
    store_records();
    PrintRep();
    CHECK_MESSAGES(0, "printing shows nothing");
    CHECK_ONE_JOB(kCases[i].expected_printer, kCases[i].expected_title);
  }

  /* A job's name holds 255 bytes at most; a longer one the server would drop. */
  {
    static const struct {
      char fill;         /* the title: this byte... */
      int count;         /* ...this often */
      const char *kept;  /* what the job's name holds of it, once per character */
      int kept_count;
      const char *why;
    } kLong[] = {
        {'A', 300, "A", 255, "a long title is cut to 255 bytes"},
        {'\xe9', 200, "\xc3\xa9", 127, "in UTF-8 it is cut between characters"},
    };
    char title[512], expected[512];
    size_t k;
    int j;
    for (k = 0; k < sizeof kLong / sizeof kLong[0]; ++k) {
      host_scene = kLong[k].why;
      memset(title, kLong[k].fill, (size_t)kLong[k].count);
      title[kLong[k].count] = '\0';
      expected[0] = '\0';
      for (j = 0; j < kLong[k].kept_count; ++j) strcat(expected, kLong[k].kept);
      InitReport(definition(NULL, 1), title);
      store_records();
      PrintRep();
      CHECK_ONE_JOB("Zebra_Etiquetas", expected);
    }
  }

  host_scene = "PrintRep twice";
  InitReport(definition(NULL, 1), NULL);
  store_records();
  PrintRep();
  CHECK_ONE_JOB("Zebra_Etiquetas", "Listado de prueba");
  PrintRep();
  CHECK_ONE_JOB("Zebra_Etiquetas", "Listado de prueba");
  CHECK_MESSAGES(0, "nothing shown");
}

static void check_refusals(void) {
  static const char kPrefix[] = "ERROR: No se pudo imprimir en OFICINA_HP: ";
  seen_job jobs[4];
  const char *message;

  host_scene = "a printer that rejects jobs";
  InitReport(definition(NULL, 1), NULL);
  store_records();
  run("cupsreject OFICINA_HP");
  SetPrinter("OFICINA_HP");
  host_forget_messages();
  PrintRep();
  message = ONE_MESSAGE_STARTING(kPrefix, "the refusal is shown once");
  if (message) CHECK(strstr(message, "not accepting jobs") != NULL, message);
  CHECK_INT(finished_jobs(jobs, 4), 0, "no job was printed");
  forget_jobs();
  host_forget_messages();
  PrintRep();
  CHECK_MESSAGES(1, "a second try is refused again");

  host_scene = "the report after a refused job";
  host_forget_messages();
  SetPrinter("CAJA");
  PrintRep();
  CHECK_MESSAGES(0, "nothing shown");
  CHECK_ONE_JOB("CAJA", "Listado de prueba");
  run("cupsaccept OFICINA_HP");

  /* A stopped queue takes the job and keeps it: PrintRep returns once the job is handed over. */
  host_scene = "a stopped printer";
  run("cupsdisable OFICINA_HP");
  SetPrinter("OFICINA_HP");
  host_forget_messages();
  PrintRep();
  CHECK_MESSAGES(0, "a queued job is no error");
  CHECK_INT(new_jobs(CUPS_WHICHJOBS_ACTIVE, jobs, 4), 1, "the job waits in the queue");
  run("cupsenable OFICINA_HP");
  CHECK_ONE_JOB("OFICINA_HP", "Listado de prueba");
}

/* The command's exit status; its standard error into err. */
static int run_cli(const char *command, char *err, size_t size) {
  FILE *p = popen(command, "r");
  size_t n = 0;
  int status;
  if (!p) return -1;
  n = fread(err, 1, size - 1, p);
  err[n] = '\0';
  status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static void check_cli(const char *virelo) {
  static const struct {
    const char *options, *expected_printer, *expected_title, *why;
  } kCases[] = {
      {"", "Zebra_Etiquetas", "Listado de prueba", "no --printer: the default printer"},
      {"--printer 'caja' --title 'Desde la l\xc3\xadnea'", "CAJA", "Desde la l\xc3\xadnea", "--printer and --title"},
      {"--printer 'NADA*'", "Zebra_Etiquetas", "Listado de prueba", "a pattern that matches nothing"},
  };
  char data[64], command[1024], err[2048];
  FILE *f;
  size_t i;
  int r;

  snprintf(data, sizeof data, "/tmp/virelo-print-%ld.tsv", (long)getpid());
  f = fopen(data, "w");
  if (!f) {
    perror(data);
    exit(1);
  }
  for (r = 1; r <= RECORDS; ++r) fprintf(f, "FILA\tCODIGO\tR%02d\nFILA\tTEXTO\tCaf\xc3\xa9 n\xc3\xbamero %d\n", r, r);
  fclose(f);

  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    host_scene = kCases[i].why;
    snprintf(command, sizeof command, "'%s' print '%s' --data '%s' %s 2>&1", virelo, g_listado, data,
             kCases[i].options);
    CHECK_INT(run_cli(command, err, sizeof err), 0, command);
    CHECK_STR(err, "", "the command says nothing");
    CHECK_ONE_JOB(kCases[i].expected_printer, kCases[i].expected_title);
  }

  host_scene = "virelo print on a printer that rejects jobs";
  run("cupsreject OFICINA_HP");
  snprintf(command, sizeof command, "'%s' print '%s' --data '%s' --printer OFICINA_HP 2>&1", virelo, g_listado, data);
  CHECK_INT(run_cli(command, err, sizeof err), 3, "exit status: printing refused");
  CHECK(strncmp(err, "virelo: ERROR: No se pudo imprimir en OFICINA_HP: ", 50) == 0, err);
  CHECK(strchr(err, '\n') == err + strlen(err) - 1, "one line");
  run("cupsaccept OFICINA_HP");

  host_scene = "virelo preview without a display";
  snprintf(command, sizeof command, "env -u DISPLAY '%s' preview '%s' --data '%s' 2>&1", virelo, g_listado, data);
  CHECK_INT(run_cli(command, err, sizeof err), 1, "exit status");
  CHECK_STR(err, "virelo: ERROR: No se puede mostrar la vista previa: no hay pantalla disponible.\n", "what it says");
  remove(data);
}

int main(int argc, char **argv) {
  const char *mode = argc >= 3 ? argv[2] : "";
  if (argc < 3 || (strcmp(mode, "cli") == 0 && argc != 4)) {
    fprintf(stderr, "usage: %s LISTADO.rep api | cli VIRELO\n", argv[0]);
    return 2;
  }
  g_listado = argv[1];
  host_catch_messages();
  forget_jobs();
  if (strcmp(mode, "api") == 0) {
    check_destinations();
    check_refusals();
    remove(g_definition);
  } else if (strcmp(mode, "cli") == 0) {
    check_cli(argv[3]);
  } else {
    fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
  }
  return host_exit_code();
}
