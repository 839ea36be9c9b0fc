/*
 * Keeps the block in an anonymous private mapping and tracks its length in reserved_. Resize grows
 * the mapping through Remap, Shrink unmaps whole pages from its tail, and Release drops all of it.
 * data_ and reserved_ must change together, because mremap and munmap are given both.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "platform/block.h"

namespace virelo::platform {
namespace {

std::size_t PageRound(std::size_t n) {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

// A null old pointer starts a new mapping; otherwise the mapping may move, so pointers taken from
// Data() before a growth go stale. A failed mremap leaves the old mapping as it was, which lets
// Resize retry or throw with the block unchanged.
void* Remap(void* old, std::size_t oldSize, std::size_t size) {
  void* p = old ? mremap(old, oldSize, size, MREMAP_MAYMOVE)
                : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

void GrowableBlock::Resize(std::size_t size) {
  if (size <= reserved_) {
    size_ = size;
    return;
  }
  // Double the reservation; when that much address space is not to be had,
  // try for exactly what is needed before giving up.
  std::size_t wanted = PageRound(std::max(size, reserved_ * 2));
  void* p = Remap(data_, reserved_, wanted);
  if (!p && wanted > PageRound(size)) {
    wanted = PageRound(size);
    p = Remap(data_, reserved_, wanted);
  }
  if (!p) throw std::bad_alloc();
  data_ = static_cast<unsigned char*>(p);
  reserved_ = wanted;
  size_ = size;
  if (reserved_ >= (4u << 20)) madvise(data_, reserved_, MADV_HUGEPAGE);
}

void GrowableBlock::Shrink(std::size_t size) {
  if (!data_ || size >= reserved_) {
    size_ = std::min(size, size_);
    return;
  }
  // With 4096-byte pages, shrinking to 5000 keeps 8192 bytes; only size 0 rounds to 0.
  const std::size_t keep = PageRound(size);
  if (keep == 0) {
    Release();
    return;
  }
  if (keep < reserved_) {
    munmap(data_ + keep, reserved_ - keep);
    reserved_ = keep;
  }
  size_ = size;
}

void GrowableBlock::Release() {
  if (data_) munmap(data_, reserved_);
  data_ = nullptr;
  size_ = reserved_ = 0;
}

}  // namespace virelo::platform
