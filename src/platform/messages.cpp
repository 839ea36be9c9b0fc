#include "platform/messages.h"

#include <cstdio>
#include <deque>
#include <string>

#include "platform/call_stack.h"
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

// The frame that calls into the sink or the dialog while it runs. A host
// that leaves its sink by longjmp or by an exception of its own (a Pascal
// raise, a structured exception caught beyond us) skips every destructor
// from there up, and with them the end of the message's showing.
std::uintptr_t g_deliveringFrame = 0;

void ForgetShownMessage() noexcept {
  detail::g_callGate.fetch_and(static_cast<std::uint8_t>(~detail::kGateShowing), std::memory_order_relaxed);
  g_showingWaiting = false;
  g_waiting.clear();
  g_deliveringFrame = 0;
}

[[gnu::noinline]] void Deliver(const std::string& text) {
  // This function's own frame: the sink's frames lie below it.
  g_deliveringFrame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  struct Delivered {
    ~Delivered() { g_deliveringFrame = 0; }
  } delivered;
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

bool RecoverFromLeftSink() noexcept {
  if (!ShowingMessage() || g_deliveringFrame == 0) return false;
  // Stacks grow down on every system we build for: whatever runs inside the
  // sink stands below the frame that called it, and a host back from it by
  // a jump stands above.
  const std::uintptr_t entered = StackWhereEntered();
  if (entered == 0 || entered <= g_deliveringFrame) return false;
  ForgetShownMessage();
  return true;
}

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
      ~Showing() { ForgetShownMessage(); }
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
