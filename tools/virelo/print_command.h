// virelo print: hands the loaded report to a printer and says what became of it.
#pragma once

#include <string>

#include "virelo/virelo_ext.h"

namespace virelo::cli {

struct PrintRequest {
  std::string pattern;  // --printer, empty when not given
  int waitSeconds = -1;  // --wait: follow the job this long; -1: do not
  int copies = 1;        // --copies: one job each, one after another
  bool strict = false;   // --strict: no print on the default printer in place of the chosen one
};

// Prints the active report. Returns the exit status: 0 done, 1 done with an
// ERROR message, 3 refused, failed, cancelled or not done within the wait,
// or (strict) not printed because the chosen printer does not exist.
int PrintLoadedReport(const PrintRequest& request);

}  // namespace virelo::cli
