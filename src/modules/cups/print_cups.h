// Inside the print-system module on CUPS.
#pragma once

#include <cups/cups.h>

#include "modules/module_abi.h"

namespace virelo::modules::cups {

// A connection to the print server, or nullptr when it cannot be reached. A
// server that accepts and never answers would otherwise block for minutes: the
// connection is given 3 s and each reply replySeconds.
http_t* Connect(double replySeconds);

// Closes its connection when it goes.
struct Connection {
  http_t* http = nullptr;
  explicit Connection(double replySeconds) : http(Connect(replySeconds)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (http) httpClose(http);
  }
};

void ListPrinters(void* context, void (*add)(void* context, const char* name, const char* description, int isDefault));

VireloPrintJob* JobOpen(const char* printer, const char* title, double widthPt, double lengthPt);
const char* JobError(VireloPrintJob* job);
int JobWrite(VireloPrintJob* job, const void* data, size_t length);
int JobFinish(VireloPrintJob* job);
int JobId(VireloPrintJob* job);
void JobClose(VireloPrintJob* job);
const char* JobNotice(VireloPrintJob* job);
int JobWait(const char* printer, int id, double seconds, char* reason, size_t size);

}  // namespace virelo::modules::cups
