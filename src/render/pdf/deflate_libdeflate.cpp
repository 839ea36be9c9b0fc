/*
 * Keeps one libdeflate compressor for the life of the object and packs each buffer in a single
 * call. If it could not be allocated, Compress returns false.
 */
#include <libdeflate.h>

#include "render/pdf/deflate.h"

namespace virelo::render::pdf {

struct Deflater::State {
  libdeflate_compressor* compressor = nullptr;
};

Deflater::Deflater(int level) : state_(std::make_unique<State>()) {
  state_->compressor = libdeflate_alloc_compressor(level);
}

Deflater::~Deflater() {
  if (state_->compressor) libdeflate_free_compressor(state_->compressor);
}

bool Deflater::Compress(const std::uint8_t* in, std::size_t length, std::vector<std::uint8_t>& out) {
  if (!state_->compressor) return false;
  // Worst-case room for this length; the second resize trims it.
  out.resize(libdeflate_zlib_compress_bound(state_->compressor, length));
  const std::size_t n = libdeflate_zlib_compress(state_->compressor, in, length, out.data(), out.size());
  out.resize(n);
  return n > 0;
}

}  // namespace virelo::render::pdf
