#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "modules/cups/print_cups.h"
#include "texts/texts.h"

namespace virelo::modules::cups {
namespace {
// Past the deadline the host has waited enough: cancelling gets only this much more.
constexpr double kCancelSeconds = 2.0;
}  // namespace
}  // namespace virelo::modules::cups

// The job as the module keeps it; the core holds only the pointer. Its
// connection watches its deadline, restarted for each step of the job.
struct VireloPrintJob {
  virelo::modules::cups::Deadline deadline{virelo::modules::cups::DeadlineSeconds()};
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int id = 0;
  bool started = false;
  bool finished = false;
  bool handedOver = false;
  std::string name;
  std::string error;
  std::string notice;

  ~VireloPrintJob() {
    if (id > 0 && !handedOver) Cancel();
    if (info) cupsFreeDestInfo(info);
    if (dest) cupsFreeDests(1, dest);
    if (http) httpClose(http);
  }

  // A connection whose server fell silent may stand in the middle of a
  // request: the server is asked once more on a connection of its own.
  void Cancel() noexcept {
    using namespace virelo::modules::cups;
    const double brief = std::min(kCancelSeconds, DeadlineSeconds());
    if (http && !deadline.expired) {
      deadline.Restart(brief);
      if (started && !finished) cupsFinishDestDocument(http, dest, info);
      cupsCancelDestJob(http, dest, id);
      if (!deadline.expired) return;
    }
    Connection c(brief);
    if (c.http && CancelJob(c.http, id)) return;
    LeftJob left{id, {}};
    CopyOut(name, left.name, sizeof left.name);
    KeepToCancel(left);
  }
};

