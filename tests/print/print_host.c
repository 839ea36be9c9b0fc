/*
 * Printing through a real cupsd, as a host and as a user of the command
 * line see it. with_servers.sh starts the server with CAJA, OFICINA_HP and
 * Zebra_Etiquetas (the default), all writing their jobs to files.
 *
 *   print_host LISTADO.rep api            the exports: destination, title, paper, refusals, job ids
 *   print_host LISTADO.rep cli VIRELO     the virelo print command (and preview without a display)
 *   print_host TICKET.rep roll VIRELO ROLL.ppd
 *                                         roll paper on a receipt queue that takes any length
 */
#define _XOPEN_SOURCE 700

#include <sys/wait.h>

#include "print_check.h"

/* Set once by main from argv[1] and then only read: definition() and listado_on() copy it with
   changes, and check_cli() passes it to the command as it stands. Rows with different clauses
   therefore start from the same report. */
static const char *g_listado;
/* NULL until definition() is first called, which is why check_cli() tests it before removing the
   file. The name depends only on the process id, so one remove at the end covers all the calls. */
static const char *g_definition; /* the temporary file definition() writes */

/* Rewrites the same temporary file on each call, so the text of an earlier variant is gone once
   the next one is asked for. The returned name points into listado_variant()'s static buffer and
   needs no free. */
static const char *definition(const char *clause, int keep_title) {
  g_definition = listado_variant(g_listado, clause, keep_title);
  return g_definition;
}

/* Goes through the shell, so the quotes and $CUPSD_DIR in a command take effect there. A nonzero
   status is recorded as a failure under the command's own text. */
static void run(const char *command) {
  const int status = system(command);
  if (status != 0) host_fail(__FILE__, __LINE__, "command failed", command);
}

/* Runs its rows in table order, each through InitReport, an optional SetPrinter, store_records and
   PrintRep. The order matters: row four expects CAJA only because row two chose it, and row
   three's clause must not have replaced that choice. The last row's unmatched pattern puts the
   choice back on the default, which the long titles and the double print below rely on. */
