/*
 * A message sink that calls back into the library, as a host that reloads or
 * retries on error does. Every export is called from the sink while each kind
 * of export shows a message; the outcome must be what the same run gives with
 * a sink that only listens, plus one refusal per message. Run under the
 * sanitizers this is where a freed or half-read report would be touched.
 *
 * usage: reentrant_sink TICKET.rep CARTA.rep
 */
#define _XOPEN_SOURCE 700

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_check.h"

/* Set from the command line in main before the first run. Each run starts from g_ticket; g_carta
   serves calls made from the sink and the final check. */
static const char *g_ticket, *g_carta;
/* A writable array, because mkdtemp replaces the X's in place. The other scratch paths are built
   from it, so mkdtemp has to come first. */
static char g_dir[] = "/tmp/virelo-reentry.XXXXXX";
static char g_clash[128], g_broken[128], g_drawer[128], g_inner_pdf[128], g_inner_png[128];

static void scratch(char *out, size_t size, const char *name) { snprintf(out, size, "%s/%s", g_dir, name); }

static void write_text(const char *path, const char *text) {
  FILE *f = fopen(path, "wb");
  if (!f || fputs(text, f) < 0) perror(path);
  if (f) fclose(f);
}

/* Only ENOENT counts as absent. A stat that fails for another reason reads as present, so the
   check that the sink wrote no file fails then instead of passing by mistake. */
static int exists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 || errno != ENOENT;
}

/* --- what the sink calls --------------------------------------------------------- */

/* The export the sink calls on every message; the result it got and the
 * result a refused call gives. */
typedef struct {
  const char *name;
  long (*call)(void);
  long refused; /* what the call returns from the sink */
  int notice;   /* a refusal notice follows the message */
} inner_call;

static long call_set_font(void) { SetFont("Times New Roman", 30, 255); return 0; }
static long call_set_page(void) { SetPage(50, 60); return 0; }
static long call_set_printer(void) { SetPrinter("*"); return 0; }
static long call_init_report(void) { InitReport(g_carta, "Otro"); return 0; }
static long call_find_band(void) { return FindBand("LINEA"); }
static long call_item_count(void) { return ItemCount(0); }
static long call_find_item(void) { return FindItem(1, "ARTICULO"); }
/* Both buffers hold Z beforehand. If the refused call changes either, -100 comes back, which
   matches no refused value in the table, so a touched buffer shows up as a wrong result. */
static long call_item_info(void) {
  char name[256] = "Z", format[256] = "Z";
  const long n = ItemInfo(1, 0, name, format);
  return strcmp(name, "Z") == 0 && strcmp(format, "Z") == 0 ? n : -100; /* buffers left alone */
}
static long call_agr_item(void) { AgrItem(1, 0, "desde el sumidero"); return 0; }
static long call_new_rep(void) { NewRep(); return 0; }
static long call_preview_rep(void) { PreviewRep(); return 0; }
static long call_print_rep(void) { PrintRep(); return 0; }
static long call_export_pdf(void) { return VireloExportPdf(g_inner_pdf); }
static long call_export_png(void) { return VireloExportPng(g_inner_png, 30); }
static long call_describe(void) {
  char buffer[16];
  return VireloDescribeReport(buffer, (int32_t)sizeof buffer);
}
static long call_check(void) {
  char buffer[16];
  return VireloCheckDefinition(g_carta, buffer, (int32_t)sizeof buffer);
}
static long call_print_report(void) {
  char printer[64];
  return VireloPrintReport(printer, (int32_t)sizeof printer);
}
static long call_wait_job(void) {
  char reason[64];
  return VireloWaitPrintJob("CAJA", 1, 0, reason, (int32_t)sizeof reason);
}
static long call_find_printer(void) { return VireloFindPrinter("*"); }
static long call_abrir_caja(void) { return AbrirCaja(g_drawer, "\x1bp", 2); }
/* Declared ahead because call_set_sink names the sink, while the sink reaches call_set_sink
   through g_inner. */
