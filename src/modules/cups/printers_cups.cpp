// The print-system module on CUPS: the printer list and the deadline here,
// the jobs in print_job_cups.cpp, and the table the core finds them by.
#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "modules/cups/print_cups.h"
#include "texts/texts.h"

namespace virelo::modules::cups {
namespace {

constexpr double kDefaultDeadlineSeconds = 30.0;
// How often a silent connection looks at its deadline.
constexpr double kSliceSeconds = 0.2;

std::atomic<double> g_deadline{kDefaultDeadlineSeconds};

int StillWaiting(http_t* http, void* data) {
  auto& deadline = *static_cast<Deadline*>(data);
  if (deadline.Left() > 0) return 1;
  deadline.expired = true;
  // Later requests on this connection fail at once rather than wait a slice each.
  httpShutdown(http);
  return 0;
}

constexpr VireloPrintModule kModule = {VIRELO_MODULE_VERSION, SetDeadline, ListPrinters, JobOpen, JobError,
                                       JobWrite,              JobFinish,   JobId,        JobClose, JobNotice,
                                       JobWait};

}  // namespace

double DeadlineSeconds() { return g_deadline.load(); }
void SetDeadline(double seconds) { g_deadline = seconds > 0 ? seconds : kDefaultDeadlineSeconds; }

double Deadline::Left() const {
  return std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
}

namespace {

// Why the server cannot be reached: httpConnect2 loses the system's error
// when it frees its connection, and its address functions say "Host is down"
// for any failure, so a bare connection attempt asks the system again.
std::string ConnectError(int msec) {
  const std::string port = std::to_string(ippPort());
  http_addrlist_t* list = httpAddrGetList(cupsServer(), AF_UNSPEC, port.c_str());
  if (!list) return cupsLastErrorString();
  int error = 0;
  for (http_addrlist_t* a = list; a; a = a->next) {
    const int fd = socket(a->addr.addr.sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error = errno;
      continue;
    }
    const timeval limit{msec / 1000, (msec % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const int reached = connect(fd, &a->addr.addr, static_cast<socklen_t>(httpAddrLength(&a->addr)));
    error = reached == 0 ? 0 : errno;
    close(fd);
    if (reached == 0) break;
  }
  httpAddrFreeList(list);
  return error ? std::strerror(error) : std::string(texts::kPrintSystemSilent);
}

}  // namespace

http_t* Connect(Deadline& deadline, std::string* why) {
  const int msec = static_cast<int>(std::max(1.0, deadline.Left() * 1000.0));
  errno = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, msec, nullptr);
  if (!http) {
    if (deadline.Left() <= 0) deadline.expired = true;
    if (why) {
      *why = deadline.expired ? texts::PrintServerTimedOut(deadline.seconds)
                              : texts::PrintServerUnreachable(ConnectError(std::min(msec, 1000)));
    }
    return nullptr;
  }
  httpSetTimeout(http, std::min(kSliceSeconds, deadline.seconds), StillWaiting, &deadline);
  return http;
}

std::string Reason(const Deadline& deadline) {
  if (deadline.expired) return texts::PrintServerTimedOut(deadline.seconds);
  const char* text = cupsLastErrorString();
  return text && *text ? text : std::string(texts::kPrintSystemSilent);
}

void CopyOut(const std::string& text, char* out, size_t size) {
  if (!out || size == 0) return;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

int ListPrinters(void* context, void (*add)(void* context, const char* name, const char* description, int isDefault),
                 char* reason, size_t size) {
  try {
    Connection c(DeadlineSeconds());
    if (!c.http) {
      CopyOut(c.why, reason, size);
      return 0;
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(c.http, &dests);
    // A server that answers with no printer says "not found"; any other
    // failure, or a broken connection, leaves the list unknown.
    const ipp_status_t status = cupsLastError();
    if (c.deadline.expired ||
        (count == 0 && (httpError(c.http) != 0 ||
                        (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND)))) {
      cupsFreeDests(count, dests);
      CopyOut(Reason(c.deadline), reason, size);
      return 0;
    }
    for (int i = 0; i < count; ++i) {
      const cups_dest_t& d = dests[i];
      if (d.instance) continue;  // instances are option sets of a queue, not printers
      const char* description = cupsGetOption("printer-info", d.num_options, d.options);
      add(context, d.name, description ? description : "", d.is_default);
    }
    cupsFreeDests(count, dests);
    return 1;
  } catch (...) {
    CopyOut(std::string(texts::kOutOfMemory), reason, size);
    return 0;
  }
}

}  // namespace virelo::modules::cups

extern "C" __attribute__((visibility("default"))) const VireloPrintModule* virelo_print_module(void) {
  return &virelo::modules::cups::kModule;
}
