#include <cups/cups.h>

#include "platform/printers.h"

namespace virelo::platform {
namespace {

// A print server that accepts and never answers would otherwise block for minutes.
constexpr int kConnectMsec = 3000;
constexpr double kReplySeconds = 5.0;

int GiveUp(http_t*, void*) { return 0; }

struct Connection {
  http_t* http = nullptr;
  ~Connection() {
    if (http) httpClose(http);
  }
};

}  // namespace

PrinterList QueryPrinters() {
  PrinterList list;
  Connection c;
  c.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                        kConnectMsec, nullptr);
  if (!c.http) return list;
  httpSetTimeout(c.http, kReplySeconds, GiveUp, nullptr);

  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(c.http, &dests);
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& d = dests[i];
    if (d.instance) continue;  // instances are option sets of a queue, not printers
    PrinterInfo info;
    info.name = d.name;
    if (const char* desc = cupsGetOption("printer-info", d.num_options, d.options)) {
      info.description = desc;
    }
    if (d.is_default) {
      list.defaultIndex = static_cast<int>(list.printers.size());
    }
    list.printers.push_back(std::move(info));
  }
  cupsFreeDests(count, dests);
  return list;
}

}  // namespace virelo::platform
