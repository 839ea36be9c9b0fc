// Message boxes. A host sink receives every text when one is set; otherwise a
// modal dialog is shown when a display can be opened, else one line goes to
// standard error. Showing a message never throws.
#pragma once

#include <string_view>

namespace virelo::platform {

using MessageSink = void (*)(const char* text, void* context);

void SetMessageSink(MessageSink sink, void* context);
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

}  // namespace virelo::platform
