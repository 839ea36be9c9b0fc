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

// Prints one pass on the printer the report's settings name (-1 or an index
// outside the list: the system's default printer), under the report's title
// as the job's name; returns when the job has been handed over. A pass
// already running makes it do nothing.
void Print(TQuickRep& report);

}  // namespace virelo::engine
