/*
 * Virelo host extensions beyond the thirteen classic functions.
 * The functions declared here keep their signatures and meaning once published.
 */
#ifndef VIRELO_VIRELO_EXT_H
#define VIRELO_VIRELO_EXT_H

#include "virelo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Receives every message-box text, one call per message, instead of a dialog. */
typedef void (VIRELO_CALL *VireloMessageSink)(const char *text, void *context);

/* Routes message boxes to the sink; NULL restores the default (dialog, else standard error). */
VIRELO_API void VIRELO_CALL VireloSetMessageSink(VireloMessageSink sink, void *context);

/*
 * Lays the stored records out as PrintRep does (closing the record being
 * assembled, one generation pass) and writes a PDF file: one page per report
 * page, page size of the report's paper, title = the report's title. Needs no
 * printer and no display. Returns the number of pages; -1 on failure (with a
 * message) or when no report is active (without one).
 */
VIRELO_API int32_t VIRELO_CALL VireloExportPdf(const char *path);

/*
 * The same pass, one PNG file per page at dpi dots per inch; pathPattern
 * holds one %d, replaced by the page number from 1 ("%%" is a percent sign).
 */
VIRELO_API int32_t VIRELO_CALL VireloExportPng(const char *pathPattern, int32_t dpi);

/*
 * Describes the active report as a JSON object (settings, printers and, once
 * defined, bands and items) into buffer, null-terminated, cut to size bytes.
 * Returns the full length of the text without its terminator, so a caller can
 * ask with size 0 first; -1 when no report is active.
 */
VIRELO_API int32_t VIRELO_CALL VireloDescribeReport(char *buffer, int32_t size);

/*
 * Checks a definition file without touching the active report: reads it into
 * a report of its own, as InitReport would, and describes what was skipped or
 * cannot print as meant. The JSON object holds "findings" (severity, line,
 * column, code, message, explanation) and "bands" (names, types, whether each
 * prints, and their items). No message box is shown. Buffer and return value
 * as for VireloDescribeReport; -1 when path is NULL.
 */
VIRELO_API int32_t VIRELO_CALL VireloCheckDefinition(const char *path, char *buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
