// The print-system module on CUPS: the printer list and the deadline here,
// the jobs in print_job_cups.cpp, and the table the core finds them by.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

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

// Jobs to cancel once the server answers again; few, so a fixed table.
constexpr int kMaxLeft = 64;
std::mutex g_leftLock;
LeftJob g_left[kMaxLeft];
int g_leftCount = 0;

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

bool CancelJob(http_t* http, int id) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
  ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(http, request, "/jobs/");
  if (!response) return false;
  // Refused as unknown or already ended is as good as cancelled; busy is not.
  const bool answered = ippGetStatusCode(response) < IPP_STATUS_ERROR_INTERNAL;
  ippDelete(response);
  return answered;
}

namespace {

// Whether the job is still ours to cancel: a server that lost its job
// history numbers jobs afresh, and another's job may have the number now.
bool StillOurs(http_t* http, const LeftJob& job) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", job.id);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const kWanted[] = {"job-state", "job-name"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kWanted);
  ipp_t* response = cupsDoRequest(http, request, "/");
  if (!response) return true;  // unanswered: the cancel that follows is too, and the job is kept
  ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  ipp_attribute_t* name = ippFindAttribute(response, "job-name", IPP_TAG_NAME);
  const char* named = name ? ippGetString(name, 0, nullptr) : nullptr;
  const bool ours = state && ippGetInteger(state, 0) < IPP_JSTATE_CANCELED && named &&
                    std::strcmp(named, job.name) == 0;
  ippDelete(response);
  return ours;
}

}  // namespace

void KeepToCancel(const LeftJob& job) noexcept {
  std::lock_guard<std::mutex> lock(g_leftLock);
  for (int i = 0; i < g_leftCount; ++i) {
    if (g_left[i].id == job.id) return;
  }
  if (g_leftCount == kMaxLeft) {
    // The oldest has waited longest for a server that may never come back.
    std::memmove(g_left, g_left + 1, sizeof g_left[0] * (kMaxLeft - 1));
    --g_leftCount;
  }
  g_left[g_leftCount++] = job;
}

namespace {

// Under the deadline of the request that follows: a server still silent
// fails that request as it would have anyway.
void CancelLeftJobs(http_t* http) {
  std::lock_guard<std::mutex> lock(g_leftLock);
  int kept = 0;
  for (int i = 0; i < g_leftCount; ++i) {
    const LeftJob& job = g_left[i];
    if (StillOurs(http, job) && !CancelJob(http, job.id)) g_left[kept++] = job;
  }
  g_leftCount = kept;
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
  CancelLeftJobs(http);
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
    const Deadline deadline(DeadlineSeconds());
    for (;;) {
      Connection c(deadline);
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
        // The print library says "service unavailable" when it had to
        // connect again and could not, as with a server stopped between
        // the connection and the request: asked again while time is left,
        // a server that stays silent fails by the deadline, as it should.
        if (!c.deadline.expired && status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE && c.deadline.Left() > kSliceSeconds) {
          usleep(static_cast<useconds_t>(kSliceSeconds * 1e6));
          continue;
        }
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
    }
  } catch (...) {
    CopyOut(std::string(texts::kOutOfMemory), reason, size);
    return 0;
  }
}

}  // namespace virelo::modules::cups

extern "C" __attribute__((visibility("default"))) const VireloPrintModule* virelo_print_module(void) {
  return &virelo::modules::cups::kModule;
}
