/*
 * A host written in C against the public headers only: the exports with no
 * report, with an empty report and with a definition file, as a C program
 * sees them. Runs without printers (CUPS_SERVER names no server).
 *
 * usage: c_host TICKET.rep CARTA.rep
 *   TICKET.rep  custom paper, every header clause, bands CABECERA and LINEA
 *   CARTA.rep   paper A4, one band CUERPO
 */
#include <errno.h>
#include <sys/stat.h>

#include "host_check.h"

#ifdef _WIN32
/* The spooler runs and lists no printer. */
static const char kNoPrinterHere[] = "ERROR: No hay impresora definida.";
#else
/* The tests' CUPS_SERVER names a socket that is not there: the list cannot be read. */
static const char kNoPrinterHere[] =
    "ERROR: No se puede leer la lista de impresoras: no se puede conectar con el servidor de impresoras "
    "(No such file or directory).";
#endif

/* A stat failure other than ENOENT still counts as existing, so a path that cannot be examined
   fails the "creates no file" checks instead of passing them. errno is read only after stat has
   failed. */
static int exists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 || errno != ENOENT;
}

/* Buffers the library must leave alone are filled with this. */
static void fill(char *buffer, size_t size) { memset(buffer, 'Z', size); }

/* Compares the whole buffer, not a string: a lone terminator written at buffer[0] already differs
   from 'Z' and gives 0. */
static int untouched(const char *buffer, size_t size) {
  size_t i;
  for (i = 0; i < size; ++i) {
    if (buffer[i] != 'Z') return 0;
  }
  return 1;
}

/* Asks host_describe() on each call instead of keeping its text, so a check made after SetFont or
   SetPage reads the changed report. */
static double member_number(const char *object, const char *key) {
  return host_json_number(host_json_member(host_describe(), object, key));
}

static const char *member_string(const char *object, const char *key) {
  /* Static, so that a pointer into it outlives the call. The next call writes over it: compare a
     result at once and never hold two. */
  static char text[256];
  return host_json_string(host_json_member(host_describe(), object, key), text, sizeof text);
}

static double top_number(const char *key) { return host_json_number(host_json_find(host_describe(), 1, key)); }

static const char *top_string(const char *key) {
  /* A buffer apart from member_string's, so one result of each can be held at the same time. */
  static char text[256];
  return host_json_string(host_json_find(host_describe(), 1, key), text, sizeof text);
}

/* Must run before the first InitReport in the process, because it tests the state in which no
   report has been made. */
static void check_no_report(const char *missing_device) {
  char name[256], format[256], described[64];
  /* The third byte is NUL, so the length has to come from sizeof (5); strlen would stop at 2. */
  const unsigned char drawer[] = {0x1B, 0x70, 0x00, 0x19, 0xFA};

  host_scene = "no report";
  host_forget_messages();
  fill(name, sizeof name);
  fill(format, sizeof format);
  /* -1 rather than 0 means "not found" here, since 0 is a real band number: the ticket's CABECERA
     gets it later. */
  CHECK_INT(FindBand("CABECERA"), -1, "FindBand");
  CHECK_INT(FindBand(NULL), -1, "FindBand(NULL)");
  CHECK_INT(ItemCount(0), -1, "ItemCount(0)");
  CHECK_INT(ItemCount(-1), -1, "ItemCount(-1)");
  CHECK_INT(FindItem(0, "TIENDA"), -1, "FindItem");
  CHECK_INT(FindItem(0, NULL), -1, "FindItem(NULL)");
  CHECK_INT(ItemInfo(0, 0, name, format), -1, "ItemInfo");
  CHECK(untouched(name, sizeof name), "ItemInfo leaves the name buffer alone");
  CHECK(untouched(format, sizeof format), "ItemInfo leaves the format buffer alone");

  /* These calls return nothing to check. Their effect is judged afterwards, by the message count
     and by VireloDescribeReport still answering -1. */
  SetFont("ARIAL", 12, 255);
  SetFont(NULL, 12, 255);
  SetPage(100.0, 200.0);
  SetPrinter("CAJA*");
  SetPrinter(NULL);
  AgrItem(0, 0, "valor");
  AgrItem(0, 0, NULL);
  NewRep();
  PreviewRep();
  PrintRep();
  CHECK_INT(AbrirCaja(missing_device, drawer, (int32_t)sizeof drawer), -1, "AbrirCaja on a missing device");
  CHECK(!exists(missing_device), "AbrirCaja creates no file");
  CHECK_MESSAGES(0, "nothing is shown without a report");

  /* None of the calls above made a report. */
  fill(described, sizeof described);
  CHECK_INT(VireloDescribeReport(described, (int32_t)sizeof described), -1, "VireloDescribeReport");
  CHECK(untouched(described, sizeof described), "VireloDescribeReport leaves the buffer alone");
}

