// FlateDecode compression of whole streams. One backend per file, chosen by
// CMake: libdeflate where it is found, else zlib. Both keep their state
// between streams, as setting a compressor up per page costs more than the
// page itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace virelo::render::pdf {

class Deflater {
 public:
  // level: 1 (fastest) to 9 (smallest); the backends map it to their own scale.
  explicit Deflater(int level);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Replaces out with the zlib-wrapped compressed bytes of in; false when
  // the compressor failed (out of memory).
  bool Compress(const std::uint8_t* in, std::size_t length, std::vector<std::uint8_t>& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace virelo::render::pdf
