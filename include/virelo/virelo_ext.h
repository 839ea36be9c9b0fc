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

/*
 * Routes message boxes to the sink; NULL restores the default (dialog, else standard error).
 *
 * The sink is called from inside the export that shows the message, often
 * with its report half-read or half-laid-out. While a message is being shown
 * (in the sink, or anything that runs during the default dialog) every export
 * that touches the report or the printer choice is refused: it does nothing,
 * returns -1 where it returns a number, and the notice "ERROR: <name> no se
 * puede llamar mientras se muestra un mensaje." reaches the sink right after
 * the call to it returns, never nested in it. Notices caused while a notice
 * is shown are dropped. AbrirCaja and VireloSetMessageSink work as anywhere.
 * A host that wants to reload on error does so after the export returns.
 */
VIRELO_API void VIRELO_CALL VireloSetMessageSink(VireloMessageSink sink, void *context);

/*
 * Lays the stored records out as PrintRep does (closing the record being
 * assembled, one generation pass) and writes a PDF file: one page per report
 * page, page size of the report's paper, title = the report's title. Needs no
 * printer and no display. Returns the number of pages; -1 on failure (with a
 * message) or when no report is active (without one). A file is replaced only
 * when complete; a symbolic link is followed and stays; a device or FIFO is
 * written in place; any other kind of node is refused.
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

#ifdef __cplusplus
}
#endif

#endif