/* Covers a report that is active but has no bands: lookups still give -1, as with no report, while
   the description now exists. */
static void check_empty_report(void) {
  char name[256], format[256], head[8];
  int32_t length;

  host_scene = "InitReport(NULL, NULL)";
  host_forget_messages();
  InitReport(NULL, NULL);
  CHECK(host_describe() != NULL, "a report is active");
  CHECK_INT(FindBand("CABECERA"), -1, "FindBand");
  CHECK_INT(FindBand(""), -1, "FindBand(\"\")");
  CHECK_INT(ItemCount(0), -1, "ItemCount(0)");
  CHECK_INT(FindItem(0, "TIENDA"), -1, "FindItem");
  fill(name, sizeof name);
  fill(format, sizeof format);
  CHECK_INT(ItemInfo(0, 0, name, format), -1, "ItemInfo");
  CHECK(untouched(name, sizeof name) && untouched(format, sizeof format), "ItemInfo leaves the buffers alone");
  CHECK_STR(top_string("title"), "", "title");
  CHECK_INT(top_number("printerIndex"), -1, "printer index without printers");
  /* The leading newline and two spaces tie the match to the description's layout, so a change of
     indentation breaks this check and the next. The NULL test keeps strstr from being handed a
     null pointer. */
  CHECK(host_describe() && strstr(host_describe(), "\n  \"printers\": []") != NULL, "no printers listed");
  CHECK(host_describe() && strstr(host_describe(), "\n  \"bands\": []") != NULL, "no bands");
  CHECK_MESSAGES(0, "InitReport(NULL, NULL) shows nothing");

  /* The description's length comes first; a short buffer gets a cut, terminated text. */
  length = VireloDescribeReport(NULL, 0);
  /* The length leaves out the terminator, as strlen does, so a caller needs a buffer of length + 1
     bytes for the whole text. */
  CHECK(length > 0 && host_describe() && length == (int32_t)strlen(host_describe()), "length asked with size 0");
  fill(head, sizeof head);
  /* The return value is the full length even when the text is cut; a caller detects the cut by
     comparing it with the buffer's size. */
  CHECK_INT(VireloDescribeReport(head, (int32_t)sizeof head), length, "length with a short buffer");
  /* With 8 bytes, 7 characters of text fit and head[7] is the terminator. The earlier fill with
     'Z' makes a terminator that was not written show up. */
  CHECK(head[sizeof head - 1] == '\0' && host_describe() && strncmp(head, host_describe(), sizeof head - 1) == 0,
        "a short buffer holds the start of the text");
}

