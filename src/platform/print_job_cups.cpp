#include <cups/cups.h>

#include <cmath>
#include <cstdio>

#include "platform/errors.h"
#include "platform/print_job.h"

namespace virelo::platform {
namespace {

// Same bounds as the printer list: a silent server must not hang the host.
constexpr int kConnectMsec = 3000;
constexpr double kReplySeconds = 30.0;

int GiveUp(http_t*, void*) { return 0; }

// An IPP name holds at most 255 bytes, and the server replaces a longer job
// name with "Untitled": keep what fits, without splitting a UTF-8 character.
std::string JobName(const std::string& title) {
  constexpr std::size_t kMax = 255;
  if (title.size() <= kMax) return title;
  std::size_t n = kMax;
  while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
  return title.substr(0, n);
}

std::string Reason() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : "the print system gave no reason";
}

}  // namespace

struct PrintJob::State {
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int id = 0;
  bool started = false;
  bool finished = false;
  std::string printer;
  std::string error;

  ~State() {
    if (started && !finished && http) {
      cupsFinishDestDocument(http, dest, info);
      cupsCancelDestJob(http, dest, id);
    }
    if (info) cupsFreeDestInfo(info);
    if (dest) cupsFreeDests(1, dest);
    if (http) httpClose(http);
  }
};

PrintJob::PrintJob(const std::string& printer, const std::string& fullTitle, double widthPt, double lengthPt)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  const std::string title = JobName(fullTitle);
  s.printer = printer;
  const std::string failure = "ERROR: No se pudo imprimir en " + printer + ": ";
  s.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMsec, nullptr);
  if (!s.http) throw PlatformError(failure + "the print server cannot be reached");
  httpSetTimeout(s.http, kReplySeconds, GiveUp, nullptr);
  s.dest = cupsGetNamedDest(s.http, printer.c_str(), nullptr);
  if (!s.dest) throw PlatformError(failure + Reason());
  s.info = cupsCopyDestInfo(s.http, s.dest);

  // The paper follows the report's page; sizes go in hundredths of millimetres.
  int options = 0;
  cups_option_t* list = nullptr;
  const int w = static_cast<int>(std::lround(widthPt / 72.0 * 2540.0));
  const int l = static_cast<int>(std::lround(lengthPt / 72.0 * 2540.0));
  if (pwg_media_t* media = pwgMediaForSize(w, l)) options = cupsAddOption("media", media->pwg, options, &list);
  const ipp_status_t status = cupsCreateDestJob(s.http, s.dest, s.info, &s.id, title.c_str(), options, list);
  cupsFreeOptions(options, list);
  if (status > IPP_STATUS_OK_CONFLICTING || s.id <= 0) throw PlatformError(failure + Reason());
  if (cupsStartDestDocument(s.http, s.dest, s.info, s.id, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) !=
      HTTP_STATUS_CONTINUE) {
    const std::string reason = Reason();
    cupsCancelDestJob(s.http, s.dest, s.id);
    throw PlatformError(failure + reason);
  }
  s.started = true;
}

PrintJob::~PrintJob() = default;

bool PrintJob::Write(const void* data, std::size_t length) {
  State& s = *state_;
  if (!s.error.empty()) return false;
  if (cupsWriteRequestData(s.http, static_cast<const char*>(data), length) != HTTP_STATUS_CONTINUE) {
    s.error = Reason();
    return false;
  }
  return true;
}

void PrintJob::Finish() {
  State& s = *state_;
  s.finished = true;
  const ipp_status_t status = cupsFinishDestDocument(s.http, s.dest, s.info);
  if (!s.error.empty() || status > IPP_STATUS_OK_CONFLICTING) {
    const std::string reason = s.error.empty() ? Reason() : s.error;
    cupsCancelDestJob(s.http, s.dest, s.id);
    throw PlatformError("ERROR: No se pudo imprimir en " + s.printer + ": " + reason);
  }
}

int PrintJob::Id() const { return state_->id; }
const std::string& PrintJob::Error() const { return state_->error; }

}  // namespace virelo::platform
