// The print-system module on CUPS: the printer list here, the jobs in
// print_job_cups.cpp, and the table the core finds them by.
#include "modules/cups/print_cups.h"

namespace virelo::modules::cups {
namespace {

constexpr int kConnectMsec = 3000;
constexpr double kListReplySeconds = 5.0;

int GiveUp(http_t*, void*) { return 0; }

constexpr VireloPrintModule kModule = {VIRELO_MODULE_VERSION, ListPrinters, JobOpen, JobError, JobWrite,
                                       JobFinish,             JobId,        JobClose, JobNotice, JobWait};

}  // namespace

http_t* Connect(double replySeconds) {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMsec, nullptr);
  if (http) httpSetTimeout(http, replySeconds, GiveUp, nullptr);
  return http;
}

void ListPrinters(void* context, void (*add)(void* context, const char* name, const char* description, int isDefault)) {
  Connection c(kListReplySeconds);
  if (!c.http) return;

  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(c.http, &dests);
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& d = dests[i];
    if (d.instance) continue;  // instances are option sets of a queue, not printers
    const char* description = cupsGetOption("printer-info", d.num_options, d.options);
    add(context, d.name, description ? description : "", d.is_default);
  }
  cupsFreeDests(count, dests);
}

}  // namespace virelo::modules::cups

extern "C" __attribute__((visibility("default"))) const VireloPrintModule* virelo_print_module(void) {
  return &virelo::modules::cups::kModule;
}
