#include "platform/messages.h"

#include <cstdio>
#include <deque>
#include <string>

#include "platform/encoding.h"
#include "platform/gui.h"

namespace virelo::platform {

namespace detail {
std::atomic<std::uint8_t> g_callGate{0};
}

namespace {

MessageSink g_sink = nullptr;
void* g_context = nullptr;

bool g_showingWaiting = false;
std::deque<std::string> g_waiting;
// Enough for every refusal a sink can cause in one call, without letting a
// sink that loops fill the memory.
constexpr std::size_t kMaxWaiting = 16;

void Deliver(const std::string& text) {
  if (g_sink) {
    g_sink(text.c_str(), g_context);
    return;
  }
  if (gui::ShowMessageDialog(ToUtf8(text))) return;
  std::string line = ToUtf8(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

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
    if (ShowingMessage()) {
      if (!g_showingWaiting && g_waiting.size() < kMaxWaiting) g_waiting.emplace_back(text);
      return;
    }
    struct Showing {
      Showing() { detail::g_callGate.fetch_or(detail::kGateShowing, std::memory_order_relaxed); }
      ~Showing() {
        detail::g_callGate.fetch_and(static_cast<std::uint8_t>(~detail::kGateShowing), std::memory_order_relaxed);
        g_showingWaiting = false;
        g_waiting.clear();
      }
    } showing;
    Deliver(std::string(text));
    g_showingWaiting = true;
    while (!g_waiting.empty()) {
      const std::string next = std::move(g_waiting.front());
      g_waiting.pop_front();
      Deliver(next);
    }
  } catch (...) {
    // Nothing sensible is left to report a failure to.
  }
}

}  // namespace virelo::platform
