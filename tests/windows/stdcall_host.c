/*
 * A host as the classic Windows programs are: it loads Virelo.dll at run
 * time and calls the exports through pointers it declares itself, with the
 * standard calling convention. Each export is found under its name and its
 * ordinal at the same address, and every call leaves the stack pointer where
 * it was (the callee removes exactly its own arguments). Every export is
 * called with null arguments, first with no report, then with an empty one.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

/* GetProcAddress's pointers are cast to each export's own type, as hosts do. */
#pragma GCC diagnostic ignored "-Wcast-function-type"

static int failures;
#define FAIL(...) (printf("FAIL " __VA_ARGS__), printf("\n"), ++failures)

typedef void(__stdcall *SetFontFn)(const char *, int32_t, int32_t);
typedef void(__stdcall *SetPageFn)(double, double);
typedef void(__stdcall *TextFn)(const char *);
typedef void(__stdcall *InitReportFn)(const char *, const char *);
typedef int32_t(__stdcall *FindBandFn)(const char *);
typedef int32_t(__stdcall *ItemCountFn)(int32_t);
typedef int32_t(__stdcall *FindItemFn)(int32_t, const char *);
typedef int32_t(__stdcall *ItemInfoFn)(int32_t, int32_t, char *, char *);
typedef void(__stdcall *AgrItemFn)(int32_t, int32_t, const char *);
typedef void(__stdcall *VoidFn)(void);
typedef int32_t(__stdcall *AbrirCajaFn)(const char *, const void *, int32_t);
typedef void(__stdcall *SinkFn)(const char *, void *);
typedef void(__stdcall *SetSinkFn)(SinkFn, void *);

static const char *const kNames[13] = {"SetFont",  "SetPage",  "SetPrinter", "InitReport", "FindBand",
                                       "ItemCount", "FindItem", "ItemInfo",   "AgrItem",    "NewRep",
                                       "PreviewRep", "PrintRep", "AbrirCaja"};
static FARPROC fn[13];

static char shown[8][128];
static int messages;
static void __stdcall sink(const char *text, void *context) {
  (void)context;
  if (messages < 8) snprintf(shown[messages], sizeof shown[0], "%s", text ? text : "(null)");
  ++messages;
}

/* The messages shown since the last check, exactly. */
static void expect_messages(const char *scene, int count, const char *const *texts) {
  int i;
  if (messages != count) FAIL("%s: %d message(s), wanted %d", scene, messages, count);
  for (i = 0; i < messages && i < 8; ++i) {
    if (i >= count || strcmp(shown[i], texts[i]) != 0)
      FAIL("%s: message %d is '%s', wanted '%s'", scene, i + 1, shown[i], i < count ? texts[i] : "none");
  }
  messages = 0;
}

/* The stack pointer before and after one call, in the same frame. */
#define STACK_KEPT(what, call)                                                  \
  do {                                                                          \
    uintptr_t before_, after_;                                                  \
    __asm__ volatile("movl %%esp, %0" : "=r"(before_));                         \
    call;                                                                       \
    __asm__ volatile("movl %%esp, %0" : "=r"(after_));                          \
    if (before_ != after_) FAIL("%s moved the stack pointer by %ld bytes", what, \
                                (long)((intptr_t)after_ - (intptr_t)before_));  \
  } while (0)

#define EXPECT_INT(what, got, want)                                         \
  do {                                                                      \
    int32_t got_ = 0;                                                       \
    STACK_KEPT(what, got_ = (got));                                         \
    if (got_ != (want)) FAIL("%s gave %ld, wanted %ld", what, (long)got_, (long)(want)); \
  } while (0)

static void call_everything(const char *scene) {
  char name[256], format[256];
  char what[64];
#define WHAT(f) (snprintf(what, sizeof what, "%s: %s", scene, f), what)
  STACK_KEPT(WHAT("SetFont"), ((SetFontFn)fn[0])(NULL, 0, 0));
  STACK_KEPT(WHAT("SetPage"), ((SetPageFn)fn[1])(0.0, 0.0));
  STACK_KEPT(WHAT("SetPrinter"), ((TextFn)fn[2])(NULL));
  EXPECT_INT(WHAT("FindBand"), ((FindBandFn)fn[4])(NULL), -1);
  EXPECT_INT(WHAT("ItemCount"), ((ItemCountFn)fn[5])(0), -1);
  EXPECT_INT(WHAT("FindItem"), ((FindItemFn)fn[6])(0, NULL), -1);
  EXPECT_INT(WHAT("ItemInfo"), ((ItemInfoFn)fn[7])(0, 0, name, format), -1);
  STACK_KEPT(WHAT("AgrItem"), ((AgrItemFn)fn[8])(0, 0, NULL));
  STACK_KEPT(WHAT("NewRep"), ((VoidFn)fn[9])());
  STACK_KEPT(WHAT("PreviewRep"), ((VoidFn)fn[10])());
  STACK_KEPT(WHAT("PrintRep"), ((VoidFn)fn[11])());
  EXPECT_INT(WHAT("AbrirCaja"), ((AbrirCajaFn)fn[12])(NULL, NULL, 0), -1);
#undef WHAT
}

int main(void) {
  HMODULE dll = LoadLibraryA("Virelo.dll");
  int i;
  if (!dll) {
    printf("FAIL Virelo.dll does not load (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  for (i = 0; i < 13; ++i) {
    FARPROC by_name = GetProcAddress(dll, kNames[i]);
    FARPROC by_ordinal = GetProcAddress(dll, MAKEINTRESOURCEA(i + 1));
    if (!by_name) FAIL("%s is not exported by name", kNames[i]);
    if (by_name != by_ordinal) FAIL("%s: ordinal %d names another function", kNames[i], i + 1);
    fn[i] = by_name;
  }
  if (failures) return 1;

  /* The message sink, so that what the library shows can be read. */
  SetSinkFn set_sink = (SetSinkFn)GetProcAddress(dll, "VireloSetMessageSink");
  if (!set_sink) FAIL("VireloSetMessageSink is not exported");
  else STACK_KEPT("VireloSetMessageSink", set_sink(sink, NULL));

  call_everything("no report");
  expect_messages("no report", 0, NULL);

  STACK_KEPT("InitReport", ((InitReportFn)fn[3])(NULL, NULL));
  call_everything("empty report");
  {
    /* A value for an item the report lacks, then preview and print on a
     * system without printers. */
    static const char *const kShown[] = {"ERROR: Item no existe (0 , 0)", "ERROR: No hay impresora definida.",
                                         "ERROR: No hay impresora definida."};
    expect_messages("empty report", 3, kShown);
  }

  FreeLibrary(dll);
  if (failures) {
    printf("%d failure(s)\n", failures);
    return 1;
  }
  printf("13 exports by name and ordinal, stack kept on every call\n");
  return 0;
}
