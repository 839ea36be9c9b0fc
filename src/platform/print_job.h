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

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace virelo::platform
