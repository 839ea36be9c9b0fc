// The catch-all every export runs under: an error becomes a message box with
// its own text, and a function that returns a number returns -1.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>

#include "platform/errors.h"
#include "platform/messages.h"
#include "texts/texts.h"

namespace virelo::library {

inline void ReportError() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    platform::ShowMessage(texts::kOutOfMemoryMessage);
  } catch (const platform::PlatformError& e) {
    platform::ShowMessage(e.what());
  } catch (const std::exception& e) {
    // Not ours, so not worded for the till: said to be unexpected, with the
    // reason its library gave.
    platform::ShowMessage(texts::UnexpectedError(e.what()));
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

// One active report and one printer choice per process: one caller at a
// time. A second thread waits at the boundary for the whole of the first's
// call, a print or a preview included. The thread that holds it enters again
// without waiting: the sink and the preview's event loop run inside a call,
// and what they call is refused or allowed below, never deadlocked.
//
// AgrItem runs once per value, where even an uncontended mutex costs more
// than storing the value. The first thread to call holds a bias instead: it
// enters with plain stores. A second thread that calls revokes the bias once
// for the life of the process (a barrier on every thread, then a wait until
// the first is out of its call) and from then on every call takes the mutex.
#if defined(__ELF__)
#define VIRELO_FAST_TLS [[gnu::tls_model("initial-exec")]]
#else
#define VIRELO_FAST_TLS
#endif
VIRELO_FAST_TLS inline constinit thread_local bool t_biased = false;  // this thread holds the bias

class BoundaryLock {
 public:
  // What Leave needs back: the bias holder's "inside a call" flag as Enter
  // found it (set in a call made from inside another), whether the lock was
  // taken; and whether the call gate was clear, so nothing is refused, or
  // the call was refused.
  using Token = std::uint8_t;
  static constexpr Token kWasInside = 1, kLocked = 2, kGateClear = 4, kRefused = 8;

  Token Enter() noexcept {
    if (t_biased) [[likely]] {
      const Token was = inside_.load(std::memory_order_relaxed);
      inside_.store(1, std::memory_order_relaxed);
      // Pairs with the barrier the revoking thread runs on every thread:
      // either it sees this thread inside, or this thread sees the bias gone.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      const std::uint8_t gate = platform::detail::g_callGate.load(std::memory_order_relaxed);
      if (gate == 0) [[likely]] return was | kGateClear;
      if (!(gate & kGateShared) || was != 0) return was;
      inside_.store(0, std::memory_order_release);
      t_biased = false;
    }
    return EnterLocked();
  }
  // After a host left its sink without returning: the Leave of every call
  // it skipped never ran, so the calling thread's one live call is this one.
  Token RestartAtOneCall(Token token) noexcept {
    if (token & kLocked) {
      depth_ = 1;
      return token;
    }
    return static_cast<Token>(token & ~kWasInside);
  }
  void Leave(Token token) noexcept {
    // Once the lock is in use nobody reads the flag again: the store is
    // harmless there, and the bias holder's path keeps no branch for it.
    inside_.store(token & kWasInside, std::memory_order_release);
    if (token & kLocked) [[unlikely]] LeaveLocked();
  }

 private:
  // Set in the call gate, for good, once a second thread has called.
  static constexpr std::uint8_t kGateShared = 2;
  static_assert((kGateShared & platform::detail::kGateShowing) == 0);

  Token EnterLocked() noexcept;
  void LeaveLocked() noexcept;

  std::atomic<std::uint8_t> inside_{0};  // written by the bias holder only
  bool biasTaken_ = false;  // under mutex_
  std::mutex mutex_;
  // Only the owner stores its own id here, and clears it before unlocking,
  // so no other thread can read its own id from it.
  std::atomic<std::thread::id> owner_{};
  unsigned depth_ = 0;  // read and written by the owner only
};

inline BoundaryLock g_boundaryLock;

class AtBoundary {
 public:
  AtBoundary() noexcept : token_(g_boundaryLock.Enter()) {}
  ~AtBoundary() { g_boundaryLock.Leave(token_); }
  AtBoundary(const AtBoundary&) = delete;
  AtBoundary& operator=(const AtBoundary&) = delete;

 private:
  const BoundaryLock::Token token_;
};

// An export called while a message is shown runs inside the sink (or the
// dialog's loop), in the middle of another export whose report may be
// half-built or about to be freed: it does nothing and says so.
[[gnu::cold, gnu::noinline]] inline void SayRefused(const char* function) noexcept {
  try {
    platform::ShowMessage(texts::CalledWhileShowingMessage(function));
  } catch (...) {
  }
}

// A call that finds the call gate set: refused while a message is shown,
// unless the sink was left without returning. The token to leave with,
// with kRefused set when refused.
[[gnu::cold, gnu::noinline]] inline BoundaryLock::Token Admit(const char* function, BoundaryLock::Token token) noexcept {
  if (!platform::ShowingMessage()) return token;
  if (platform::RecoverFromLeftSink()) return g_boundaryLock.RestartAtOneCall(token);
  SayRefused(function);
  return token | BoundaryLock::kRefused;
}

// The body of an export that touches the report or the printer choice.
template <class Body>
void Export(const char* function, Body&& body) noexcept {
  BoundaryLock::Token token = g_boundaryLock.Enter();
  if ((token & BoundaryLock::kGateClear) || !((token = Admit(function, token)) & BoundaryLock::kRefused)) {
    Guarded(body);
  }
  g_boundaryLock.Leave(token);
}

template <class Result, class Body>
Result Export(const char* function, Result onRefusal, Body&& body) noexcept {
  BoundaryLock::Token token = g_boundaryLock.Enter();
  Result result = onRefusal;
  if ((token & BoundaryLock::kGateClear) || !((token = Admit(function, token)) & BoundaryLock::kRefused)) {
    result = Guarded(onRefusal, body);
  }
  g_boundaryLock.Leave(token);
  return result;
}

}  // namespace virelo::library
