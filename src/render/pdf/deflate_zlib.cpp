/*
 * Runs each buffer through one z_stream that lives as long as the object. ready records whether
 * deflateInit succeeded, so neither Compress nor the destructor touches a stream that was never
 * set up.
 */
#include <zlib.h>

#include "render/pdf/deflate.h"

namespace virelo::render::pdf {

struct Deflater::State {
  z_stream stream{};
  bool ready = false;
};

Deflater::Deflater(int level) : state_(std::make_unique<State>()) {
  state_->ready = deflateInit(&state_->stream, level) == Z_OK;
}

Deflater::~Deflater() {
  if (state_->ready) deflateEnd(&state_->stream);
}

bool Deflater::Compress(const std::uint8_t* in, std::size_t length, std::vector<std::uint8_t>& out) {
  if (!state_->ready) return false;
  z_stream& z = state_->stream;
  // deflateReset keeps the window and tables allocated: no set-up per stream.
  if (deflateReset(&z) != Z_OK) return false;
  out.resize(deflateBound(&z, static_cast<uLong>(length)));
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  // avail_out is the room left unused, so the difference is the packed length.
  out.resize(out.size() - z.avail_out);
  return rc == Z_STREAM_END;
}

}  // namespace virelo::render::pdf
