// Helpers shared by the unit tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/RepDef.h"

namespace virelo::test {

// Collects message-box texts for the life of the object.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  static void Sink(const char* text, void* context);
  std::vector<std::string> messages_;
};

// A new report read from definition text held in memory.
std::unique_ptr<runtime::TQRep> ReportFrom(const std::string& definition);

// Sets (or, with nullptr, removes) a variable of the process's environment.
void SetEnvironment(const char* name, const char* value);

// Writes text to a fresh temporary file and returns its path.
std::string TempFile(const std::string& name, const std::string& contents);

}  // namespace virelo::test
