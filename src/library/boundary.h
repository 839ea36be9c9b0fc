// The catch-all every export runs under: an error becomes a message box with
// its own text, and a function that returns a number returns -1.
#pragma once

#include <exception>
#include <new>
#include <type_traits>

#include "platform/messages.h"
#include "texts/texts.h"

namespace virelo::library {

inline void ReportError() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    platform::ShowMessage(texts::kOutOfMemoryMessage);
  } catch (const std::exception& e) {
    platform::ShowMessage(e.what());
  } catch (...) {
    platform::ShowMessage(texts::kUnexpectedErrorMessage);
  }
}

template <class Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    ReportError();
  }
}

template <class Result, class Body>
Result Guarded(Result onError, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    ReportError();
    return onError;
  }
}

// An export called while a message is shown runs inside the sink (or the
// dialog's loop), in the middle of another export whose report may be
// half-built or about to be freed: it does nothing and says so.
[[gnu::cold, gnu::noinline]] inline void SayRefused(const char* function) noexcept {
  try {
    platform::ShowMessage(texts::CalledWhileShowingMessage(function));
  } catch (...) {
  }
}

inline bool Refused(const char* function) noexcept {
  if (!platform::ShowingMessage()) [[likely]] return false;
  SayRefused(function);
  return true;
}

// The body of an export that touches the report or the printer choice.
template <class Body>
void Export(const char* function, Body&& body) noexcept {
  if (!Refused(function)) Guarded(body);
}

template <class Result, class Body>
Result Export(const char* function, Result onRefusal, Body&& body) noexcept {
  if (Refused(function)) return onRefusal;
  return Guarded(onRefusal, body);
}

}  // namespace virelo::library
