// Message boxes. A host sink receives every text when one is set; otherwise a
// modal dialog is shown when a display can be opened, else one line goes to
// standard error. Showing a message never throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace virelo::platform {

using MessageSink = void (*)(const char* text, void* context);

void SetMessageSink(MessageSink sink, void* context);

// A message raised while another is being shown (from the sink, or from
// whatever runs during the dialog) is not shown inside it: it waits and is
// shown right after, so a sink is never entered twice. Messages raised while
// a waiting one is shown are dropped; a sink that answers every message with
// a call that makes a new one would otherwise never stop.
void ShowMessage(std::string_view text) noexcept;

// Routes messages to a sink of its own while it lives, then puts the
// previous sink back.
class ScopedMessageSink {
 public:
  ScopedMessageSink(MessageSink sink, void* context);
  ~ScopedMessageSink();
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink previous_;
  void* previousContext_;
};

// A sink left without returning (a longjmp or the host's own exception out
// of it) leaves the state of a message being shown behind. Asked when a call
// finds that state: clears it and returns true when the call came in from
// above the frame that called the sink, so the sink is gone from this
// thread's stack. Only for calls made through the library's exports.
bool RecoverFromLeftSink() noexcept;

namespace detail {
// Read first by every call into the library, AgrItem's once per value: zero
// while nothing stands in a call's way. ShowMessage keeps kGateShowing; the
// library's boundary keeps bits of its own.
inline constexpr std::uint8_t kGateShowing = 1;
extern std::atomic<std::uint8_t> g_callGate;
}  // namespace detail

// Whether a message is being shown: the library is inside the sink or the
// dialog, in the middle of whatever raised the message.
inline bool ShowingMessage() noexcept {
  return (detail::g_callGate.load(std::memory_order_relaxed) & detail::kGateShowing) != 0;
}

}  // namespace virelo::platform
