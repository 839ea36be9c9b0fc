/*
 * Lets tests gather message texts, parse reports from memory and prepare the environment and
 * files. A capture passes itself as the sink's context, and its destructor clears the sink without
 * restoring an earlier one, so captures must not overlap.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <filesystem>

#include "definition/RepParser.h"
#include "platform/messages.h"
#include "platform/system.h"

namespace virelo::test {

MessageCapture::MessageCapture() { platform::SetMessageSink(&MessageCapture::Sink, this); }
MessageCapture::~MessageCapture() { platform::SetMessageSink(nullptr, nullptr); }
void MessageCapture::Sink(const char* text, void* context) {
  static_cast<MessageCapture*>(context)->messages_.push_back(text);
}

std::unique_ptr<runtime::TQRep> ReportFrom(const std::string& definition) {
  auto report = std::make_unique<runtime::TQRep>();
  definition::LectorDefinicion reader(definition, "test.rep");
  definition::CargueDefinicion(*report, reader);
  return report;
}

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  // On Windows an empty value removes the variable, so null and "" act alike here.
  _putenv_s(name, value ? value : "");
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

std::string TempFile(const std::string& name, const std::string& contents) {
  const auto dir = std::filesystem::temp_directory_path() / ("virelo-test-" + std::to_string(platform::ProcessId()));
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

}  // namespace virelo::test
