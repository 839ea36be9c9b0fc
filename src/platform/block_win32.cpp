#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/block.h"

namespace virelo::platform {
namespace {

std::size_t Granule() {
  static const std::size_t granule = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  return granule;
}

std::size_t PageRound(std::size_t n) { return (n + Granule() - 1) / Granule() * Granule(); }

// Reserves address space and commits it: physical pages come on first touch.
unsigned char* Take(std::size_t size) {
  return static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

}  // namespace

void GrowableBlock::Resize(std::size_t size) {
  if (size <= reserved_) {
    size_ = size;
    return;
  }
  // Doubling steps, or exactly what is needed when that much address space
  // is not to be had (a 32-bit process has little). Regions cannot grow in
  // place, so the content moves once per step.
  std::size_t wanted = PageRound(std::max(size, reserved_ * 2));
  unsigned char* p = Take(wanted);
  if (!p && wanted > PageRound(size)) {
    wanted = PageRound(size);
    p = Take(wanted);
  }
  if (!p) throw std::bad_alloc();
  if (data_) {
    std::memcpy(p, data_, size_);
    VirtualFree(data_, 0, MEM_RELEASE);
  }
  data_ = p;
  reserved_ = wanted;
  size_ = size;
}

void GrowableBlock::Shrink(std::size_t size) {
  if (!data_ || size >= reserved_) {
    size_ = std::min(size, size_);
    return;
  }
  const std::size_t keep = PageRound(size);
  if (keep == 0) {
    Release();
    return;
  }
  // The pages beyond go back to the system; their address space goes with
  // the rest at the next move or release.
  if (keep < reserved_) {
    VirtualFree(data_ + keep, reserved_ - keep, MEM_DECOMMIT);
    reserved_ = keep;
  }
  size_ = size;
}

void GrowableBlock::Release() {
  if (data_) VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  size_ = reserved_ = 0;
}

}  // namespace virelo::platform