static void VIRELO_CALL reentrant_sink(const char *text, void *context);
static long call_set_sink(void) { VireloSetMessageSink(reentrant_sink, &host_sink_context); return 0; }

/* Each name is also pasted into the expected refusal text, so it must match the library's own
   spelling. The wrappers of void exports return 0 whether refused or not; for them a refusal shows
   only in the notice and in the comparison with the quiet run. */
static const inner_call kInner[] = {
    {"SetFont", call_set_font, 0, 1},
    {"SetPage", call_set_page, 0, 1},
    {"SetPrinter", call_set_printer, 0, 1},
    {"InitReport", call_init_report, 0, 1},
    {"FindBand", call_find_band, -1, 1},
    {"ItemCount", call_item_count, -1, 1},
    {"FindItem", call_find_item, -1, 1},
    {"ItemInfo", call_item_info, -1, 1},
    {"AgrItem", call_agr_item, 0, 1},
    {"NewRep", call_new_rep, 0, 1},
    {"PreviewRep", call_preview_rep, 0, 1},
    {"PrintRep", call_print_rep, 0, 1},
    {"VireloExportPdf", call_export_pdf, -1, 1},
    {"VireloExportPng", call_export_png, -1, 1},
    {"VireloDescribeReport", call_describe, -1, 1},
    {"VireloCheckDefinition", call_check, -1, 1},
    {"VireloPrintReport", call_print_report, -1, 1},
    {"VireloWaitPrintJob", call_wait_job, -1, 1},
    {"VireloFindPrinter", call_find_printer, -1, 1},
    /* These two never touch a report and work from the sink as anywhere. */
    {"AbrirCaja", call_abrir_caja, 1, 0},
    {"VireloSetMessageSink", call_set_sink, 0, 0},
};

static const inner_call *g_inner;
/* The calls, wrong and nested values are cleared before each loud run. The depth is not, as every
   entry takes back its own increment. */
static int g_inner_calls, g_inner_wrong, g_sink_depth, g_sink_nested;

/* Records the message first and makes the inner call second, which fixes the order the checks rely
   on: message, then notice. If the library delivered the notice by entering this sink again during
   the inner call, the depth would reach 2 and g_sink_nested would be set. */
static void VIRELO_CALL reentrant_sink(const char *text, void *context) {
  if (++g_sink_depth > 1) g_sink_nested = 1;
  host_sink(text, context);
  ++g_inner_calls;
  if (g_inner->call() != g_inner->refused) g_inner_wrong = 1;
  --g_sink_depth;
}

/* --- what shows a message --------------------------------------------------------- */

static void store_two(void) {
  /* Gives the report stored values before the scenario starts, so the PDF made in snapshot would
     differ if an inner call such as AgrItem got through. */
  AgrItem(1, 0, "Pan");
  AgrItem(1, 1, "1.50");
  AgrItem(1, 0, "Leche");
  AgrItem(1, 1, "0.95");
}

static void outer_reading_clash(void) { InitReport(g_clash, NULL); }
static void outer_reading_broken(void) { InitReport(g_broken, NULL); }
static void outer_storing(void) { AgrItem(1, 77, "x"); }
static void outer_export_pdf(void) { VireloExportPdf("/nonexistent/virelo/salida.pdf"); }
static void outer_export_png(void) { VireloExportPng("", 30); }
static void outer_printing(void) { PrintRep(); }
static void outer_previewing(void) { PreviewRep(); }

/* Each scenario has to show at least one message under the listening sink; with none, the
   reentrant sink would have nothing to react to. */
static const struct {
  const char *why;
  void (*run)(void);
} kOuter[] = {
    {"a field name clash, halfway through reading", outer_reading_clash},
    {"a number that does not convert ends the reading", outer_reading_broken},
    {"storing a value of no item", outer_storing},
    {"a PDF into a missing folder", outer_export_pdf},
    {"PNG without a file name", outer_export_png},
    {"printing without a printer", outer_printing},
    {"previewing without a printer", outer_previewing},
};

