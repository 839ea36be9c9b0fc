/*
 * A host that calls Virelo.dll as a VB6 program does through Virelo.bas:
 * - each export is looked up by name with GetProcAddress when it is called,
 *   as the runtime resolves a Declare;
 * - the arguments are pushed as 32-bit words, right to left, by a stub of
 *   our own, and ESP is compared with its value before the pushes: a callee
 *   that removes more or less than it was given is VB's error 49, "Bad DLL
 *   calling convention";
 * - a ByVal String is an ANSI copy in a heap block made for the one call,
 *   copied back into the host's string after it (that is how a buffer the
 *   DLL writes is seen), then filled with a wipe byte and freed: a library
 *   that kept a pointer to a host text would print the wipe, or garbage;
 * - AbrirCaja's bytes go by reference to the first element of an array, as
 *   AbrirCaja(puerto, kick(0), 5) does;
 * - the message sink is a stdcall procedure that takes the text's address
 *   and the context as Longs, given by address as AddressOf gives it.
 * It runs a till's flow and says what it saw; the script beside it reads
 * the PDF and the drawer file it leaves. No C runtime: a VB6 program has
 * none of its own either.
 * usage: virelo_vb6_host DEFINITION PDF PNG_PATTERN DRAWER_FILE MISSING_FILE
 */
#include <stdint.h>

#define KERNEL32 __declspec(dllimport)
KERNEL32 void __stdcall ExitProcess(unsigned int code);
KERNEL32 int __stdcall FreeLibrary(void *module);
KERNEL32 char *__stdcall GetCommandLineA(void);
KERNEL32 void *__stdcall GetProcAddress(void *module, const char *name);
KERNEL32 void *__stdcall GetProcessHeap(void);
KERNEL32 void *__stdcall GetStdHandle(unsigned long which);
KERNEL32 void *__stdcall HeapAlloc(void *heap, unsigned long flags, unsigned long size);
KERNEL32 int __stdcall HeapFree(void *heap, unsigned long flags, void *block);
KERNEL32 void *__stdcall LoadLibraryA(const char *name);
KERNEL32 int __stdcall lstrlenA(const char *text);
KERNEL32 int __stdcall WriteFile(void *file, const void *data, unsigned long size, unsigned long *written,
                                 void *overlapped);

int _fltused; /* floating point without the C runtime */

/* The compiler may turn a copy or a clearing into these. */
void *memcpy(void *to, const void *from, unsigned int n) {
  unsigned int i;
  for (i = 0; i < n; ++i) ((volatile char *)to)[i] = ((const char *)from)[i];
  return to;
}
void *memset(void *to, int value, unsigned int n) {
  unsigned int i;
  for (i = 0; i < n; ++i) ((volatile char *)to)[i] = (char)value;
  return to;
}

#define HEAP_ZERO_MEMORY 0x8
#define WIPE 0x57 /* 'W': what a kept pointer to a host text would read */

static void *dll;
static int failures, calls;

/* ---- what the C runtime would give ---- */

static unsigned long length(const char *text) { return text ? (unsigned long)lstrlenA(text) : 0; }

static void fill(char *to, char value, unsigned long n) { memset(to, value, n); }

