// Inside the print-system module on CUPS.
#pragma once

#include "platform/module_abi.h"

namespace virelo::platform::cups {

// Lists printers through a callback and drives a job by pointer: JobOpen, JobWrite as often as
// needed, JobFinish, then JobClose, even after a failure.
void ListPrinters(void* context, void (*add)(void* context, const char* name, const char* description, int isDefault));

// Null means out of memory; other failures return a job with JobError set.
VireloPrintJob* JobOpen(const char* printer, const char* title, double widthPt, double lengthPt);
const char* JobError(VireloPrintJob* job);
int JobWrite(VireloPrintJob* job, const void* data, size_t length);
int JobFinish(VireloPrintJob* job);
int JobId(VireloPrintJob* job);
void JobClose(VireloPrintJob* job);
const char* JobNotice(VireloPrintJob* job);
int JobWait(const char* printer, int id, double seconds, char* reason, size_t size);

}  // namespace virelo::platform::cups