/* --- one run --------------------------------------------------------------------- */

typedef struct {
  char described[1 << 16];
  char pdf[1 << 15];
  /* Stays -1 when the export failed or its file could not be opened, which keeps that apart from
     the 0 of an empty file. */
  long pdf_size;
  int messages;
  char texts[HOST_MAX_MESSAGES][512];
} outcome;

/* The report as it stands, and the PDF its stored records make. */
static void snapshot(outcome *o) {
  char path[128];
  FILE *f;
  const char *json = host_describe();
  snprintf(o->described, sizeof o->described, "%s", json ? json : "(no report)");
  scratch(path, sizeof path, "estado.pdf");
  o->pdf_size = -1;
  if (VireloExportPdf(path) < 0) return;
  f = fopen(path, "rb");
  if (!f) return;
  o->pdf_size = (long)fread(o->pdf, 1, sizeof o->pdf, f);
  fclose(f);
  remove(path);
}

/* Every run starts alike: the ticket report, the same values and an empty message list. The sink
   under test is in place only around outer(), so neither the setup nor the snapshot can trigger an
   inner call. */
static void run(void (*outer)(void), VireloMessageSink sink, outcome *o) {
  int i;
  VireloSetMessageSink(host_sink, &host_sink_context);
  InitReport(g_ticket, NULL);
  store_two();
  host_forget_messages();
  VireloSetMessageSink(sink, &host_sink_context);
  outer();
  VireloSetMessageSink(host_sink, &host_sink_context);
  /* Taken before snapshot, whose own export could add messages to the list. The copy stops at the
     count or at the number of slots, whichever is smaller. */
  o->messages = host_message_count;
  for (i = 0; i < host_message_count && i < HOST_MAX_MESSAGES; ++i) memcpy(o->texts[i], host_messages[i], 512);
  snapshot(o);
}

/* Runs each scenario once with the listening sink as the baseline, then once for each row of
   kInner with the reentrant one, 7 times 21 loud runs in all, and compares each with the baseline
   of its scenario. */
static void check_every_export_from_the_sink(void) {
  static outcome quiet, loud;
  size_t i, j;

  for (i = 0; i < sizeof kOuter / sizeof kOuter[0]; ++i) {
    run(kOuter[i].run, host_sink, &quiet);
    host_scene = kOuter[i].why;
    CHECK(quiet.messages > 0, "the scenario shows a message");
    CHECK(quiet.pdf_size > 0, "the report prints afterwards");
    for (j = 0; j < sizeof kInner / sizeof kInner[0]; ++j) {
      char scene[160], notice[160];
      int k, expected;
      snprintf(scene, sizeof scene, "%s; the sink calls %s", kOuter[i].why, kInner[j].name);
      g_inner = &kInner[j];
      g_inner_calls = g_inner_wrong = g_sink_nested = 0;
      /* Clears what an earlier pair may have left, so a file found after the run came from this
         one. */
      remove(g_inner_pdf);
      run(kOuter[i].run, reentrant_sink, &loud);
      host_scene = scene;

      CHECK(g_inner_calls > 0, "the sink was called");
      CHECK(!g_inner_wrong, "the call from the sink gave what a refused call gives");
      CHECK(!g_sink_nested, "the sink is never entered twice");
      CHECK(!exists(g_inner_pdf), "no file written from the sink");
      CHECK_STR(loud.described, quiet.described, "the report is what it would be without the call");
      CHECK(loud.pdf_size == quiet.pdf_size && memcmp(loud.pdf, quiet.pdf, (size_t)quiet.pdf_size) == 0,
            "the stored records are untouched");
      /* Each message, then the notice of the call it caused. */
      expected = quiet.messages * (kInner[j].notice ? 2 : 1);
      CHECK_INT(loud.messages, expected, "messages");
      /* With another count the positions below would pair the wrong texts, or read slots this run
         did not fill. */
      if (loud.messages != expected) continue;
      snprintf(notice, sizeof notice, "ERROR: %s no se puede llamar mientras se muestra un mensaje.", kInner[j].name);
      for (k = 0; k < quiet.messages; ++k) {
        /* With notices, two messages fill four slots: the messages stand at 0 and 2, their notices
           at 1 and 3. Without notices k is the slot itself. */
        const int at = kInner[j].notice ? 2 * k : k;
        CHECK_STR(loud.texts[at], quiet.texts[k], "the message itself");
        if (kInner[j].notice) CHECK_STR(loud.texts[at + 1], notice, "the refusal right after it");
      }
    }
  }
}