static void check_destinations(void) {
  /* One after the other: the printer chosen by SetPrinter stays chosen for later reports. */
  static const struct {
    /* NULL adds no clause, so the printer comes from SetPrinter's earlier choice or the default. */
    const char *clause;   /* a header clause in front of the definition */
    /* 0 drops the TITULO line. Together with a NULL title this leaves the report unnamed, and the
       job is then expected to be called "Virelo". */
    int keep_title;       /* the definition's TITULO stays */
    const char *title;    /* InitReport's title */
    /* NULL means SetPrinter is not called at all, which is different from calling it with a
       pattern that matches nothing. */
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
    /* Clears what earlier rows left, so the count of 0 below speaks for this row alone. */
    host_forget_messages();
    InitReport(definition(kCases[i].clause, kCases[i].keep_title), kCases[i].title);
    if (kCases[i].printer) SetPrinter(kCases[i].printer);
    store_records();
    PrintRep();
    CHECK_MESSAGES(0, "printing shows nothing");
    /* Waits for the job to finish and ends by forgetting it, so the next row again expects exactly
       one new job. */
    CHECK_ONE_JOB(kCases[i].expected_printer, kCases[i].expected_title);
  }

  /* A job's name holds 255 bytes at most; a longer one the server would drop. */
  {
    static const struct {
      char fill;         /* the title: this byte... */
      int count;         /* ...this often */
      const char *kept;  /* what the job's name holds of it, once per character */
      /* Characters, not bytes. The byte E9 becomes two bytes in UTF-8, so 200 of them need 400;
         127 whole characters take 254 bytes, and a 128th would end at 256, past the limit of 255. */
      int kept_count;
      const char *why;
    } kLong[] = {
        {'A', 300, "A", 255, "a long title is cut to 255 bytes"},
        {'\xe9', 200, "\xc3\xa9", 127, "in UTF-8 it is cut between characters"},
    };
    /* Both have room to spare: the longest title is 300 bytes and the longest expected name 255,
       each plus its terminator. seen_job's title field holds exactly 255 and the terminator, so
       the comparison sees the full name. */
    char title[512], expected[512];
    size_t k;
    int j;
    for (k = 0; k < sizeof kLong / sizeof kLong[0]; ++k) {
      host_scene = kLong[k].why;
      memset(title, kLong[k].fill, (size_t)kLong[k].count);
      title[kLong[k].count] = '\0';
      /* strcat appends, so the text of the previous row has to be emptied first. */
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
  /* No store_records in between: the stored records must survive the first print for this report
     to have its twelve again. */
  PrintRep();
  CHECK_ONE_JOB("Zebra_Etiquetas", "Listado de prueba");
  CHECK_MESSAGES(0, "nothing shown");
}

/* Stores the records once and prints that same report through each scene, changing only the
   printer and the state of its queue. Each queue change is undone before the next scene, because
   OFICINA_HP is used again later. */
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
  /* message is NULL when the count or the prefix was wrong; that failure has already been
     recorded, so there is nothing further to look into. */
  if (message) CHECK(strstr(message, "not accepting jobs") != NULL, message);
  CHECK_INT(finished_jobs(jobs, 4), 0, "no job was printed");
  /* Moves the baseline on even if a job did come, so that one failure does not spoil the counts
     that follow. */
  forget_jobs();
  host_forget_messages();
  PrintRep();
  CHECK_MESSAGES(1, "a second try is refused again");

  host_scene = "the report after a refused job";
  host_forget_messages();
  /* Only the printer changes, without a new InitReport: a refused print must leave the report and
     its records usable. */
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
  /* Asks for the active jobs directly, since finished_jobs() would wait its full 10 s for a job
     that cannot move. The job is not forgotten here, so CHECK_ONE_JOB below counts this same one
     once the queue runs again. */
  CHECK_INT(new_jobs(CUPS_WHICHJOBS_ACTIVE, jobs, 4), 1, "the job waits in the queue");
  run("cupsenable OFICINA_HP");
  CHECK_ONE_JOB("OFICINA_HP", "Listado de prueba");
}

/* listado.rep with its paper line replaced, in a temporary file. */
static const char *listado_on(const char *paper) {
  /* Static so that the returned name outlives the call. Each call overwrites the same file, under
     a name different from listado_variant()'s. */
  static char path[64];
  char line[256];
  FILE *in = fopen(g_listado, "r"), *out;
  snprintf(path, sizeof path, "/tmp/virelo-paper-%ld.rep", (long)getpid());
  out = fopen(path, "w");
  if (!in || !out) {
    perror("listado_on");
    exit(1);
  }
  while (fgets(line, sizeof line, in)) {
    /* The new line is written into the read buffer, so the one fputs below serves replaced and
       unchanged lines alike. */
    if (strncmp(line, "PAPEL", 5) == 0) snprintf(line, sizeof line, "%s\n", paper);
    fputs(line, out);
  }
  fclose(in);
  fclose(out);
  return path;
}

/* Checks the calls that report back: finding a printer by pattern, printing with the job's id as
   result, and following that id to its end. The parts that print set their own printer first,
   since the choice left by an earlier part would otherwise carry over. */
static void check_job_extensions(void) {
  static const struct {
    const char *pattern;
    /* The position VireloFindPrinter returns, or -1 when nothing matches. */
    int32_t index;
    const char *why;
  } kFind[] = {
      {"caja", 0, "a queue name in another case"},
      {"OFI*", 1, "a mask"},
      {"Zebra de*", 2, "the description people see"},
      {"NADA*", -1, "nothing matches: SetPrinter would take the default"},
      {"", -1, "an empty pattern"},
  };
  static const struct {
    const char *printer;
    int32_t job;
    const char *why;
  } kUnfollowed[] = {
      {"CAJA", 999999, "a job the server does not know"},
      {"CAJA", 0, "no job id"},
      {NULL, 1, "no printer"},
  };
  /* CAJA's sheets are Letter, 215.9 x 279.4 mm, and A4, 210 x 297 mm. A5, 148 x 210 mm, fits on
     both, and Letter has the smaller area, so it is expected. A3 fits on neither, and A4 is
     expected. */
  static const struct {
    /* A NULL notice means that no message may come. An empty scaling means the job carries no
       print-scaling attribute, for which job_attribute() gives "". */
    const char *paper, *notice, *media, *scaling, *why;
  } kPapers[] = {
      {"PAPEL A5",
       "AVISO: La impresora CAJA no admite papel de 148 x 210 mm; se imprime en 215.9 x 279.4 mm "
       "(na_letter_8.5x11in), ajustado a la hoja.",
       "na_letter_8.5x11in", "fit", "a paper the printer lacks: the smallest that holds it, scaled"},
      {"PAPEL A3",
       "AVISO: La impresora CAJA no admite papel de 297 x 420 mm; se imprime en 210 x 297 mm "
       "(iso_a4_210x297mm), ajustado a la hoja.",
       "iso_a4_210x297mm", "fit", "none holds it: the one that falls least short, scaled"},
      {"PAPEL A4", NULL, "iso_a4_210x297mm", "", "a paper the printer has goes as it is"},
  };
  /* small has room for two characters and the terminator, so "CAJA" must come back as "CA". */
  char printer[64], reason[256], small[3];
  seen_job jobs[4];
  int32_t id;
  size_t i;

  for (i = 0; i < sizeof kFind / sizeof kFind[0]; ++i) {
    host_scene = kFind[i].why;
    CHECK_INT(VireloFindPrinter(kFind[i].pattern), kFind[i].index, kFind[i].pattern);
  }
  host_scene = "no pattern at all";
  CHECK_INT(VireloFindPrinter(NULL), -1, "NULL");

  host_scene = "VireloPrintReport says where the job went";
  InitReport(definition(NULL, 1), NULL);
  store_records();
  SetPrinter("caja");
  host_forget_messages();
  id = VireloPrintReport(printer, sizeof printer);
  CHECK_STR(printer, "CAJA", "the printer's name");
  CHECK(id > 0, "a job id");
  CHECK_INT(VireloWaitPrintJob("CAJA", id, 20, reason, sizeof reason), VIRELO_JOB_COMPLETED, "followed to its end");
  CHECK_STR(reason, "", "a job done has nothing to explain");
  CHECK_INT(finished_jobs(jobs, 4), 1, "one job");
  CHECK_INT(jobs[0].id, id, "the id is the server's");
  CHECK_MESSAGES(0, "nothing shown");
  /* The second print below needs a fresh baseline, or the first job would still count as new. */
  forget_jobs();
  id = VireloPrintReport(small, sizeof small);
  CHECK_STR(small, "CA", "the name is cut to the buffer");
  CHECK(id > 0 && VireloWaitPrintJob("CAJA", id, 20, NULL, 0) == VIRELO_JOB_COMPLETED, "no buffer for the reason");
  forget_jobs();

  host_scene = "a job on a stopped printer";
  run("cupsdisable -r 'Sin papel' OFICINA_HP");
  SetPrinter("OFICINA_HP");
  id = VireloPrintReport(printer, sizeof printer);
  CHECK(id > 0, "the job is handed over");
  /* The limit of 1 s is meant to run out, as the queue is stopped. Giving up must not cancel the
     job: the same id is followed again after cupsenable. */
  CHECK_INT(VireloWaitPrintJob("OFICINA_HP", id, 1, reason, sizeof reason), VIRELO_JOB_PENDING,
            "still queued when the time runs out");
  CHECK(strstr(reason, "Sin papel") != NULL, reason);
  run("cupsenable OFICINA_HP");
  CHECK_INT(VireloWaitPrintJob("OFICINA_HP", id, 20, reason, sizeof reason), VIRELO_JOB_COMPLETED,
            "done once the printer runs");
  forget_jobs();

  for (i = 0; i < sizeof kUnfollowed / sizeof kUnfollowed[0]; ++i) {
    host_scene = kUnfollowed[i].why;
    /* A marker that shows whether the call wrote a reason: a buffer left alone still reads "?",
       and one merely emptied fails the other half of the check. */
    strcpy(reason, "?");
    CHECK_INT(VireloWaitPrintJob(kUnfollowed[i].printer, kUnfollowed[i].job, 0, reason, sizeof reason), -1,
              "cannot be followed");
    CHECK(reason[0] != '\0' && strcmp(reason, "?") != 0, "and says why");
  }

  /* CAJA has A4 and Letter. */
  for (i = 0; i < sizeof kPapers / sizeof kPapers[0]; ++i) {
    host_scene = kPapers[i].why;
    InitReport(listado_on(kPapers[i].paper), NULL);
    store_records();
    SetPrinter("CAJA");
    host_forget_messages();
    id = VireloPrintReport(printer, sizeof printer);
    CHECK(id > 0, "printed");
    if (kPapers[i].notice) {
      /* The returned message is not needed, because a wrong count or prefix is recorded inside. */
      ONE_MESSAGE_STARTING(kPapers[i].notice, "the replacement is said once");
    } else {
      CHECK_MESSAGES(0, "nothing to say");
    }
    CHECK_INT(VireloWaitPrintJob("CAJA", id, 20, reason, sizeof reason), VIRELO_JOB_COMPLETED, "the job is done");
    CHECK_STR(job_media(id), kPapers[i].media, "the job's paper");
    CHECK_STR(job_attribute(id, "print-scaling"), kPapers[i].scaling, "scaling");
    forget_jobs();
  }
  /* Called for the file's name only; it writes the file once more just before it is removed. */
  remove(listado_on("PAPEL A4"));
}

/* The command's exit status; its standard error into err. */
static int run_cli(const char *command, char *err, size_t size) {
  /* popen captures standard output alone, so the callers end their commands with 2>&1 to bring the
     error text in as well. The result is -1 when the pipe cannot be opened, with err left
     untouched, or when the command did not exit normally. */
  FILE *p = popen(command, "r");
  size_t n = 0;
  int status;
  if (!p) return -1;
  n = fread(err, 1, size - 1, p);
  err[n] = '\0';
  status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* The newest job's id, once no job is active; 0 when none came. */
static int newest_job(void) {
  /* Waits like finished_jobs() but does not move last_job_id, so a CHECK_ONE_JOB after it still
     finds the same job. */
  seen_job jobs[4];
  const int n = finished_jobs(jobs, 4);
  return n > 0 ? jobs[n - 1].id : 0;
}

/* Writes the records to a data file and runs the command on it row by row, comparing its words,
   its exit status and the printed report. Afterwards it tries a refusing printer, a stopped one
   and a preview without a display. */
static void check_cli(const char *virelo) {
  /* %d in what the command says stands for the job's id. */
  static const struct {
    const char *clause; /* a header clause in front of the definition, or NULL */
    /* options goes into the shell command as written, so a row brings its own quotes. says is used
       as a printf format with the job id as its only argument, so it must hold one %d and no other
       percent sign. */
    const char *options, *expected_printer, *expected_title, *says, *why;
  } kCases[] = {
      {NULL, "", "Zebra_Etiquetas", "Listado de prueba", "virelo: job %d handed to Zebra_Etiquetas\n",
       "no --printer: the default printer"},
      {NULL, "--printer 'caja' --title 'Desde la l\xc3\xadnea'", "CAJA", "Desde la l\xc3\xadnea",
       "virelo: job %d handed to CAJA\n", "--printer and --title"},
      {NULL, "--printer 'NADA*'", "Zebra_Etiquetas", "Listado de prueba",
       "virelo: warning: no printer matches 'NADA*'; printing on Zebra_Etiquetas, the default printer\n"
       "virelo: job %d handed to Zebra_Etiquetas\n",
       "a pattern that matches nothing"},
      {"IMPRESORA 'NADA'", "", "Zebra_Etiquetas", "Listado de prueba",
       "virelo: warning: the definition's printer matches no printer; printing on Zebra_Etiquetas, the default "
       "printer\nvirelo: job %d handed to Zebra_Etiquetas\n",
       "the definition's pattern matches nothing"},
      {"IMPRESORA 'NADA'", "--printer ofi*", "OFICINA_HP", "Listado de prueba", "virelo: job %d handed to OFICINA_HP\n",
       "--printer over the definition's pattern"},
      {NULL, "--printer caja --wait", "CAJA", "Listado de prueba", "virelo: job %d on CAJA completed\n",
       "--wait follows the job to its end"},
      {NULL, "--printer caja --wait=20", "CAJA", "Listado de prueba", "virelo: job %d on CAJA completed\n",
       "--wait=SECONDS"},
  };
  char data[64], command[1024], err[2048], expected[1024];
  FILE *f;
  size_t i;
  int r, status, id;

  snprintf(data, sizeof data, "/tmp/virelo-print-%ld.tsv", (long)getpid());
  f = fopen(data, "w");
  if (!f) {
    perror(data);
    exit(1);
  }
  /* Two tab-separated lines make one record, numbered from R01. The printed result is compared
     with expected_report(), so these values have to agree with that text. */
  for (r = 1; r <= RECORDS; ++r) fprintf(f, "FILA\tCODIGO\tR%02d\nFILA\tTEXTO\tCaf\xc3\xa9 n\xc3\xbamero %d\n", r, r);
  fclose(f);

  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    host_scene = kCases[i].why;
    snprintf(command, sizeof command, "'%s' print '%s' --data '%s' %s 2>&1", virelo,
             kCases[i].clause ? definition(kCases[i].clause, 1) : g_listado, data, kCases[i].options);
    status = run_cli(command, err, sizeof err);
    /* Without --wait the command may return while the job is still printing; this waits for it and
       supplies the id for the expected text. */
    id = newest_job();
    CHECK_INT(status, 0, command);
    snprintf(expected, sizeof expected, kCases[i].says, id);
    CHECK_STR(err, expected, "what the command says");
    CHECK_ONE_JOB(kCases[i].expected_printer, kCases[i].expected_title);
  }
  if (g_definition) remove(g_definition);

  host_scene = "virelo print on a printer that rejects jobs";
  run("cupsreject OFICINA_HP");
  snprintf(command, sizeof command, "'%s' print '%s' --data '%s' --printer OFICINA_HP 2>&1", virelo, g_listado, data);
  CHECK_INT(run_cli(command, err, sizeof err), 3, "exit status");
  /* 50 is the length of the prefix including its last space; it has to change along with the text. */
  CHECK(strncmp(err, "virelo: ERROR: No se pudo imprimir en OFICINA_HP: ", 50) == 0, err);
  /* Holds only when the first newline is also the last character, so neither a second line nor a
     missing newline passes. */
  CHECK(strchr(err, '\n') == err + strlen(err) - 1, "one line");
  run("cupsaccept OFICINA_HP");

  host_scene = "virelo print --wait on a stopped printer";
  run("cupsdisable -r 'Sin papel' OFICINA_HP");
  snprintf(command, sizeof command, "'%s' print '%s' --data '%s' --printer OFICINA_HP --wait=1 2>&1", virelo,
           g_listado, data);
  CHECK_INT(run_cli(command, err, sizeof err), 3, "exit status: not printed");
  {
    seen_job active[2];
    /* Read before cupsenable, while the job is certain to be still active. Anything but exactly
       one active job gives 0, which makes the text comparison below fail. */
    id = new_jobs(CUPS_WHICHJOBS_ACTIVE, active, 2) == 1 ? active[0].id : 0;
  }
  snprintf(expected, sizeof expected, "virelo: job %d on OFICINA_HP is still pending after 1 s: ", id);
  CHECK(strncmp(err, expected, strlen(expected)) == 0 && strstr(err, "Sin papel") != NULL, err);
  /* The job outlived the command that gave up on it, and is now printed and checked as usual. */
  run("cupsenable OFICINA_HP");
  CHECK_ONE_JOB("OFICINA_HP", "Listado de prueba");

  host_scene = "virelo preview without a display";
  snprintf(command, sizeof command, "env -u DISPLAY '%s' preview '%s' --data '%s' 2>&1", virelo, g_listado, data);
  CHECK_INT(run_cli(command, err, sizeof err), 1, "exit status");
  CHECK_STR(err, "virelo: ERROR: No se puede mostrar la vista previa: no hay pantalla disponible.\n", "what it says");
  remove(data);
}

/* Pages and page size of a PDF file as pdfinfo reads them; 0 when it cannot. */
static int pdf_pages(const char *path, double *width, double *height) {
  char command[600], line[256];
  int pages = 0;
  FILE *p;
  snprintf(command, sizeof command, "pdfinfo '%s' 2>/dev/null", path);
  *width = *height = 0;
  p = popen(command, "r");
  if (!p) return 0;
  while (fgets(line, sizeof line, p)) {
    /* atoi skips the padding after the label. The size on the other line is in points, and it
       stays 0 x 0 if the line is absent or does not parse. */
    if (strncmp(line, "Pages:", 6) == 0) pages = atoi(line + 6);
    if (strncmp(line, "Page size:", 10) == 0) sscanf(line + 10, "%lf x %lf", width, height);
  }
  pclose(p);
  return pages;
}

/* A ticket on a roll is one page as long as its content: 47 mm and 5 mm per
 * row; the job's paper has that length. */
static void check_roll(const char *ticket, const char *virelo, const char *ppd) {
  /* The lengths follow from the rows: 47 + 3 * 5 = 62 mm and 47 + 40 * 5 = 247 mm. The media name
     repeats the same figure, so rows, media and length_mm change together. */
  static const struct {
    int rows;
    const char *media;
    double length_mm;
    const char *why;
  } kCases[] = {
      {3, "custom_80x62mm_80x62mm", 62, "a short ticket"},
      {40, "custom_80x247mm_80x247mm", 247, "a long ticket is not split"},
  };
  char command[1024], err[1024], expected[256], data[64];
  double width, height;
  size_t i;
  int r, id;
  FILE *f;

  /* Adds the queue TICKET to the running server. $CUPSD_DIR stands in double quotes for the shell
     to expand, and the output path is the one printer_output("TICKET") builds. The closing -E
     enables the queue and lets it accept jobs. */
  snprintf(command, sizeof command,
           "lpadmin -p TICKET -D 'Caja de tickets' -v \"file://$CUPSD_DIR/out/TICKET.out\" -P '%s' "
           "-o printer-is-shared=false -E",
           ppd);
  run(command);
  snprintf(data, sizeof data, "/tmp/virelo-ticket-%ld.tsv", (long)getpid());
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    host_scene = kCases[i].why;
    f = fopen(data, "w");
    if (!f) {
      perror(data);
      exit(1);
    }
    for (r = 1; r <= kCases[i].rows; ++r) fprintf(f, "FILA\tCODIGO\trow%04d\n", r);
    fclose(f);
    /* --wait=20 holds the command until the job has completed, so the output file is read only
       after it was written. */
    snprintf(command, sizeof command, "'%s' print '%s' --data '%s' --printer TICKET --wait=20 2>&1", virelo, ticket,
             data);
    CHECK_INT(run_cli(command, err, sizeof err), 0, command);
    id = newest_job();
    snprintf(expected, sizeof expected, "virelo: job %d on TICKET completed\n", id);
    CHECK_STR(err, expected, "what the command says");
    CHECK_STR(job_media(id), kCases[i].media, "the job's paper");
    CHECK_INT(pdf_pages(printer_output("TICKET"), &width, &height), 1, "one page");
    /* PDF sizes are in points, 72 to the inch of 25.4 mm: 80 mm is about 226.77 points and 62 mm
       about 175.75. The tolerance of 0.1 point absorbs rounding, about 0.035 mm. */
    CHECK(fabs(width - 80 * 72 / 25.4) < 0.1, "80 mm wide");
    CHECK(fabs(height - kCases[i].length_mm * 72 / 25.4) < 0.1, "as long as its content");
    /* CHECK_ONE_JOB, which would do this itself, is not used here because it expects the A4 report
       of twelve records. */
    forget_jobs();
  }
  remove(data);
}

