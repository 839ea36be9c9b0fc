/*
 * What the core and its optional modules (the windowing side, the print
 * system) exchange. Plain C: only our own structs, texts and opaque
 * pointers cross, so a module never sees a report and nothing of either
 * side's C++ runtime crosses. No function of either side lets an exception
 * out. Texts are UTF-8 unless said otherwise.
 */
#ifndef VIRELO_MODULES_MODULE_ABI_H
#define VIRELO_MODULES_MODULE_ABI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a struct below changes; a module of another version is not used. */
#define VIRELO_MODULE_VERSION 4

/*----- the windowing side: message dialog and preview window */

/* What the preview window shows, given by the core; pages count from 0. */
typedef struct VireloPreviewDocument {
  void *self;
  int (*page_count)(void *self);
  void (*page_size)(void *self, int page, double *width_pt, double *height_pt);
  /* Draws the page onto a cairo_t, its top-left corner at (x, y), scale device units per point. */
  void (*paint)(void *self, int page, void *cairo, double x, double y, double scale);
  /* The printer a print goes to unless the user picks another; "" when there is none. */
  const char *(*printer)(void *self);
  /* Prints on the named printer: the job's number, 0 when the system gives
   * none, -1 when nothing was handed over (the core has said why). */
  int (*print)(void *self, const char *printer);
  void (*save_as)(void *self, const char *path);
  /* Asked a few times a second while the window is open: 0 nothing new; 1
   * new pages (count and sizes asked again); -1 the pages stay, with a
   * reason why they were not renewed. *status is then what the window's bar
   * shows, until the next answer other than 0. */
  int (*refresh)(void *self, const char **status);
} VireloPreviewDocument;

typedef struct VireloGuiModule {
  int version;
  /* Brings the toolkit up on first call; 0 when no display can be opened. */
  int (*available)(void);
  /* A modal message dialog; 0 (nothing shown) without a display, or when
   * the display was lost before it was answered. */
  int (*message_dialog)(const char *text);
  /* A maximised window with the document until the user closes it, the
   * thread's events dispatched meanwhile: 1 closed, 0 at once without a
   * display, -1 when the display was lost meanwhile (the process goes on;
   * available says 0 from then on). */
  int (*preview)(const char *title, const VireloPreviewDocument *document);
} VireloGuiModule;

#define VIRELO_GUI_MODULE_ENTRY "virelo_gui_module"
typedef const VireloGuiModule *(*VireloGuiModuleEntry)(void);

/*----- the print system: printer list and print jobs */

typedef struct VireloPrintJob VireloPrintJob;

typedef struct VireloPrintModule {
  int version;
  /* How long any one request waits for the print server, in seconds; the
   * module starts with 30. */
  void (*set_deadline)(double seconds);
  /* Calls add once per printer, in the print system's order. 0 when the list
   * could not be read (the server unreachable or silent past the deadline),
   * the reason then in reason; a server that lists no printer gives 1. */
  int (*list_printers)(void *context,
                       void (*add)(void *context, const char *name, const char *description, int is_default),
                       char *reason, size_t size);
  /* A job on the printer under the title, paper in points; NULL only when
   * memory runs out. A refused job comes back with its reason in job_error. */
  VireloPrintJob *(*job_open)(const char *printer, const char *title, double width_pt, double length_pt);
  /* The reason the job failed; empty while all is well. */
  const char *(*job_error)(VireloPrintJob *job);
  /* 0 when the print system takes no more data. */
  int (*job_write)(VireloPrintJob *job, const void *data, size_t length);
  /* Hands the job over; 0 when the print system refuses it. */
  int (*job_finish)(VireloPrintJob *job);
  int (*job_id)(VireloPrintJob *job);
  /* Frees the job, cancelling it when it was not handed over (on a fresh
   * connection, briefly, when the server went silent on this one; a cancel
   * left unanswered is sent again by the module's next request). */
  void (*job_close)(VireloPrintJob *job);
  /* What was changed to suit the printer (its nearest paper, scaled);
   * empty when the job went as asked. */
  const char *(*job_notice)(VireloPrintJob *job);
  /* Follows a handed-over job until it ends or seconds pass; returns its
   * last state as IPP numbers them (3 pending .. 9 completed; 0 when it
   * cannot be asked) and the print system's reason into reason. */
  int (*job_wait)(const char *printer, int id, double seconds, char *reason, size_t size);
} VireloPrintModule;

#define VIRELO_PRINT_MODULE_ENTRY "virelo_print_module"
typedef const VireloPrintModule *(*VireloPrintModuleEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
