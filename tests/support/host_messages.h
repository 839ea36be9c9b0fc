// Collects the library's message-box texts through the host sink for the
// object's life; for tests that drive the library through its C exports.
#pragma once

#include <string>
#include <vector>

#include "virelo/virelo_ext.h"

namespace virelo::test {

class Messages {
 public:
  Messages() { VireloSetMessageSink(&Messages::Sink, this); }
  ~Messages() { VireloSetMessageSink(nullptr, nullptr); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  const std::vector<std::string>& All() const { return texts_; }

 private:
  static void VIRELO_CALL Sink(const char* text, void* context) {
    static_cast<Messages*>(context)->texts_.emplace_back(text ? text : "");
  }
  std::vector<std::string> texts_;
};

}  // namespace virelo::test