/* Picks one of three separate runs by argv[2]. The result is 2 for wrong arguments or an unknown
   mode, otherwise whatever host_exit_code() makes of the recorded checks. */
int main(int argc, char **argv) {
  const char *mode = argc >= 3 ? argv[2] : "";
  /* argc < 3 comes first; for so few arguments mode is "". cli and roll demand their exact number
     of arguments, which makes the argv[3] and argv[4] used below certain to exist. */
  if (argc < 3 || (strcmp(mode, "cli") == 0 && argc != 4) || (strcmp(mode, "roll") == 0 && argc != 5)) {
    fprintf(stderr, "usage: %s LISTADO.rep api | LISTADO.rep cli VIRELO | TICKET.rep roll VIRELO ROLL.ppd\n", argv[0]);
    return 2;
  }
  g_listado = argv[1];
  host_catch_messages();
  /* Sets the baseline: jobs the server already holds from an earlier run are not counted by the
     first check. */
  forget_jobs();
  if (strcmp(mode, "api") == 0) {
    check_destinations();
    check_refusals();
    check_job_extensions();
    /* Only after all three checks, since each of them calls definition() and writes the file
       again. By then g_definition is certainly set. */
    remove(g_definition);
  } else if (strcmp(mode, "cli") == 0) {
    check_cli(argv[3]);
  } else if (strcmp(mode, "roll") == 0) {
    check_roll(argv[1], argv[3], argv[4]);
  } else {
    fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
  }
  return host_exit_code();
}