namespace virelo::modules::cups {
namespace {

// An IPP name holds at most 255 bytes, and the server replaces a longer job
// name with "Untitled": keep what fits, without splitting a UTF-8 character.
std::string JobName(const std::string& title) {
  constexpr std::size_t kMax = 255;
  if (title.size() <= kMax) return title;
  std::size_t n = kMax;
  while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
  return title.substr(0, n);
}

// Short enough for the string's own buffer: setting it cannot fail for want of memory.
void Fail(VireloPrintJob& job) noexcept {
  try {
    job.error = Reason(job.deadline);
  } catch (...) {
    job.error = texts::kOutOfMemory;
  }
}

// "80 x 160 mm" from hundredths of millimetres.
std::string SizeText(int w, int l) { return texts::SizeInMm(w / 100.0, l / 100.0); }

// A size by its own name and dimensions: the printer's key for it may name
// a variant ("..._borderless", a shade smaller) that a job's media does not take.
struct Media {
  std::string name;
  int width, length;
};
Media MediaOf(const cups_size_t& size) {
  if (const pwg_media_t* media = pwgMediaForSize(size.width, size.length)) {
    return {media->pwg, media->width, media->length};
  }
  return {size.media, size.width, size.length};
}

// The media option for the paper, in hundredths of millimetres. A printer
// that lists its media gets one it takes: the paper itself when it has it
// or takes it as a custom size, else the smallest it has that holds the
// page, else the one that falls least short, with the page scaled to fit.
// A job in a size the printer lacks would be cancelled there, unseen here.
int AddMedia(VireloPrintJob& s, const char* printer, int w, int l, int options, cups_option_t** list) {
  constexpr unsigned kFlags = CUPS_MEDIA_FLAGS_DEFAULT;
  const int count = s.info ? cupsGetDestMediaCount(s.http, s.dest, s.info, kFlags) : 0;
  if (count <= 0) {
    if (pwg_media_t* media = pwgMediaForSize(w, l)) options = cupsAddOption("media", media->pwg, options, list);
    return options;
  }
  cups_size_t size;
  if (cupsGetDestMediaBySize(s.http, s.dest, s.info, w, l, kFlags, &size)) {
    return cupsAddOption("media", MediaOf(size).name.c_str(), options, list);
  }
  // Sizes inside the printer's custom range (a roll's) are not in its list.
  char custom[128];
  if (pwgFormatSizeName(custom, sizeof custom, "custom", nullptr, w, l, nullptr) &&
      cupsCheckDestSupported(s.http, s.dest, s.info, "media", custom)) {
    return cupsAddOption("media", custom, options, list);
  }
  cups_size_t best{};
  bool found = false, bestHolds = false;
  double bestScore = 0;
  for (int i = 0; i < count; ++i) {
    if (!cupsGetDestMediaByIndex(s.http, s.dest, s.info, i, kFlags, &size)) continue;
    const bool holds = size.width >= w && size.length >= l;
    const double score = holds ? double(size.width) * size.length
                               : std::hypot(std::max(0, w - size.width), std::max(0, l - size.length));
    if (!found || (holds && !bestHolds) || (holds == bestHolds && score < bestScore)) {
      best = size, found = true, bestHolds = holds, bestScore = score;
    }
  }
  if (!found) return options;
  const Media media = MediaOf(best);
  options = cupsAddOption("media", media.name.c_str(), options, list);
  if (cupsCheckDestSupported(s.http, s.dest, s.info, "print-scaling", "fit")) {
    options = cupsAddOption("print-scaling", "fit", options, list);
  } else {
    options = cupsAddOption("fit-to-page", "true", options, list);
  }
  s.notice = texts::PaperReplaced(printer, SizeText(w, l),
                                  SizeText(media.width, media.length) + " (" + media.name + ")");
  return options;
}

// Fills in the job; the first failure leaves its reason in error.
void Start(VireloPrintJob& s, const char* printer, const std::string& title, double widthPt, double lengthPt) {
  s.deadline.Restart(DeadlineSeconds());
  s.http = Connect(s.deadline, &s.error);
  if (!s.http) return;
  // From the list, on this connection: asking for one printer by name falls
  // back, when the server is silent, to the library's own connection, which
  // waits a minute per request.
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(s.http, &dests);
  if (const cups_dest_t* dest = s.deadline.expired ? nullptr : cupsGetDest(printer, nullptr, count, dests)) {
    cupsCopyDest(const_cast<cups_dest_t*>(dest), 0, &s.dest);
  }
  cupsFreeDests(count, dests);
  if (!s.dest) {
    if (s.deadline.expired || count == 0) {
      Fail(s);
    } else {
      s.error = texts::kNotAPrinter;
    }
    return;
  }
  s.info = cupsCopyDestInfo(s.http, s.dest);

  // The paper follows the report's page; sizes go in hundredths of millimetres.
  cups_option_t* list = nullptr;
  const int w = static_cast<int>(std::lround(widthPt / 72.0 * 2540.0));
  const int l = static_cast<int>(std::lround(lengthPt / 72.0 * 2540.0));
  const int options = AddMedia(s, printer, w, l, 0, &list);
  s.name = title;
  const ipp_status_t status = cupsCreateDestJob(s.http, s.dest, s.info, &s.id, title.c_str(), options, list);
  cupsFreeOptions(options, list);
  if (status > IPP_STATUS_OK_CONFLICTING || s.id <= 0) {
    Fail(s);
    return;
  }
  if (cupsStartDestDocument(s.http, s.dest, s.info, s.id, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) !=
      HTTP_STATUS_CONTINUE) {
    Fail(s);  // the job is cancelled when it is closed
    return;
  }
  s.started = true;
}

// The values of a keyword or text attribute, joined by ", "; "none" is no reason.
std::string Joined(ipp_t* response, const char* name) {
  std::string text;
  ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
  for (int i = 0; attr && i < ippGetCount(attr); ++i) {
    const char* value = ippGetString(attr, i, nullptr);
    if (!value || !*value || std::strcmp(value, "none") == 0) continue;
    if (!text.empty()) text += ", ";
    text += value;
  }
  return text;
}

struct Response {
  ipp_t* ipp = nullptr;
  ~Response() { ippDelete(ipp); }
};

// The printer's own words for a job, then the print system's.
std::string Messages(ipp_t* job) {
  for (const char* name : {"job-printer-state-message", "job-state-message"}) {
    std::string text = Joined(job, name);
    if (!text.empty()) return text;
  }
  return {};
}

// Its messages, else the job's reasons.
std::string JobReason(ipp_t* job) {
  std::string text = Messages(job);
  return text.empty() ? Joined(job, "job-state-reasons") : text;
}

// Why a job does not move on: the printer's message and reasons.
std::string PrinterReason(http_t* http, const char* printer) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", printer);
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-state-message", "printer-state-reasons"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kWanted);
  Response r{cupsDoRequest(http, request, "/")};
  if (!r.ipp) return {};
  const std::string message = Joined(r.ipp, "printer-state-message");
  const std::string reasons = Joined(r.ipp, "printer-state-reasons");
  if (message.empty() || reasons.empty()) return message + reasons;
  return message + " (" + reasons + ")";
}

}  // namespace

