/*
 * Gives the unit tests what they need around a report: captured messages, a definition parsed from
 * memory, one-call layout, environment variables and temporary files. A report from ReportFrom can
 * go to LayOutPages, which wires its events before running the output.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <filesystem>

#include "definition/RepParser.h"
#include "engine/output.h"
#include "platform/messages.h"
#include "platform/system.h"

namespace virelo::test {

// The sink holds this object's address, so the destructor must unregister it. It clears the sink
// rather than putting an earlier one back, so captures must not nest.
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

std::vector<render::DisplayPage> LayOutPages(runtime::TQRep& report, render::TextEngine& text,
                                             std::int32_t* count) {
  report.BeforePrint = [&report](engine::TQuickRep& s, bool& p) { report.RepAntImp(s, p); };
  report.OnNeedData = [&report](engine::TComponent& s, bool& m) { report.RepNecDatos(s, m); };
  report.NuevoRegistro();
  report.SetCurrentDetailBand(report.SigBandaDetalle(-1));
  struct Keep : render::PageSink {
    void Page(render::DisplayPage&& page) override { pages.push_back(std::move(page)); }
    std::vector<render::DisplayPage> pages;
  } sink;
  const std::int32_t pages = engine::OutputPages(report, text, [&]() -> render::PageSink& { return sink; });
  if (count) *count = pages;
  // A member of a local is not moved implicitly on return; without std::move the pages would be
  // copied.
  return std::move(sink.pages);
}

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  // An empty value removes the variable on Windows, so nullptr and "" do the same here, while
  // setenv keeps an empty one.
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
  // The unnamed stream closes at the end of this statement, so the contents are written out before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

}  // namespace virelo::test
