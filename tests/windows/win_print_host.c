/*
 * PrintRep from a Windows host, through wine's spooler into the print
 * tests' cupsd (CAJA, OFICINA_HP, Zebra_Etiquetas the default). printing.sh
 * starts the server and reads the jobs back; this side checks what the host
 * sees.
 *
 *   win_print_host LISTADO.rep list      the printer list as the library describes it
 *   win_print_host LISTADO.rep print     three reports, one on each printer
 *   win_print_host LISTADO.rep expected  the text each printed report must hold
 *   win_print_host LISTADO.rep none      no print server: the refusal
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

static void check_print(const char *listado) {
  /* Each on a printer of its own: the server keeps each printer's last job. */
  static const struct {
    const char *title, *printer, *why;
  } kCases[] = {
      {NULL, NULL, "nothing chosen: the default printer, TITULO's title"},
      {"Caf\xe9 del d\xed" "a", "HP LaserJet*", "a pattern for the name people see; a Windows-1252 title"},
      {"Caja \xc3\x91" "and\xc3\xba", "caja", "the queue's name in other case; a UTF-8 title"},
  };
  size_t i;
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    host_scene = kCases[i].why;
    host_forget_messages();
    InitReport(listado, kCases[i].title);
    if (kCases[i].printer) SetPrinter(kCases[i].printer);
    store_records();
    PrintRep();
    CHECK_MESSAGES(0, "printing shows nothing");
  }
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

int main(int argc, char **argv) {
  const char *mode = argc == 3 ? argv[2] : "";
  host_catch_messages();
  if (strcmp(mode, "list") == 0) {
    check_list(argv[1]);
  } else if (strcmp(mode, "print") == 0) {
    check_print(argv[1]);
  } else if (strcmp(mode, "expected") == 0) {
    fputs(expected_report(), stdout);
    return 0;
  } else if (strcmp(mode, "none") == 0) {
    check_no_server(argv[1]);
  } else {
    fprintf(stderr, "usage: %s LISTADO.rep list | print | expected | none\n", argv[0]);
    return 2;
  }
  return host_exit_code();
}