/* After the sink is done the library works as ever. */
static void check_afterwards(void) {
  host_scene = "afterwards";
  VireloSetMessageSink(host_sink, &host_sink_context);
  host_forget_messages();
  /* If the library still took itself to be showing a message, both this and FindBand would be
     refused, and FindBand would give -1. */
  InitReport(g_carta, "Después");
  CHECK(FindBand("CUERPO") >= 0, "a report can be read");
  CHECK_MESSAGES(0, "nothing shown");
  AgrItem(0, 99, "x");
  CHECK_MESSAGES(1, "a message reaches the sink again");
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s TICKET.rep CARTA.rep\n", argv[0]);
    return 2;
  }
  g_ticket = argv[1];
  g_carta = argv[2];
  if (!mkdtemp(g_dir)) {
    perror("mkdtemp");
    return 2;
  }
  setvbuf(stdout, NULL, _IONBF, 0); /* what was checked shows even if the run dies */
  /* The PDFs of two runs compare byte for byte. */
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  scratch(g_clash, sizeof g_clash, "choque.rep");
  scratch(g_broken, sizeof g_broken, "roto.rep");
  scratch(g_drawer, sizeof g_drawer, "cajon");
  scratch(g_inner_pdf, sizeof g_inner_pdf, "interno.pdf");
  scratch(g_inner_png, sizeof g_inner_png, "interno-%d.png");
  /* AbrirCaja is handed this ordinary file, so its expected result of 1 does not depend on a
     device being attached. */
  write_text(g_drawer, "");
  /* The clash is shown while the band is half read; fields follow it. */
  write_text(g_clash,
             "TITULO 'Choque'\nMEDIDA MILIMETROS\nPAPEL 80 150\n"
             "BANDA LINEA DETALLE\n  ALTO 5\n"
             "  CAMPO ARTICULO MARGEN 0 0 ANCHO 40 ALTO 5\n"
             "  CAMPO ARTICULO MARGEN 40 0 ANCHO 10 ALTO 5\n"
             "  CAMPO IMPORTE MARGEN 50 0 ANCHO 20 ALTO 5\n"
             "BANDA PIE RESUMEN\n  ALTO 5\n  CAMPO TOTAL MARGEN 0 0 ANCHO 20 ALTO 5\n");
  /* The number that does not convert is the 9.5 after FUENTE ARIAL. It ends the last line, so the
     band and its first field come before it. */
  write_text(g_broken,
             "TITULO 'Roto'\nMEDIDA MILIMETROS\nPAPEL 80 150\n"
             "BANDA LINEA DETALLE\n  ALTO 5\n"
             "  CAMPO ARTICULO MARGEN 0 0 ANCHO 50 ALTO 5\n"
             "  CAMPO IMPORTE MARGEN 50 0 ANCHO 20 ALTO 5 FUENTE ARIAL 9.5\n");

  check_every_export_from_the_sink();
  check_afterwards();

  remove(g_clash);
  remove(g_broken);
  remove(g_drawer);
  remove(g_inner_pdf);
  /* rmdir takes only an empty folder, so the files go first. A PNG that a failing run wrote from
     the sink is not removed here and would keep the folder in place. */
  rmdir(g_dir);
  return host_exit_code();
}
