/*
 * PrintRep from a Windows host, through wine's spooler into the print
 * tests' cupsd (CAJA, OFICINA_HP, Zebra_Etiquetas the default). printing.sh
 * starts the server and reads the jobs back; this side checks what the host
 * sees.
 *
 *   win_print_host LISTADO.rep list      the printer list as the library describes it
 *   win_print_host LISTADO.rep print     four reports, at least one on each printer
 *   win_print_host LISTADO.rep expected  the text each printed report must hold
 *   win_print_host LISTADO.rep noroom    a pass that fails once the job is open
 *   win_print_host LISTADO.rep none      no print server: the refusal
 *   win_print_host paper PRINTER W L     a receipt of W x L mm on PRINTER, titled
 *                                        "Recibo W x L"; the messages it gave, a line each
 */
#include "host_check.h"
#include "listado.h"

static const char kNoPrinter[] = "ERROR: No hay impresora definida.";

static void check_list(const char *listado) {
  static const char *const kExpected[][2] = {
      {"CAJA", "Caja principal (tickets)"},
      {"OFICINA_HP", "HP LaserJet de oficina"},
      {"Zebra_Etiquetas", "Zebra de etiquetas"},
  };
  char name[64], description[64];
  const char *p;
  size_t i;
  host_scene = "the printer list";
  InitReport(listado, NULL);
  p = host_json_find(host_describe(), 1, "printers");
  for (i = 0; i < sizeof kExpected / sizeof kExpected[0]; ++i) {
    const char *d = p ? strstr(p, "\"description\": ") : NULL;
    const char *n = d ? strstr(d, "\"name\": ") : NULL;
    CHECK(n != NULL, "one more printer described");
    if (!n) return;
    CHECK_STR(host_json_string(n + strlen("\"name\": "), name, sizeof name), kExpected[i][0], "name");
    CHECK_STR(host_json_string(d + strlen("\"description\": "), description, sizeof description), kExpected[i][1],
              "description");
    p = n + 1;
  }
  CHECK_INT((int)host_json_number(host_json_find(host_describe(), 1, "printerIndex")), 2,
            "the system's default is the current printer");
}

/* listado.rep without its TITULO, in the current folder; its name as result. */
static const char *untitled(const char *listado) {
  static const char kFile[] = "win_print_untitled.rep";
  char line[256];
  FILE *in = fopen(listado, "r"), *out = fopen(kFile, "w");
  if (!in || !out) {
    perror("untitled");
    exit(1);
  }
  while (fgets(line, sizeof line, in)) {
    if (strncmp(line, "TITULO", 6) != 0) fputs(line, out);
  }
  fclose(in);
  fclose(out);
  return kFile;
}

static void check_print(const char *listado) {
  /* Each on a printer of its own but the last: the server keeps each
   * printer's last job, and the last prints what the first did. */
  static const struct {
    int keep_title; /* the definition's TITULO stays */
    const char *title, *printer, *why;
  } kCases[] = {
      {1, NULL, NULL, "nothing chosen: the default printer, TITULO's title"},
      {1, "Caf\xe9 del d\xed" "a", "HP LaserJet*", "a pattern for the name people see; a Windows-1252 title"},
      {1, "Caja \xc3\x91" "and\xc3\xba", "caja", "the queue's name in other case; a UTF-8 title"},
      {0, NULL, "NADA*", "no title at all; a pattern that matches nothing; printed by VireloPrintReport"},
  };
  const char *without_title = untitled(listado);
  char printer[64], reason[128];
  size_t i;
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    const int last = i + 1 == sizeof kCases / sizeof kCases[0];
    host_scene = kCases[i].why;
    host_forget_messages();
    InitReport(kCases[i].keep_title ? listado : without_title, kCases[i].title);
    if (kCases[i].printer) SetPrinter(kCases[i].printer);
    store_records();
    if (last) {
      /* The spooler's job id comes back; following it is not done here. */
      const int32_t id = VireloPrintReport(printer, sizeof printer);
      CHECK(id > 0, "the spooler's job id");
      CHECK_STR(printer, "Zebra_Etiquetas", "the default printer took it");
      CHECK_INT(VireloWaitPrintJob(printer, id, 5, reason, sizeof reason), -1, "the job is not followed");
      CHECK_STR(reason, "en este sistema no se puede seguir un trabajo de impresion", "and it says so");
    } else {
      PrintRep();
    }
    CHECK_MESSAGES(0, "printing shows nothing");
  }
  remove(without_title);
}

