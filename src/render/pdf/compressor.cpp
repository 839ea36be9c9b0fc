/*
 * Passes one buffer at a time to a worker thread and gives back the packed bytes. Start sets
 * pending_, Work compresses with the mutex released and then sets done_, and Wait swaps the result
 * out. Both directions share one condition variable, so each waiter tests its own flags.
 */
#include "render/pdf/compressor.h"

#include <system_error>

namespace virelo::render::pdf {

Compressor::Compressor(int level) : deflater_(level) {
  try {
    worker_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
  }
}

Compressor::~Compressor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void Compressor::Start(std::vector<std::uint8_t> data) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    input_ = std::move(data);
    pending_ = true;
    done_ = false;
  }
  changed_.notify_all();
}

bool Compressor::Wait(std::vector<std::uint8_t>& packed) {
  if (!worker_.joinable()) {
    // No second thread: the job runs here.
    const bool ok = pending_ && deflater_.Compress(input_.data(), input_.size(), packed);
    pending_ = false;
    return ok;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // With no job started this returns at once and Wait gives false, where waiting on done_ alone
  // would block forever.
  changed_.wait(lock, [this] { return done_ || !pending_; });
  if (!done_) return false;
  done_ = false;
  // The swap leaves the caller's old buffer in output_, so its capacity serves the next job.
  packed.swap(output_);
  return ok_;
}

void Compressor::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stop_ || (pending_ && !done_); });
    if (stop_) return;
    std::vector<std::uint8_t> input = std::move(input_), output = std::move(output_);
    lock.unlock();
    bool ok;
    try {
      ok = deflater_.Compress(input.data(), input.size(), output);
    } catch (...) {
      ok = false;
    }
    lock.lock();
    input_ = std::move(input);  // its capacity serves the next page
    output_ = std::move(output);
    ok_ = ok;
    pending_ = false;
    done_ = true;
    changed_.notify_all();
  }
}

}  // namespace virelo::render::pdf
