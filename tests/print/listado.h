/*
 * The twelve records of listado.rep and the text they must print as; for
 * hosts on every system. Include after host_check.h.
 */
#ifndef VIRELO_TESTS_PRINT_LISTADO_H
#define VIRELO_TESTS_PRINT_LISTADO_H

enum { RECORDS = 12, RECORDS_PER_PAGE = 5, PAGES = 3 };

static const char kHeader[] = "CABECERA DEL LISTADO";

/* The printed text of record i (from 0), as pdftotext shows its line. */
static inline const char *record_line(int i) {
  static char line[64];
  snprintf(line, sizeof line, "R%02d Café número %d", i + 1, i + 1);
  return line;
}

/* Stores the twelve records of listado.rep's band FILA. */
static inline void store_records(void) {
  const int band = FindBand("FILA");
  const int code = FindItem(band, "CODIGO"), text = FindItem(band, "TEXTO");
  char value[64];
  int i;
  CHECK(band >= 0 && code >= 0 && text >= 0, "listado.rep has band FILA with CODIGO and TEXTO");
  for (i = 0; i < RECORDS; ++i) {
    snprintf(value, sizeof value, "R%02d", i + 1);
    AgrItem(band, code, value);
    snprintf(value, sizeof value, "Café número %d", i + 1);
    AgrItem(band, text, value);
  }
}

/* The report's text: its non-empty lines with runs of blanks made one, a
 * line "--- page ---" where a page ends. */
static inline void normalize(const char *raw, char *out, size_t size) {
  size_t n = 0;
  int blank = 0, line_has_text = 0;
  for (; *raw && n + 16 < size; ++raw) {
    const char c = *raw;
    if (c == '\f') {
      if (line_has_text) out[n++] = '\n';
      n += (size_t)snprintf(out + n, size - n, "--- page ---\n");
      line_has_text = blank = 0;
    } else if (c == '\n') {
      if (line_has_text) out[n++] = '\n';
      line_has_text = blank = 0;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      blank = line_has_text;
    } else {
      if (blank) out[n++] = ' ';
      out[n++] = c;
      line_has_text = 1;
      blank = 0;
    }
  }
  if (line_has_text) out[n++] = '\n';
  out[n] = '\0';
}

/* What listado.rep prints with the twelve records: each page its header and
 * the next five records. */
static inline const char *expected_report(void) {
  static char text[2048];
  size_t n = 0;
  int page, i;
  for (page = 0; page < PAGES; ++page) {
    n += (size_t)snprintf(text + n, sizeof text - n, "%s\n", kHeader);
    for (i = page * RECORDS_PER_PAGE; i < RECORDS && i < (page + 1) * RECORDS_PER_PAGE; ++i) {
      n += (size_t)snprintf(text + n, sizeof text - n, "%s\n", record_line(i));
    }
    n += (size_t)snprintf(text + n, sizeof text - n, "--- page ---\n");
  }
  return text;
}

#endif
