// Helpers shared by the unit tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/display_list.h"
#include "render/text.h"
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

// Lays the report's stored records out as every output does (the report's
// own events, the closed record, the first detail band) and keeps the pages;
// count, when given, gets what the output returned.
std::vector<render::DisplayPage> LayOutPages(runtime::TQRep& report, render::TextEngine& text,
                                             std::int32_t* count = nullptr);

// Sets (or, with nullptr, removes) a variable of the process's environment.
void SetEnvironment(const char* name, const char* value);

// Writes text to a fresh temporary file and returns its path.
std::string TempFile(const std::string& name, const std::string& contents);

}  // namespace virelo::test