int JobWait(const char* printer, int id, double seconds, char* reason, size_t size) {
  try {
    Connection c(DeadlineSeconds());
    if (!c.http) {
      CopyOut(c.why, reason, size);
      return 0;
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, seconds));
    static const char* const kWanted[] = {"job-state", "job-state-reasons", "job-state-message",
                                          "job-printer-state-message"};
    for (;;) {
      c.deadline.Restart(DeadlineSeconds());
      ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
      ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, kWanted);
      Response r{cupsDoRequest(c.http, request, "/")};
      ipp_attribute_t* state = r.ipp ? ippFindAttribute(r.ipp, "job-state", IPP_TAG_ENUM) : nullptr;
      if (!state) {
        CopyOut(Reason(c.deadline), reason, size);
        return 0;
      }
      const int value = ippGetInteger(state, 0);
      const bool ended = value >= IPP_JSTATE_CANCELED;
      if (ended || std::chrono::steady_clock::now() >= deadline) {
        // A finished job's reasons only say that it finished.
        std::string why = value == IPP_JSTATE_COMPLETED ? Messages(r.ipp) : JobReason(r.ipp);
        // A job that waits says little; the printer says why.
        if (!ended) {
          c.deadline.Restart(DeadlineSeconds());
          const std::string printerWhy = PrinterReason(c.http, printer);
          if (!printerWhy.empty()) why = why.empty() ? printerWhy : why + "; " + printerWhy;
        }
        CopyOut(why, reason, size);
        return value;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  } catch (...) {
    CopyOut(std::string(texts::kOutOfMemory), reason, size);
    return 0;
  }
}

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
  job->deadline.Restart(DeadlineSeconds());
  if (cupsWriteRequestData(job->http, static_cast<const char*>(data), length) != HTTP_STATUS_CONTINUE) {
    Fail(*job);
    return 0;
  }
  return 1;
}

int JobFinish(VireloPrintJob* job) {
  if (!job->started) return 0;
  // A connection given up mid-document cannot finish it.
  if (job->deadline.expired) {
    if (job->error.empty()) Fail(*job);
    return 0;
  }
  job->finished = true;
  job->deadline.Restart(DeadlineSeconds());
  const ipp_status_t status = cupsFinishDestDocument(job->http, job->dest, job->info);
  // The whole document sent and no answer: the status is a stale one, and a
  // job taken for printed would print again when the host tries once more.
  if (job->deadline.expired || !job->error.empty() || status > IPP_STATUS_OK_CONFLICTING) {
    if (job->error.empty()) Fail(*job);
    return 0;  // cancelled when closed
  }
  job->handedOver = true;
  return 1;
}

int JobId(VireloPrintJob* job) { return job->id; }

const char* JobNotice(VireloPrintJob* job) { return job->notice.c_str(); }

void JobClose(VireloPrintJob* job) { delete job; }

}  // namespace virelo::modules::cups