static void check_definition(const char *ticket, const char *missing_device) {
  char name[256], format[256], before[sizeof host_json];
  int linea;
  const char *styles;

  host_scene = "ticket definition";
  host_forget_messages();
  InitReport(ticket, NULL);
  CHECK_STR(top_string("title"), "Ticket de caja", "TITULO");
  CHECK_STR(top_string("unit"), "MM", "MEDIDA");
  CHECK_STR(member_string("paper", "size"), "Custom", "PAPEL 80 150");
  CHECK_NUM(member_number("paper", "width"), 80.0, "paper width");
  CHECK_NUM(member_number("paper", "length"), 150.0, "paper length");
  CHECK_NUM(member_number("margins", "left"), 3.0, "left margin");
  CHECK_NUM(member_number("margins", "top"), 4.0, "top margin");
  CHECK_NUM(member_number("margins", "right"), 5.0, "right margin");
  CHECK_NUM(member_number("margins", "bottom"), 6.0, "bottom margin");
  CHECK_INT(top_number("columns"), 2, "COLUMNAS");
  CHECK_STR(member_string("font", "name"), "COURIER", "font name");
  CHECK_INT(member_number("font", "size"), 9, "font size");
  /* Blue sits in the high byte and red in the low one: AZUL is 0xFF0000, while the 255 passed to
     SetFont below is 0x0000FF, red. */
  CHECK_INT(member_number("font", "color"), 0xFF0000, "font colour AZUL");
  styles = host_json_member(host_describe(), "font", "styles");
  /* The 20 characters compared run up to and including the closing bracket (1 + 1 + 6 + 6 + 1 + 4
     + 1), so a second style after "bold" would fail the check. */
  CHECK(styles && strncmp(styles, "[\n      \"bold\"\n    ]", 20) == 0, "font style NEGRITA alone");

  CHECK_INT(FindBand("CABECERA"), 0, "FindBand page header");
  linea = FindBand("LINEA");
  CHECK_INT(linea, 1, "FindBand detail");
  CHECK_INT(ItemCount(linea), 2, "ItemCount");
  CHECK_INT(FindItem(linea, "IMPORTE"), 1, "FindItem");
  /* TIENDA belongs to another band; the search stays within the band given and does not fall back
     to the rest of the report. */
  CHECK_INT(FindItem(linea, "TIENDA"), -1, "FindItem of another band's item");
  fill(name, sizeof name);
  fill(format, sizeof format);
  /* Success is 0, not 1. ItemInfo is given no buffer sizes, so the caller alone answers for the
     room in both buffers. */
  CHECK_INT(ItemInfo(linea, 1, name, format), 0, "ItemInfo");
  CHECK_STR(name, "IMPORTE", "item name");
  CHECK_STR(format, "#,##0.00", "item format");
  CHECK_MESSAGES(0, "reading the definition shows nothing");

  host_scene = "titles";
  /* Each InitReport here replaces the report before it. NULL and "" both leave the definition's
     title in force; only a non-empty title overrides it. */
  InitReport(ticket, "");
  CHECK_STR(top_string("title"), "Ticket de caja", "an empty title keeps TITULO");
  InitReport(ticket, "Cierre del dia");
  CHECK_STR(top_string("title"), "Cierre del dia", "a title replaces TITULO");

  host_scene = "SetFont";
  SetFont("ARIAL", 14, 255);
  CHECK_STR(member_string("font", "name"), "ARIAL", "name");
  CHECK_INT(member_number("font", "size"), 14, "size");
  CHECK_INT(member_number("font", "color"), 255, "colour");
  /* An empty name and a null one differ: "" keeps ARIAL but applies size 8 and the new colour,
     whereas the NULL call below is ignored whole, so its size 30 never appears. */
  SetFont("", 8, 0x00FF00);
  CHECK_STR(member_string("font", "name"), "ARIAL", "an empty name keeps the face");
  CHECK_INT(member_number("font", "size"), 8, "size with an empty name");
  CHECK_INT(member_number("font", "color"), 0x00FF00, "colour with an empty name");
  SetFont(NULL, 30, 1);
  CHECK_INT(member_number("font", "size"), 8, "a null name changes nothing");

  host_scene = "SetPage custom";
  SetPage(100.0, 200.0);
  CHECK_STR(member_string("paper", "size"), "Custom", "paper stays custom");
  CHECK_NUM(member_number("paper", "width"), 100.0, "width");
  CHECK_NUM(member_number("paper", "length"), 200.0, "length");

  host_scene = "no printer";
  /* Messages are cleared before each call, so that CHECK_ONE_MESSAGE sees those of one call and
     not the sum of both. */
  host_forget_messages();
  PreviewRep();
  CHECK_ONE_MESSAGE(kNoPrinterHere, "PreviewRep");
  host_forget_messages();
  PrintRep();
  CHECK_ONE_MESSAGE(kNoPrinterHere, "PrintRep");

  host_scene = "AbrirCaja with a report";
  host_forget_messages();
  /* Takes a copy to compare with a later description. If there is none, the copy is empty and the
     check after AbrirCaja fails on its own NULL test. */
  snprintf(before, sizeof before, "%s", host_describe() ? host_describe() : "");
  CHECK_INT(AbrirCaja(missing_device, "\x1b\x70", 2), -1, "AbrirCaja on a missing device");
  CHECK(!exists(missing_device), "AbrirCaja creates no file");
  CHECK(host_describe() && strcmp(before, host_describe()) == 0, "the active report is untouched");
  CHECK_MESSAGES(0, "AbrirCaja shows nothing");
}

