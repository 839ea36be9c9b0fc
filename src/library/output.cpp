// The engine's preview and print operations.
#include "library/boundary.h"
#include "platform/messages.h"
#include "runtime/RepDef.h"

namespace virelo::library {

// Pages are not drawn yet: say so rather than pretend a printout happened.
void Preview(runtime::TQRep&) { platform::ShowMessage("ERROR: Esta version aun no muestra la vista previa."); }
void Print(runtime::TQRep&) { platform::ShowMessage("ERROR: Esta version aun no imprime."); }

}  // namespace virelo::library
