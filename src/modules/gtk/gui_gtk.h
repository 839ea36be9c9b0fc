// Inside the windowing module on GTK 3.
#pragma once

#include <gtk/gtk.h>

#include "modules/module_abi.h"

namespace virelo::modules::gtk {

// The preview window over the document until it is closed or the display
// is lost; the toolkit is up.
void RunPreview(const char* title, const VireloPreviewDocument& document);

// Whether the connection to the display broke; once it has, the toolkit is
// never used again in this process.
bool DisplayLost();

// One pass of the thread's main loop, as g_main_context_iteration: whether
// anything was dispatched. Once the display is found lost, while the
// sources are prepared and checked, nothing more is: the toolkit's sources
// would go on using the dead connection, and some of its code reads replies
// that never came.
bool Iterate(bool mayBlock);

// Destroys the widget; once the display is lost it is left as it is
// instead: taking a window down waits for the server's answers (the time of
// a selection's release), for ever on a dead connection.
void Destroy(GtkWidget* widget);

// Shows the dialog modal and dispatches events until it answers, is
// destroyed or the display is lost (GTK_RESPONSE_NONE).
int RunDialog(GtkWidget* dialog);

}  // namespace virelo::modules::gtk
