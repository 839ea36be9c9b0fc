// The printer list and print jobs through the print-system module, loaded on
// first use. Without it there are no printers.
#include <atomic>
#include <new>

#include "platform/errors.h"
#include "platform/modules.h"
#include "platform/print_job.h"
#include "platform/printers.h"
#include "texts/texts.h"

namespace virelo::platform {
namespace {

// Atomic, so one thread can set the deadline while another is opening a job or listing printers.
std::atomic<double> g_deadline{0};  // the module's default

// The module, told the host's deadline.
const VireloPrintModule* Module() {
  const VireloPrintModule* module = PrintModule();
  // Passed on at every fetch, so a changed deadline reaches the module with the next query, job or
  // wait.
  if (module) module->set_deadline(g_deadline.load());
  return module;
}

}  // namespace

// Zero, negative and NaN values all become 0, since none of them compares greater than 0.
void SetPrintServerDeadline(double seconds) { g_deadline = seconds > 0 ? seconds : 0; }

// No module gives an empty list without an error; a failed read gives an empty list with one.
PrinterList QueryPrinters() {
  PrinterList list;
  const VireloPrintModule* module = Module();
  if (!module) return list;
  struct Adding {
    PrinterList& list;
    bool outOfMemory = false;
  } adding{list};
  char reason[1024] = "";
  const int read = module->list_printers(
      &adding,
      [](void* context, const char* name, const char* description, int isDefault) {
        auto& a = *static_cast<Adding*>(context);
        // The module calls this back, so an exception must not unwind through its frames; the flag
        // carries it out, to be thrown once the call returns.
        try {
          // Taken before the push, so the size is the new entry's index: with two printers already
          // listed, a default third gets 2.
          if (isDefault) a.list.defaultIndex = static_cast<int>(a.list.printers.size());
          a.list.printers.push_back({name, description});
        } catch (...) {
          a.outOfMemory = true;
        }
      },
      reason, sizeof reason);
  if (adding.outOfMemory) throw std::bad_alloc();
  if (!read) {
    // Drops printers added before the failure, so an error never comes with a partial list.
    list = PrinterList();
    list.error = texts::PrinterListUnreadable(*reason ? reason : texts::kPrintSystemSilent);
  }
  return list;
}

struct PrintJob::State {
  const VireloPrintModule* module = nullptr;
  VireloPrintJob* job = nullptr;
  std::string printer;
  std::string error;
  // Runs even when the PrintJob constructor throws, because state_ is complete by then; a job
  // opened with an error is closed this way.
  ~State() {
    if (job) module->job_close(job);
  }
};

PrintJob::PrintJob(const std::string& printer, const std::string& title, double widthPt, double lengthPt)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.printer = printer;
  s.module = Module();
  if (!s.module) throw PlatformError(texts::CannotPrint(printer, texts::kPrintServerUnreachable));
  s.job = s.module->job_open(printer.c_str(), title.c_str(), widthPt, lengthPt);
  // JobOpen returns null only when memory runs out; its other failures come back as a job holding
  // an error text.
  if (!s.job) throw std::bad_alloc();
  // The reason lives in the job, so the message is built from it before unwinding closes the job.
  if (const char* reason = s.module->job_error(s.job); *reason) throw PlatformError(texts::CannotPrint(printer, reason));
}

// Defined here because unique_ptr needs the complete State to delete it.
PrintJob::~PrintJob() = default;

bool PrintJob::Write(const void* data, std::size_t length) {
  State& s = *state_;
  // The first failure sticks: later writes return at once and its reason stays in Error.
  if (!s.error.empty()) return false;
  if (s.module->job_write(s.job, data, length)) return true;
  s.error = s.module->job_error(s.job);
  return false;
}

void PrintJob::Finish() {
  State& s = *state_;
  // JobFinish also fails when an earlier write did, so a caller that ignored Write's result still
  // gets the exception here.
  if (!s.module->job_finish(s.job)) throw PlatformError(texts::CannotPrint(s.printer, s.module->job_error(s.job)));
}

int PrintJob::Id() const { return state_->module->job_id(state_->job); }
std::string PrintJob::Notice() const { return state_->module->job_notice(state_->job); }
const std::string& PrintJob::Error() const { return state_->error; }

JobOutcome WaitForJob(const std::string& printer, int id, double seconds) {
  JobOutcome outcome;
  const VireloPrintModule* module = Module();
  if (!module) {
    outcome.reason = texts::kPrintServerUnreachable;
    return outcome;
  }
  char reason[1024] = "";
  // IPP's job states, 3 to 9.
  static constexpr JobState kStates[] = {JobState::Pending,  JobState::Held,    JobState::Printing, JobState::Stopped,
                                         JobState::Canceled, JobState::Aborted, JobState::Completed};
  const int state = module->job_wait(printer.c_str(), id, seconds, reason, sizeof reason);
  // Any value outside the range leaves Unknown; 5, for example, picks kStates[2], Printing.
  if (state >= 3 && state <= 9) outcome.state = kStates[state - 3];
  outcome.reason = reason;
  return outcome;
}

}  // namespace virelo::platform
