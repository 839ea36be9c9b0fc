#include "print_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host.h"

namespace virelo::cli {
namespace {

// Why the print would go to the system's default printer in place of the
// one chosen, and that printer's name; an empty reason when it goes where chosen.
struct Fallback {
  std::string reason, printer;
};

Fallback FallbackOf(const std::string& pattern) {
  const int32_t size = VireloDescribeReport(nullptr, 0);
  if (size < 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  VireloDescribeReport(text.data(), size + 1);
  text.resize(static_cast<std::size_t>(size));
  const auto d = nlohmann::json::parse(text, nullptr, false);
  if (d.is_discarded() || d["printers"].empty()) return {};  // the library says there is none
  Fallback fallback;
  if (!pattern.empty()) {
    if (VireloFindPrinter(pattern.c_str()) >= 0) return {};
    fallback.reason = "no printer matches '" + pattern + "'";
  } else if (d["printerIndex"].get<int>() == -1) {
    // The definition's IMPRESORA clause found nothing (no clause follows the shared choice).
    fallback.reason = "the definition's printer matches no printer";
  } else {
    return {};
  }
  const int def = d["defaultPrinter"].get<int>();
  if (def >= 0 && def < static_cast<int>(d["printers"].size())) {
    fallback.printer = d["printers"][def]["name"].get<std::string>();
  }
  return fallback;
}

// The texts complete the sentence "job 7 on <printer> ...". Any state without a case reads as
// pending.
const char* StateText(int32_t state) {
  switch (state) {
    case VIRELO_JOB_COMPLETED: return "completed";
    case VIRELO_JOB_CANCELED: return "was cancelled";
    case VIRELO_JOB_ABORTED: return "was aborted";
    case VIRELO_JOB_STOPPED: return "stopped while printing";
    default: return "is still pending";
  }
}

}  // namespace

namespace {

// One job: handed over, and followed when asked. 0, 1 or 3 as for the whole print.
int PrintOnce(const PrintRequest& request) {
  char printer[512];
  const int32_t job = VireloPrintReport(printer, sizeof printer);
  const int done = ErrorMessageCount() > 0 ? 1 : 0;
  if (job < 0) return 3;
  if (request.waitSeconds < 0 || job == 0) {
    if (job > 0) std::fprintf(stderr, "virelo: job %d handed to %s\n", job, printer);
    else std::fprintf(stderr, "virelo: handed to %s\n", printer);
    return done;
  }
  char reason[1024];
  const int32_t state = VireloWaitPrintJob(printer, job, request.waitSeconds, reason, sizeof reason);
  if (state < 0) {
    std::fprintf(stderr, "virelo: job %d handed to %s, not followed: %s\n", job, printer, reason);
    return done;
  }
  std::string line = "virelo: job " + std::to_string(job) + " on " + std::string(printer) + " " + StateText(state);
  if (state == VIRELO_JOB_PENDING || state == VIRELO_JOB_STOPPED) {
    line += " after " + std::to_string(request.waitSeconds) + " s";
  }
  if (*reason) line += std::string(": ") + reason;
  std::fprintf(stderr, "%s\n", line.c_str());
  return state == VIRELO_JOB_COMPLETED ? done : 3;
}

}  // namespace

int PrintLoadedReport(const PrintRequest& request) {
  const Fallback fallback = FallbackOf(request.pattern);
  if (!fallback.reason.empty()) {
    if (request.strict) {
      std::fprintf(stderr, "virelo: %s; nothing printed (--strict)\n", fallback.reason.c_str());
      return 3;
    }
    if (!fallback.printer.empty()) {
      std::fprintf(stderr, "virelo: warning: %s; printing on %s, the default printer\n", fallback.reason.c_str(),
                   fallback.printer.c_str());
    }
  }
  // A copy that fails stops the rest: the shop sees what was printed.
  int status = 0;
  for (int copy = 0; copy < request.copies; ++copy) {
    status = std::max(status, PrintOnce(request));
    if (status == 3) {
      if (copy + 1 < request.copies) {
        std::fprintf(stderr, "virelo: stopped after %d of %d copies\n", copy, request.copies);
      }
      break;
    }
  }
  return status;
}

}  // namespace virelo::cli
