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
 * holds one %d, replaced by the page number from 1 ("%%" is a percent sign);
 * %3d and %03d pad the number to 3 places with spaces or zeros, as printf does.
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

/*
 * Prints as PrintRep does and says where the job went: the printer's name
 * into printer (null-terminated, cut to size bytes; printer may be NULL).
 * Returns the print system's job id, 0 when the system gives none; -1 when
 * nothing was printed: with a message when printing failed, without one when
 * no report is active or a pass of it is running.
 */
VIRELO_API int32_t VIRELO_CALL VireloPrintReport(char *printer, int32_t size);

/* How a job stands when VireloWaitPrintJob returns. */
#define VIRELO_JOB_COMPLETED 0
#define VIRELO_JOB_PENDING 1 /* queued (a stopped printer keeps it so), held or printing when the time ran out */
#define VIRELO_JOB_STOPPED 2 /* stopped while printing, and so when the time ran out */
#define VIRELO_JOB_CANCELED 3
#define VIRELO_JOB_ABORTED 4

/*
 * Follows a job that VireloPrintReport handed to printer until it ends, for
 * at most seconds, and returns how it stands (VIRELO_JOB_*). The print
 * system's reason (the printer's message, else its state reasons) goes into
 * reason, null-terminated, cut to size bytes. -1 when the job cannot be
 * followed (an unknown job, an unreachable print server, a system whose
 * spooler is not followed); reason says why. Shows no message.
 */
VIRELO_API int32_t VIRELO_CALL VireloWaitPrintJob(const char *printer, int32_t job, int32_t seconds, char *reason,
                                                  int32_t size);

/*
 * The printer a SetPrinter pattern selects: its index in the printer list,
 * -1 when it matches none (SetPrinter then chooses the system's default).
 */
VIRELO_API int32_t VIRELO_CALL VireloFindPrinter(const char *pattern);

/*
 * How long, in seconds, any one request to the print server may wait for its
 * answer: reading the printer list, creating a job, each piece of the
 * document sent, handing the job over, each look at a followed job. 30 by
 * default; 0 or less restores it. When the time runs out the call fails with
 * "... el servidor de impresoras no responde tras N s", a job not handed over
 * is cancelled where the server still answers (given at most 2 s more; else
 * by the next request that reaches the server, so it never prints), and
 * the printer list, if that was what the server left unanswered, is read
 * again by the next InitReport, SetPrinter, print or VireloFindPrinter. Works
 * from the message sink as anywhere. The Windows spooler takes no deadline:
 * there the value is kept only.
 */
VIRELO_API void VIRELO_CALL VireloSetPrintServerDeadline(int32_t seconds);

/*
 * A preview that follows the host's files: shown as PreviewRep shows it, and
 * while its window is open reload(context, status, size) is called about
 * four times a second. It returns 0 when nothing changed (and then calls
 * nothing of the library); 1 when it read the report anew, with InitReport
 * (allowed inside reload) and AgrItem as before PreviewRep: the window shows
 * the new pages, on the page and at the zoom it was on; -1 when it could not
 * read them: the pages and the report on screen stay, whatever reload did.
 * For 1 and -1 it writes into status (size bytes, UTF-8, null-terminated)
 * what the window's bar shows. Returns when the window is closed.
 */
typedef int32_t(VIRELO_CALL *VireloPreviewReload)(void *context, char *status, int32_t size);
VIRELO_API void VIRELO_CALL VireloPreviewFollow(VireloPreviewReload reload, void *context);

#ifdef __cplusplus
}
#endif

#endif