static int same(const char *a, const char *b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

static int contains(const char *text, const char *part) {
  unsigned long n = length(part), i, j;
  for (i = 0; text[i]; ++i) {
    for (j = 0; j < n && text[i + j] == part[j]; ++j) {
    }
    if (j == n) return 1;
  }
  return 0;
}

static void say(const char *text) {
  unsigned long written;
  WriteFile(GetStdHandle((unsigned long)-11), text, length(text), &written, 0);
}

static void say_number(long value) {
  char digits[16];
  int n = 15;
  unsigned long v = value < 0 ? 0 - (unsigned long)value : (unsigned long)value;
  digits[n] = 0;
  do digits[--n] = (char)('0' + v % 10);
  while ((v /= 10) != 0);
  if (value < 0) digits[--n] = '-';
  say(digits + n);
}

static void fail(const char *what, const char *why) {
  say("FAIL ");
  say(what);
  say(": ");
  say(why);
  say("\n");
  ++failures;
}

static void expect_number(const char *what, long got, long want) {
  if (got == want) return;
  say("FAIL ");
  say(what);
  say(": got ");
  say_number(got);
  say(", wanted ");
  say_number(want);
  say("\n");
  ++failures;
}

static void expect_text(const char *what, const char *got, const char *want) {
  if (same(got, want)) return;
  say("FAIL ");
  say(what);
  say(": got '");
  say(got);
  say("', wanted '");
  say(want);
  say("'\n");
  ++failures;
}

/* ---- the runtime's Declare call ---- */

/* Pushes count words from the last to the first, calls, and gives EAX; *moved
 * is how far ESP ended from where it was before the pushes (0 for a callee
 * that removed exactly its arguments). */
static uint32_t push_and_call(void *function, const uint32_t *words, uint32_t count, int32_t *moved) {
  uint32_t result;
  uint32_t n = count;
  const uint32_t *w = words;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "jecxz 2f\n"
      "1:\n\t"
      "pushl -4(%%edx,%%ecx,4)\n\t"
      "loop 1b\n"
      "2:\n\t"
      "call *%%edi\n\t"
      "movl %%esp, %%ecx\n\t"
      "subl %%esi, %%ecx\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result), "+c"(n), "+d"(w)
      : "D"(function)
      : "esi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
  *moved = (int32_t)n;
  return result;
}

/* A text the host keeps in a variable, VB's String: a copy it owns. */
static char *vb_string(const char *text) {
  unsigned long n = length(text);
  char *s = (char *)HeapAlloc(GetProcessHeap(), 0, n + 1);
  memcpy(s, text, n + 1);
  return s;
}

/* String$(n, 0) */
static char *nul_string(unsigned long n) { return (char *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n + 1); }

static void free_string(char *s, unsigned long n) {
  fill(s, (char)WIPE, n);
  HeapFree(GetProcessHeap(), 0, s);
}

/* One call being made: its words, and the ANSI copies of its strings. */
static struct call {
  uint32_t words[8];
  uint32_t count;
  struct {
    char *copy;        /* the block the DLL sees */
    char *host;        /* the host's string, written back after the call */
    unsigned long len; /* VB's Len of it */
    int temporary;     /* a literal's string, gone after the call */
  } strings[4];
  int string_count;
} c;

static void arg_long(int32_t value) { c.words[c.count++] = (uint32_t)value; }

static void arg_double(double value) {
  memcpy(&c.words[c.count], &value, 8);
  c.count += 2;
}

static void arg_ref(void *address) { c.words[c.count++] = (uint32_t)(uintptr_t)address; }

/* ByVal As String: vbNullString (NULL) goes as 0; any other string as a copy
 * of its len bytes and a terminator, in a block of its own. */
static void arg_string_of(char *host, unsigned long len, int temporary) {
  char *block = 0;
  if (host) {
    block = (char *)HeapAlloc(GetProcessHeap(), 0, len + 1);
    memcpy(block, host, len);
    block[len] = 0;
    c.strings[c.string_count].copy = block;
    c.strings[c.string_count].host = host;
    c.strings[c.string_count].len = len;
    c.strings[c.string_count].temporary = temporary;
    ++c.string_count;
  }
  c.words[c.count++] = (uint32_t)(uintptr_t)block;
}

static void arg_string(char *host, unsigned long len) { arg_string_of(host, len, 0); }

/* A literal, as VB makes a string of it for the call. */
static void arg_text(const char *text) { arg_string_of(vb_string(text), length(text), 1); }

static uint32_t invoke(const char *name) {
  void *function = GetProcAddress(dll, name);
  int32_t moved = 0;
  uint32_t result = 0;
  int i;
  ++calls;
  if (!function) {
    fail(name, "not found in Virelo.dll (VB's error 453)");
  } else {
    result = push_and_call(function, c.words, c.count, &moved);
    if (moved) {
      say("FAIL ");
      say(name);
      say(": error 49, Bad DLL calling convention: ESP moved by ");
      say_number(moved);
      say(" bytes\n");
      ++failures;
    }
  }
  for (i = 0; i < c.string_count; ++i) {
    memcpy(c.strings[i].host, c.strings[i].copy, c.strings[i].len);
    free_string(c.strings[i].copy, c.strings[i].len + 1);
    if (c.strings[i].temporary) free_string(c.strings[i].host, c.strings[i].len + 1);
  }
  c.count = 0;
  c.string_count = 0;
  return result;
}

/* ---- the sink ---- */

static char messages[8][200];
static int message_count;
static uint32_t context_seen;

/* Public Sub MensajeVirelo(ByVal texto As Long, ByVal contexto As Long) */
static void __stdcall MensajeVirelo(uint32_t texto, uint32_t contexto) {
  const char *text = (const char *)(uintptr_t)texto;
  unsigned long n = length(text);
  context_seen = contexto;
  if (message_count < 8) {
    if (n >= sizeof messages[0]) n = sizeof messages[0] - 1;
    memcpy(messages[message_count], text ? text : "", n);
    messages[message_count][n] = 0;
  }
  ++message_count;
}

static void expect_messages(const char *scene, int count, const char *const *texts) {
  int i;
  expect_number(scene, message_count, count);
  for (i = 0; i < message_count && i < count && i < 8; ++i) expect_text(scene, messages[i], texts[i]);
  message_count = 0;
}

/* ---- the command line ---- */

static char *next_argument(char **cursor) {
  char *p = *cursor, *start;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return 0;
  if (*p == '"') {
    start = ++p;
    while (*p && *p != '"') ++p;
  } else {
    start = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  if (*p) *p++ = 0;
  *cursor = p;
  return start;
}

/* The text a buffer the DLL wrote holds goes to its first Chr$(0): here the
 * C string's own end, so the buffers are read as they are. */

void __cdecl start(void) {
  char *cursor = GetCommandLineA(), *arg[6];
  char *definition, *pdf, *png, *drawer, *missing;
  char *name, *format, *printer, *reason, *json;
  int i;
  int32_t got, size;
  /* Dim kick(0 To 4) As Byte: ESC p 0 25 250, a NUL and a high byte among them. */
  unsigned char *kick = (unsigned char *)HeapAlloc(GetProcessHeap(), 0, 5);
  kick[0] = 0x1B, kick[1] = 0x70, kick[2] = 0x00, kick[3] = 0x19, kick[4] = 0xFA;

  for (i = 0; i < 6; ++i) arg[i] = next_argument(&cursor);
  if (!arg[5]) {
    say("usage: virelo_vb6_host DEFINITION PDF PNG_PATTERN DRAWER_FILE MISSING_FILE\n");
    ExitProcess(64);
  }
  definition = vb_string(arg[1]), pdf = vb_string(arg[2]), png = vb_string(arg[3]);
  drawer = vb_string(arg[4]), missing = vb_string(arg[5]);

  dll = LoadLibraryA("Virelo.dll");
  if (!dll) {
    say("FAIL Virelo.dll does not load (VB's error 48)\n");
    ExitProcess(1);
  }

  /* VireloSetMessageSink AddressOf MensajeVirelo, &H5642 */
  arg_long((int32_t)(uintptr_t)&MensajeVirelo);
  arg_long(0x5642);
  invoke("VireloSetMessageSink");
  arg_long(5);
  invoke("VireloSetPrintServerDeadline");

  /* The title the host gives wins over the definition's TITULO. */
  arg_string(definition, length(definition));
  arg_text("Caja 1 \xb7 Mostrador");
  invoke("InitReport");
  arg_double(80.0);
  arg_double(120.0);
  invoke("SetPage");
  arg_text("Courier New");
  arg_long(10);
  arg_long(0x000080);
  invoke("SetFont");

  arg_text("CABECERA");
  expect_number("FindBand CABECERA", (int32_t)invoke("FindBand"), 0);
  arg_text("LINEA");
  expect_number("FindBand LINEA", (int32_t)invoke("FindBand"), 1);
  arg_text("NADA");
  expect_number("FindBand NADA", (int32_t)invoke("FindBand"), -1);
  arg_long(1);
  expect_number("ItemCount", (int32_t)invoke("ItemCount"), 2);
  arg_long(1);
  arg_text("IMPORTE");
  expect_number("FindItem", (int32_t)invoke("FindItem"), 1);

  /* ItemInfoTexto: two String$(256, 0). */
  name = nul_string(256), format = nul_string(256);
  arg_long(1);
  arg_long(1);
  arg_string(name, 256);
  arg_string(format, 256);
  expect_number("ItemInfo", (int32_t)invoke("ItemInfo"), 0);
  expect_text("ItemInfo's name", name, "IMPORTE");
  expect_text("ItemInfo's format", format, "#,##0.00");
  fill(name, 0, 256);
  arg_long(1);
  arg_long(9);
  arg_string(name, 256);
  arg_string(format, 256);
  expect_number("ItemInfo of no item", (int32_t)invoke("ItemInfo"), -1);

  /* The values, each from a string the host wipes and frees at once. */
  arg_long(0);
  arg_long(0);
  arg_text("Cafeter\xed" "a Sol");
  invoke("AgrItem");
  arg_long(1);
  arg_long(0);
  arg_text("Borrado");
  invoke("AgrItem");
  invoke("NewRep");
  {
    /* Format$(importe, formato), as the host does: the library prints the text it is given. */
    static const char *const kLines[][2] = {{"Pan de a\xf1o", "1,234.50"}, {"Leche", "2.00"}, {"Caf\xe9 molido", "7.25"}};
    for (i = 0; i < 3; ++i) {
      char *article = vb_string(kLines[i][0]), *amount = vb_string(kLines[i][1]);
      arg_long(1);
      arg_long(0);
      arg_string(article, length(article));
      invoke("AgrItem");
      arg_long(1);
      arg_long(1);
      arg_string(amount, length(amount));
      invoke("AgrItem");
      /* The host's own strings go too, as a loop's locals do. */
      free_string(article, length(article));
      free_string(amount, length(amount));
    }
  }
  expect_messages("the values", 0, 0);
  arg_long(1);
  arg_long(7);
  arg_text("x");
  invoke("AgrItem");
  {
    static const char *const kShown[] = {"ERROR: Item no existe (1 , 7)"};
    expect_messages("a value for no item", 1, kShown);
    expect_number("the sink's context", (long)context_seen, 0x5642);
  }

  /* DescribirReporte and RevisarDefinicion: the length first, then the text. */
  arg_string(0, 0);
  arg_long(0);
  size = (int32_t)invoke("VireloDescribeReport");
  if (size <= 0) {
    fail("VireloDescribeReport", "no length");
  } else {
    json = nul_string((unsigned long)size + 1);
    arg_string(json, (unsigned long)size + 1);
    arg_long(size + 1);
    expect_number("VireloDescribeReport", (int32_t)invoke("VireloDescribeReport"), size);
    if (!contains(json, "\"IMPORTE\"") || !contains(json, "#,##0.00")) fail("VireloDescribeReport", "no item in it");
  }
  arg_string(definition, length(definition));
  arg_string(0, 0);
  arg_long(0);
  size = (int32_t)invoke("VireloCheckDefinition");
  if (size <= 0) {
    fail("VireloCheckDefinition", "no length");
  } else {
    json = nul_string((unsigned long)size + 1);
    arg_string(definition, length(definition));
    arg_string(json, (unsigned long)size + 1);
    arg_long(size + 1);
    expect_number("VireloCheckDefinition", (int32_t)invoke("VireloCheckDefinition"), size);
    if (!contains(json, "\"findings\": []")) fail("VireloCheckDefinition", "the definition does not check clean");
  }

  arg_string(pdf, length(pdf));
  expect_number("VireloExportPdf", (int32_t)invoke("VireloExportPdf"), 1);
  arg_string(png, length(png));
  arg_long(40);
  expect_number("VireloExportPng", (int32_t)invoke("VireloExportPng"), 1);
  expect_messages("the exports", 0, 0);

  /* No printer in this prefix: each way of printing says so. */
  arg_text("*");
  expect_number("VireloFindPrinter", (int32_t)invoke("VireloFindPrinter"), -1);
  arg_text("CAJA*");
  invoke("SetPrinter");
  invoke("PrintRep");
  invoke("PreviewRep");
  printer = nul_string(256);
  arg_string(printer, 256);
  arg_long(256);
  expect_number("VireloPrintReport", (int32_t)invoke("VireloPrintReport"), -1);
  expect_text("VireloPrintReport's printer", printer, "");
  {
    static const char *const kShown[] = {"ERROR: No hay impresora definida.", "ERROR: No hay impresora definida.",
                                         "ERROR: No hay impresora definida."};
    expect_messages("printing", 3, kShown);
  }
  reason = nul_string(256);
  arg_text("CAJA");
  arg_long(1);
  arg_long(0);
  arg_string(reason, 256);
  arg_long(256);
  expect_number("VireloWaitPrintJob", (int32_t)invoke("VireloWaitPrintJob"), -1);
  if (!reason[0]) fail("VireloWaitPrintJob", "no reason given");
  expect_messages("following a job", 0, 0);

  /* AbrirCaja(puerto, kick(0), 5) */
  arg_string(drawer, length(drawer));
  arg_ref(&kick[0]);
  arg_long(5);
  got = (int32_t)invoke("AbrirCaja");
  if (got == -1) fail("AbrirCaja", "the existing file did not open");
  arg_string(missing, length(missing));
  arg_ref(&kick[0]);
  arg_long(5);
  expect_number("AbrirCaja on a missing file", (int32_t)invoke("AbrirCaja"), -1);
  expect_messages("the drawer", 0, 0);

  arg_long(0);
  arg_long(0);
  invoke("VireloSetMessageSink");
  FreeLibrary(dll);
  if (failures) {
    say_number(failures);
    say(" failure(s)\n");
    ExitProcess(1);
  }
  say("ok: ");
  say_number(calls);
  say(" calls as VB6 makes them, ESP kept on each; a job that cannot be followed: ");
  say(reason);
  say("\n");
  ExitProcess(0);
}
