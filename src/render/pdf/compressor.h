// Page contents compressed on a second thread while the next page is laid
// out. Only the compression moves: the document still writes every object
// itself, in order, so offsets, output and the sink's thread stay as they
// were, and the bytes are the same as compressing in line.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "render/pdf/deflate.h"

namespace virelo::render::pdf {

class Compressor {
 public:
  explicit Compressor(int level);
  ~Compressor();
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // Starts on data (one job at a time: Wait for the last one first).
  void Start(std::vector<std::uint8_t> data);
  // The compressed bytes of the job started last; false when compression
  // failed (out of memory).
  bool Wait(std::vector<std::uint8_t>& packed);

 private:
  void Work();

  Deflater deflater_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint8_t> input_, output_;
  bool pending_ = false, done_ = false, ok_ = true, stop_ = false;
  std::thread worker_;  // not started when the system gives no thread: then jobs run in Wait
};

}  // namespace virelo::render::pdf
