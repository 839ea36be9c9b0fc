#include "library/boundary.h"

#include <chrono>

#include "platform/system.h"

namespace virelo::library {

BoundaryLock::Token BoundaryLock::EnterLocked() noexcept {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return kLocked;
  }
  mutex_.lock();
  if (!biasTaken_) {
    // The first caller: it keeps the bias and enters on it from now on.
    biasTaken_ = true;
    t_biased = true;
    inside_.store(1, std::memory_order_relaxed);  // before a second thread can look
    mutex_.unlock();
    return 0;
  }
  if (!(platform::detail::g_callGate.load(std::memory_order_relaxed) & kGateShared)) {
    platform::detail::g_callGate.fetch_or(kGateShared, std::memory_order_relaxed);
    platform::BarrierOnEveryThread();
    // The holder may be in a long call (a print, a preview): this wait
    // happens once per process.
    while (inside_.load(std::memory_order_acquire) != 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
  return kLocked;
}

void BoundaryLock::LeaveLocked() noexcept {
  if (--depth_ != 0) return;
  owner_.store(std::thread::id(), std::memory_order_relaxed);
  mutex_.unlock();
}

}  // namespace virelo::library
