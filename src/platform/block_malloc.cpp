// The plain-heap block, for sanitizer builds: every byte the store touches is
// then checked against the size it asked for.
#include <cstdlib>
#include <new>

#include "platform/block.h"

namespace virelo::platform {

void GrowableBlock::Resize(std::size_t size) {
  void* p = std::realloc(data_, size);
  if (!p) throw std::bad_alloc();
  data_ = static_cast<unsigned char*>(p);
  size_ = reserved_ = size;
}

void GrowableBlock::Shrink(std::size_t size) {
  if (!data_ || size >= size_) return;
  if (size == 0) {
    Release();
    return;
  }
  if (void* p = std::realloc(data_, size)) data_ = static_cast<unsigned char*>(p);
  size_ = reserved_ = size;
}

void GrowableBlock::Release() {
  std::free(data_);
  data_ = nullptr;
  size_ = reserved_ = 0;
}

}  // namespace virelo::platform