/* Expects the ticket's report to be active, so that anything left over from it shows: its 2
   columns must become 1, and band 0 must now be CUERPO instead of CABECERA. */
static void check_second_report(const char *carta) {
  host_scene = "second report";
  host_forget_messages();
  InitReport(carta, NULL);
  CHECK_INT(FindBand("LINEA"), -1, "the first report's bands are gone");
  CHECK_INT(FindBand("CUERPO"), 0, "band numbers are the new report's");
  CHECK_INT(ItemCount(0), 1, "ItemCount");
  CHECK_INT(top_number("columns"), 1, "columns are the new report's");

  host_scene = "SetPage A4";
  /* The same call that resized the custom paper has no effect on a named size: 100 by 200 is asked
     for and 210 by 297 stays. */
  SetPage(100.0, 200.0);
  CHECK_STR(member_string("paper", "size"), "A4", "paper stays A4");
  CHECK_NUM(member_number("paper", "width"), 210.0, "A4 width");
  CHECK_NUM(member_number("paper", "length"), 297.0, "A4 length");
  CHECK_MESSAGES(0, "nothing shown");
}

/* The checker reads into a report of its own: the active one stays as it was. */
static void check_checker(const char *ticket) {
  static char findings[65536];
  char before[sizeof host_json], head[8];
  int32_t length;

  host_scene = "VireloCheckDefinition";
  host_forget_messages();
  snprintf(before, sizeof before, "%s", host_describe() ? host_describe() : "");
  CHECK_INT(VireloCheckDefinition(NULL, findings, (int32_t)sizeof findings), -1, "a NULL path");
  length = VireloCheckDefinition(ticket, NULL, 0);
  /* Strictly less, because the terminator needs a byte too: the longest text that fits in 65536
     bytes is 65535 characters. */
  CHECK(length > 0 && length < (int32_t)sizeof findings, "length asked with size 0");
  CHECK_INT(VireloCheckDefinition(ticket, findings, (int32_t)sizeof findings), length, "the same length given room");
  CHECK(strstr(findings, "\"findings\": []") != NULL, "the ticket checks clean");
  CHECK(strstr(findings, "\"name\": \"LINEA\"") != NULL, "its bands are described");
  fill(head, sizeof head);
  CHECK_INT(VireloCheckDefinition(ticket, head, (int32_t)sizeof head), length, "length with a short buffer");
  CHECK(head[sizeof head - 1] == '\0' && strncmp(head, findings, sizeof head - 1) == 0, "a short buffer holds the start");
  /* The active report comes from CARTA.rep while the ticket is being checked, so a checker that
     replaced the active report would change this text. */
  CHECK(host_describe() && strcmp(before, host_describe()) == 0, "the active report is untouched");
  CHECK_MESSAGES(0, "checking shows nothing");
}

/* The order of the checks matters, since they share the library's one active report: the check
   without a report goes first, and the checker's test runs on the report that check_second_report
   leaves behind. */
int main(int argc, char **argv) {
  /* A device name in the working folder that nothing else uses: the
   * drawer must open only what exists, never create it. */
  const char *missing_device = "virelo-c-host-ttyCAJA0";

  if (argc != 3) {
    fprintf(stderr, "usage: %s TICKET.rep CARTA.rep\n", argv[0]);
    return 2;
  }
  /* A file left by an earlier run would make the "creates no file" checks fail. The result is
     ignored because the file is normally absent. */
  remove(missing_device);

  host_catch_messages();
  check_no_report(missing_device);
  check_empty_report();
  check_definition(argv[1], missing_device);
  check_second_report(argv[2]);
  check_checker(argv[1]);

  return host_exit_code();
}
