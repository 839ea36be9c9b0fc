// Inside the print-system module on CUPS.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <string>

#include "modules/module_abi.h"

namespace virelo::modules::cups {

// How long a request waits for the server, as the host set it.
double DeadlineSeconds();
void SetDeadline(double seconds);

// The time one request (or a job's step) may take. A server that accepts and
// never answers would otherwise hold the host for minutes; once expired, the
// connection it watches is given up.
struct Deadline {
  std::chrono::steady_clock::time_point end;
  double seconds = 0;
  bool expired = false;
  explicit Deadline(double s) { Restart(s); }
  void Restart(double s) {
    seconds = s;
    end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(s));
  }
  double Left() const;
};

// Cancels a job by its number: 1 when the server answered (the job is then
// gone, cancelled or ended), 0 when it did not.
bool CancelJob(http_t* http, int id);
// A job the server left unanswered when it was cancelled: the next
// connection that reaches the server cancels it before anything else, so a
// job cut off while the server was silent never prints when it wakes. The
// name tells it from another's job that a server numbering afresh gave its
// number.
struct LeftJob {
  int id;
  char name[256];
};
void KeepToCancel(const LeftJob& job) noexcept;

// A connection to the print server whose every wait ends by the deadline, or
// nullptr when the server cannot be reached (why says what the system said).
// The deadline must outlive the connection.
http_t* Connect(Deadline& deadline, std::string* why = nullptr);

// The reason for the last failure on a connection under the deadline.
std::string Reason(const Deadline& deadline);

// Closes its connection when it goes.
struct Connection {
  Deadline deadline;
  std::string why;
  http_t* http = nullptr;
  explicit Connection(double seconds) : Connection(Deadline(seconds)) {}
  // Another connection under a deadline already running.
  explicit Connection(const Deadline& running) : deadline(running), http(Connect(deadline, &why)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (http) httpClose(http);
  }
};

int ListPrinters(void* context, void (*add)(void* context, const char* name, const char* description, int isDefault),
                 char* reason, size_t size);
// Copies text into the caller's buffer, cut to size.
void CopyOut(const std::string& text, char* out, size_t size);

VireloPrintJob* JobOpen(const char* printer, const char* title, double widthPt, double lengthPt);
const char* JobError(VireloPrintJob* job);
int JobWrite(VireloPrintJob* job, const void* data, size_t length);
int JobFinish(VireloPrintJob* job);
int JobId(VireloPrintJob* job);
void JobClose(VireloPrintJob* job);
const char* JobNotice(VireloPrintJob* job);
int JobWait(const char* printer, int id, double seconds, char* reason, size_t size);

}  // namespace virelo::modules::cups
