/*
 * Virelo: printed reports from definition files.
 *
 * The host names a definition file (InitReport), looks bands and items up,
 * stores values band by band (AgrItem) and asks for a preview or a printout.
 * Band and item numbers are zero-based; -1 means "no active report" or
 * "no such band or item". Texts are null-terminated 8-bit strings.
 * Every function must be called from one thread at a time.
 */
#ifndef VIRELO_VIRELO_H
#define VIRELO_VIRELO_H

/* Visual C++ before 2010 has no <stdint.h>: its own sized type is the same. */
#if defined(_MSC_VER) && _MSC_VER < 1600
typedef __int32 int32_t;
#else
#  include <stdint.h>
#endif

#if defined(_WIN32) && !defined(_WIN64)
#  define VIRELO_CALL __stdcall
#else
#  define VIRELO_CALL
#endif

/* A module-definition file that exports the functions (at fixed ordinals)
 * wants no attribute on them: with one, each would be exported twice. */
#if defined(VIRELO_BUILDING) && defined(VIRELO_DEF_EXPORTS)
#  define VIRELO_API
#elif defined(_WIN32)
#  if defined(VIRELO_BUILDING)
#    define VIRELO_API __declspec(dllexport)
#  else
#    define VIRELO_API __declspec(dllimport)
#  endif
#else
#  define VIRELO_API __attribute__((visibility("default")))
#endif

/* <windows.h> makes SetPrinter a name for the spooler's SetPrinterA or
 * SetPrinterW: in a host that includes it first, SetPrinter is ours again
 * (the spooler's stay callable by their own names). Include this header
 * after <windows.h>. */
#if defined(_WIN32) && defined(SetPrinter)
#  undef SetPrinter
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Report font: face name (an empty name keeps the face), size in points, colour 0x00BBGGRR. */
VIRELO_API void VIRELO_CALL SetFont(const char *name, int32_t size, int32_t color);
/* Page width and length in the report's unit; only reports with custom paper take them. */
VIRELO_API void VIRELO_CALL SetPage(double width, double length);
/* Chooses the printer whose name matches the wildcard pattern (* ? [set]); no match = default printer. */
VIRELO_API void VIRELO_CALL SetPrinter(const char *pattern);
/* Replaces the active report by a new one read from the definition file (NULL: no bands). */
VIRELO_API void VIRELO_CALL InitReport(const char *definition, const char *title);
/* Band number of a band name, or -1. */
VIRELO_API int32_t VIRELO_CALL FindBand(const char *name);
/* Number of items of a band, or -1. */
VIRELO_API int32_t VIRELO_CALL ItemCount(int32_t band);
/* Item number of an item name within a band, or -1. */
VIRELO_API int32_t VIRELO_CALL FindItem(int32_t band, const char *name);
/* Writes the item's name and its format (if it has one) into two buffers of at least 256 bytes; 0 or -1. */
VIRELO_API int32_t VIRELO_CALL ItemInfo(int32_t band, int32_t item, char *name, char *format);
/* Gives an item a value: stored as a record for detail bands, set at once for the others. */
VIRELO_API void VIRELO_CALL AgrItem(int32_t band, int32_t item, const char *value);
/* Forgets every stored record; the definition and fixed values stay. */
VIRELO_API void VIRELO_CALL NewRep(void);
/* Shows the report in a preview window; returns when the window is closed. */
VIRELO_API void VIRELO_CALL PreviewRep(void);
/* Prints the report on the chosen printer; returns when the job was handed over. */
VIRELO_API void VIRELO_CALL PrintRep(void);
/* Writes count bytes to a device (a cash drawer): -1 when it cannot be opened, nonzero otherwise. */
VIRELO_API int32_t VIRELO_CALL AbrirCaja(const char *device, const void *data, int32_t count);

#ifdef __cplusplus
}
#endif

#endif
