/* A module that names the current version and fills in no function: both
 * entries, so one file stands in for either module. */
#include "modules/module_abi.h"

static const VireloGuiModule gui = {.version = VIRELO_MODULE_VERSION};
static const VireloPrintModule print = {.version = VIRELO_MODULE_VERSION};

__attribute__((visibility("default"))) const VireloGuiModule *virelo_gui_module(void) { return &gui; }
__attribute__((visibility("default"))) const VireloPrintModule *virelo_print_module(void) { return &print; }
