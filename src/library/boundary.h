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
    platform::ShowMessage(texts::kOutOfMemory);
  } catch (const std::exception& e) {
    platform::ShowMessage(e.what());
  } catch (...) {
    platform::ShowMessage(texts::kUnexpectedError);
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

}  // namespace virelo::library
