#include <cups/cups.h>

#include <cmath>
#include <new>
#include <string>

#include "platform/print_cups.h"
#include "texts/texts.h"

// The job as the module keeps it; the core holds only the pointer.
struct VireloPrintJob {
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int id = 0;
  bool started = false;
  bool finished = false;
  std::string error;

  ~VireloPrintJob() {
    if (started && !finished && http) {
      cupsFinishDestDocument(http, dest, info);
      cupsCancelDestJob(http, dest, id);
    }
    if (info) cupsFreeDestInfo(info);
    if (dest) cupsFreeDests(1, dest);
    if (http) httpClose(http);
  }
};

namespace virelo::platform::cups {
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
  return text && *text ? text : std::string(texts::kPrintSystemSilent);
}

// Short enough for the string's own buffer: setting it cannot fail for want of memory.
void Fail(VireloPrintJob& job) noexcept {
  try {
    job.error = Reason();
  } catch (...) {
    job.error = texts::kOutOfMemory;
  }
}

// Fills in the job; the first failure leaves its reason in error.
void Start(VireloPrintJob& s, const char* printer, const std::string& title, double widthPt, double lengthPt) {
  s.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMsec, nullptr);
  if (!s.http) {
    s.error = texts::kPrintServerUnreachable;
    return;
  }
  httpSetTimeout(s.http, kReplySeconds, GiveUp, nullptr);
  s.dest = cupsGetNamedDest(s.http, printer, nullptr);
  if (!s.dest) {
    Fail(s);
    return;
  }
  s.info = cupsCopyDestInfo(s.http, s.dest);

  // The paper follows the report's page; sizes go in hundredths of millimetres.
  int options = 0;
  cups_option_t* list = nullptr;
  const int w = static_cast<int>(std::lround(widthPt / 72.0 * 2540.0));
  const int l = static_cast<int>(std::lround(lengthPt / 72.0 * 2540.0));
  if (pwg_media_t* media = pwgMediaForSize(w, l)) options = cupsAddOption("media", media->pwg, options, &list);
  const ipp_status_t status = cupsCreateDestJob(s.http, s.dest, s.info, &s.id, title.c_str(), options, list);
  cupsFreeOptions(options, list);
  if (status > IPP_STATUS_OK_CONFLICTING || s.id <= 0) {
    Fail(s);
    return;
  }
  if (cupsStartDestDocument(s.http, s.dest, s.info, s.id, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) !=
      HTTP_STATUS_CONTINUE) {
    Fail(s);
    cupsCancelDestJob(s.http, s.dest, s.id);
    return;
  }
  s.started = true;
}

}  // namespace

VireloPrintJob* JobOpen(const char* printer, const char* title, double widthPt, double lengthPt) {
  try {
    auto* job = new VireloPrintJob;
    try {
      Start(*job, printer, JobName(title), widthPt, lengthPt);
    } catch (...) {
      job->error = texts::kOutOfMemory;
    }
    return job;
  } catch (...) {
    return nullptr;
  }
}

const char* JobError(VireloPrintJob* job) { return job->error.c_str(); }

int JobWrite(VireloPrintJob* job, const void* data, size_t length) {
  if (!job->error.empty() || !job->started) return 0;
  if (cupsWriteRequestData(job->http, static_cast<const char*>(data), length) != HTTP_STATUS_CONTINUE) {
    Fail(*job);
    return 0;
  }
  return 1;
}

int JobFinish(VireloPrintJob* job) {
  if (!job->started) return 0;
  job->finished = true;
  const ipp_status_t status = cupsFinishDestDocument(job->http, job->dest, job->info);
  if (!job->error.empty() || status > IPP_STATUS_OK_CONFLICTING) {
    if (job->error.empty()) Fail(*job);
    cupsCancelDestJob(job->http, job->dest, job->id);
    return 0;
  }
  return 1;
}

int JobId(VireloPrintJob* job) { return job->id; }

void JobClose(VireloPrintJob* job) { delete job; }

}  // namespace virelo::platform::cups
