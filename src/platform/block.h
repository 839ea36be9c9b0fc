// One contiguous, growable memory block. Its size grows and shrinks by what
// the caller asks; underneath, address space is reserved in doubling steps,
// so growing by small steps costs no system call and no copy, and pages are
// taken from the system only when they are first written.
#pragma once

#include <cstddef>

namespace virelo::platform {

class GrowableBlock {
 public:
  GrowableBlock() = default;
  GrowableBlock(const GrowableBlock&) = delete;
  GrowableBlock& operator=(const GrowableBlock&) = delete;
  ~GrowableBlock() { Release(); }

  unsigned char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

  // Keeps the content; on failure throws std::bad_alloc and changes nothing.
  void Resize(std::size_t size);
  // Gives every page beyond the new size back to the system.
  void Shrink(std::size_t size);
  void Release();

 private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t reserved_ = 0;
};

}  // namespace virelo::platform
