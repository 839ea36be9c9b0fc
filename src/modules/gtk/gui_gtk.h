// Inside the windowing module on GTK 3.
#pragma once

#include "modules/module_abi.h"

namespace virelo::modules::gtk {

// The preview window over the document until it is closed; the toolkit is up.
void RunPreview(const char* title, const VireloPreviewDocument& document);

}  // namespace virelo::modules::gtk
