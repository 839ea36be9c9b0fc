// A print job on one of the system's printers, fed as a stream of PDF bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace virelo::platform {

class PrintJob {
 public:
  // Creates the job on the named printer under the title; the paper is given
  // in points. Throws PlatformError with the print system's reason when the
  // printer cannot be reached or refuses the job.
  PrintJob(const std::string& printer, const std::string& title, double paperWidthPt, double paperLengthPt);
  ~PrintJob();  // cancels a job that was not finished
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // False (and the reason in Error) when the print system stops taking data.
  bool Write(const void* data, std::size_t length);
  // Hands the job over; throws PlatformError when the print system refuses it.
  void Finish();
  int Id() const;
  const std::string& Error() const;
  // What the print system changed to suit the printer (its nearest paper,
  // scaled); empty when the job goes as asked.
  std::string Notice() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A handed-over job's fate, in the print system's words.
enum class JobState { Unknown, Pending, Held, Printing, Stopped, Canceled, Aborted, Completed };
struct JobOutcome {
  JobState state = JobState::Unknown;
  std::string reason;  // the printer's message or reasons; may be empty
};

// Follows the job on the printer until it ends or seconds pass; Unknown (with
// the reason) when the print system cannot tell. Never throws for the print
// system's failures.
JobOutcome WaitForJob(const std::string& printer, int id, double seconds);

}  // namespace virelo::platform
