// The optional modules beside the library (the windowing side, the print
// system), loaded on first use so that a host that needs neither never maps
// their libraries. A module that is missing or does not load counts as "no
// display" or "no printers".
#pragma once

#include "modules/module_abi.h"

namespace virelo::platform {

// The module's interface, or nullptr when it cannot be had; asked once per
// process, the answer kept.
const VireloGuiModule* GuiModule();
const VireloPrintModule* PrintModule();

}  // namespace virelo::platform
