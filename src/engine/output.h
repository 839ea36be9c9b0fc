// The engine's output operations: one generation pass laid out into pages
// and written to a file. Errors are thrown with their reason.
#pragma once

#include <string>

#include "engine/report.h"

namespace virelo::engine {

// Returns the number of pages written; -1 when a pass of the report is
// already running (the request is ignored).
int ExportPdf(TQuickRep& report, const std::string& path);
int ExportPng(TQuickRep& report, const std::string& pattern, int dpi);

}  // namespace virelo::engine
