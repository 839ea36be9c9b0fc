// The plain-heap block, for sanitizer builds. It grows in doubling steps like
// the others (a step per 8 KiB would copy a large run over and over); the
// part reserved beyond the size asked for is poisoned, so every byte the
// store touches is still checked against that size.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/block.h"

#if defined(__SANITIZE_ADDRESS__)
#define VIRELO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIRELO_ASAN 1
#endif
#endif
#ifdef VIRELO_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace virelo::platform {
namespace {

// Only [0, size) may be touched.
void Fence(unsigned char* data, std::size_t size, std::size_t reserved) {
#ifdef VIRELO_ASAN
  if (data) {
    ASAN_UNPOISON_MEMORY_REGION(data, size);
    ASAN_POISON_MEMORY_REGION(data + size, reserved - size);
  }
#else
  (void)data, (void)size, (void)reserved;
#endif
}

}  // namespace

void GrowableBlock::Resize(std::size_t size) {
  if (size > reserved_) {
    std::size_t wanted = std::max(size, reserved_ * 2);
    Fence(data_, reserved_, reserved_);  // realloc copies the whole old block
    void* p = std::realloc(data_, wanted);
    if (!p && wanted > size) p = std::realloc(data_, wanted = size);
    if (!p) {
      Fence(data_, size_, reserved_);
      throw std::bad_alloc();
    }
    data_ = static_cast<unsigned char*>(p);
    reserved_ = wanted;
  }
  size_ = size;
  Fence(data_, size_, reserved_);
}

void GrowableBlock::Shrink(std::size_t size) {
  if (!data_ || size >= size_) return;
  if (size == 0) {
    Release();
    return;
  }
  Fence(data_, reserved_, reserved_);
  if (void* p = std::realloc(data_, size)) {
    data_ = static_cast<unsigned char*>(p);
    reserved_ = size;
  }
  size_ = size;
  Fence(data_, size_, reserved_);
}

void GrowableBlock::Release() {
  Fence(data_, reserved_, reserved_);
  std::free(data_);
  data_ = nullptr;
  size_ = reserved_ = 0;
}

}  // namespace virelo::platform