static void check_no_room(void) {
  static const char kFile[] = "win_print_noroom.rep";
  FILE *f = fopen(kFile, "w");
  host_scene = "margins that leave no room";
  if (!f) {
    CHECK(0, "a definition file can be written");
    return;
  }
  fputs("MEDIDA MILIMETROS\nPAPEL A4\nMARGEN 110 10 110 10\n"
        "BANDA FILA DETALLE\n  ALTO 6\n  CAMPO TEXTO MARGEN 0 0 ANCHO 30 ALTO 6\n",
        f);
  fclose(f);
  host_forget_messages();
  InitReport(kFile, "Sin sitio");
  AgrItem(FindBand("FILA"), FindItem(FindBand("FILA"), "TEXTO"), "nada");
  PrintRep();
  CHECK_MESSAGES(1, "one message");
  if (host_message_count == 1) CHECK_STR(host_messages[0], "ERROR: Los margenes de la pagina no dejan espacio para imprimir", "the message");
  remove(kFile);
}

static void check_no_server(const char *listado) {
  host_scene = "no print server";
  host_forget_messages();
  InitReport(listado, NULL);
  store_records();
  PrintRep();
  CHECK_MESSAGES(1, "one message");
  if (host_message_count == 1) CHECK_STR(host_messages[0], kNoPrinter, "the message");
}

/* The paper is the printer driver's business: the script reads the job. */
static void print_receipt(const char *printer, const char *width, const char *length) {
  static const char kFile[] = "win_print_receipt.rep";
  char title[64];
  int band, item, i;
  FILE *f = fopen(kFile, "w");
  if (!f) {
    CHECK(0, "a definition file can be written");
    return;
  }
  fprintf(f,
          "MEDIDA MILIMETROS\nPAPEL %s %s\nMARGEN 5 5 5 5\nFUENTE ARIAL 10\n"
          "BANDA FILA DETALLE\n  ALTO 8\n  CAMPO TEXTO MARGEN 20 0 ANCHO 40 ALTO 6\n",
          width, length);
  fclose(f);
  snprintf(title, sizeof title, "Recibo %s x %s", width, length);
  host_scene = title;
  InitReport(kFile, title);
  SetPrinter(printer);
  band = FindBand("FILA");
  item = FindItem(band, "TEXTO");
  CHECK(band >= 0 && item >= 0, "the receipt has its field");
  for (i = 1; i <= 3; ++i) {
    char value[32];
    snprintf(value, sizeof value, "Linea%d", i);
    AgrItem(band, item, value);
  }
  host_forget_messages();
  PrintRep();
  for (i = 0; i < host_message_count; ++i) printf("%s\n", host_messages[i]);
  remove(kFile);
}

int main(int argc, char **argv) {
  const char *mode = argc >= 3 ? argv[2] : "";
  host_catch_messages();
  if (argc == 5 && strcmp(argv[1], "paper") == 0) {
    print_receipt(argv[2], argv[3], argv[4]);
    return host_exit_code();
  }
  if (argc != 3) mode = "";
  if (strcmp(mode, "list") == 0) {
    check_list(argv[1]);
  } else if (strcmp(mode, "print") == 0) {
    check_print(argv[1]);
  } else if (strcmp(mode, "expected") == 0) {
    fputs(expected_report(), stdout);
    return 0;
  } else if (strcmp(mode, "noroom") == 0) {
    check_no_room();
  } else if (strcmp(mode, "none") == 0) {
    check_no_server(argv[1]);
  } else {
    fprintf(stderr, "usage: %s LISTADO.rep list | print | expected | noroom | none, or %s paper PRINTER W L\n", argv[0],
            argv[0]);
    return 2;
  }
  return host_exit_code();
}
