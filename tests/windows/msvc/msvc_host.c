/*
 * A host as Visual C++ builds them: the MSVC ABI, linked with /SAFESEH
 * (the linker's default for x86) against the shipped Virelo.lib, with no C
 * runtime at all. Every one of the thirteen is called through its decorated
 * import (__imp__InitReport@8), lands where the DLL exports it under its
 * name and its ordinal, and leaves the stack pointer where it was.
 */
#include <stdint.h>

#include <virelo/virelo.h>

#define KERNEL32 __declspec(dllimport)
KERNEL32 void __stdcall ExitProcess(unsigned int code);
KERNEL32 void *__stdcall GetProcAddress(void *module, const char *name);
KERNEL32 void *__stdcall GetStdHandle(unsigned long which);
KERNEL32 void *__stdcall LoadLibraryA(const char *name);
KERNEL32 int __stdcall WriteFile(void *file, const void *data, unsigned long size, unsigned long *written,
                                 void *overlapped);

int _fltused; /* floating point without the C runtime */

static int failures;

static unsigned long length(const char *text) {
  unsigned long n = 0;
  while (text[n]) ++n;
  return n;
}

static void say(const char *text) {
  unsigned long written;
  WriteFile(GetStdHandle((unsigned long)-11), text, length(text), &written, 0);
}

static void fail(const char *what, const char *why) {
  say("FAIL ");
  say(what);
  say(": ");
  say(why);
  say("\n");
  ++failures;
}

#define STACK_KEPT(what, call)                                  \
  do {                                                          \
    uintptr_t before_, after_;                                  \
    __asm__ volatile("movl %%esp, %0" : "=r"(before_));         \
    call;                                                       \
    __asm__ volatile("movl %%esp, %0" : "=r"(after_));          \
    if (before_ != after_) fail(what, "the stack pointer moved"); \
  } while (0)

#define EXPECT_INT(what, got, want)                     \
  do {                                                  \
    int32_t got_ = 0;                                   \
    STACK_KEPT(what, got_ = (got));                     \
    if (got_ != (want)) fail(what, "wrong result");     \
  } while (0)

struct exported {
  const char *name;
  void *imported; /* what the import library resolved */
};

/* Where a call through the import lands: taken as a constant, a dllimport
 * function's address is that of the library's stub, a jump through the
 * import's slot (__imp__InitReport@8), which the loader has filled. */
static void *lands(void *function) {
  const unsigned char *code = (const unsigned char *)function;
  if (code[0] == 0xFF && code[1] == 0x25) return **(void ***)(code + 2);
  return function;
}

void __cdecl start(void) {
  char name[256], format[256];
  const struct exported all[13] = {
      {"SetFont", (void *)&SetFont},       {"SetPage", (void *)&SetPage},     {"SetPrinter", (void *)&SetPrinter},
      {"InitReport", (void *)&InitReport}, {"FindBand", (void *)&FindBand},   {"ItemCount", (void *)&ItemCount},
      {"FindItem", (void *)&FindItem},     {"ItemInfo", (void *)&ItemInfo},   {"AgrItem", (void *)&AgrItem},
      {"NewRep", (void *)&NewRep},         {"PreviewRep", (void *)&PreviewRep}, {"PrintRep", (void *)&PrintRep},
      {"AbrirCaja", (void *)&AbrirCaja},
  };
  void *dll = LoadLibraryA("Virelo.dll");
  int i;
  if (!dll) {
    say("FAIL Virelo.dll does not load\n");
    ExitProcess(1);
  }
  for (i = 0; i < 13; ++i) {
    void *by_name = GetProcAddress(dll, all[i].name);
    void *by_ordinal = GetProcAddress(dll, (const char *)(uintptr_t)(i + 1));
    if (!by_name) fail(all[i].name, "not exported by name");
    if (by_ordinal != by_name) fail(all[i].name, "its ordinal names another function");
    if (lands(all[i].imported) != by_name) fail(all[i].name, "the import resolves elsewhere");
  }

  /* Each through its import, first with no report, then with an empty one. */
  for (i = 0; i < 2; ++i) {
    if (i == 1) STACK_KEPT("InitReport", InitReport(0, 0));
    STACK_KEPT("SetFont", SetFont(0, 0, 0));
    STACK_KEPT("SetPage", SetPage(0.0, 0.0));
    STACK_KEPT("SetPrinter", SetPrinter(0));
    EXPECT_INT("FindBand", FindBand(0), -1);
    EXPECT_INT("ItemCount", ItemCount(0), -1);
    EXPECT_INT("FindItem", FindItem(0, 0), -1);
    EXPECT_INT("ItemInfo", ItemInfo(0, 0, name, format), -1);
    STACK_KEPT("AgrItem", AgrItem(0, 0, 0));
    STACK_KEPT("NewRep", NewRep());
    STACK_KEPT("PreviewRep", PreviewRep());
    STACK_KEPT("PrintRep", PrintRep());
    EXPECT_INT("AbrirCaja", AbrirCaja(0, 0, 0), -1);
  }
  if (failures) ExitProcess(1);
  say("ok: the thirteen through Virelo.lib linked with /SAFESEH, by name and ordinal, the stack kept\n");
  ExitProcess(0);
}
