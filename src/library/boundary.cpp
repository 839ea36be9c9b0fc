#include "library/boundary.h"

#include <chrono>

#include "platform/system.h"

namespace virelo::library {

void BoundaryLock::EnterLocked() noexcept {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return;
  }
  mutex_.lock();
  if (!biasTaken_) {
    // The first caller: it keeps the bias and enters on it from now on.
    biasTaken_ = true;
    t_biased = true;
    mutex_.unlock();
    Enter();
    return;
  }
  if (!revoked_.load(std::memory_order_relaxed)) {
    revoked_.store(true, std::memory_order_relaxed);
    platform::BarrierOnEveryThread();
    // The holder may be in a long call (a print, a preview): this wait
    // happens once per process.
    while (biasedDepth_.load(std::memory_order_acquire) != 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
}

void BoundaryLock::LeaveLocked() noexcept {
  if (--depth_ != 0) return;
  owner_.store(std::thread::id(), std::memory_order_relaxed);
  mutex_.unlock();
}

}  // namespace virelo::library
