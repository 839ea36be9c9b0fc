#include "platform/messages.h"

#include <cstdio>
#include <string>

#include "platform/encoding.h"
#include "platform/gui.h"

namespace virelo::platform {
namespace {

MessageSink g_sink = nullptr;
void* g_context = nullptr;

}  // namespace

void SetMessageSink(MessageSink sink, void* context) {
  g_sink = sink;
  g_context = sink ? context : nullptr;
}

ScopedMessageSink::ScopedMessageSink(MessageSink sink, void* context)
    : previous_(g_sink), previousContext_(g_context) {
  SetMessageSink(sink, context);
}

ScopedMessageSink::~ScopedMessageSink() { SetMessageSink(previous_, previousContext_); }

void ShowMessage(std::string_view text) noexcept {
  try {
    const std::string copy(text);
    if (g_sink) {
      g_sink(copy.c_str(), g_context);
      return;
    }
    if (gui::ShowMessageDialog(ToUtf8(copy))) return;
    std::string line = ToUtf8(copy);
    for (char& c : line) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  } catch (...) {
    // Nothing sensible is left to report a failure to.
  }
}

}  // namespace virelo::platform
