// The decoders behind LoadPicture, one per format family. Each takes the
// file's bytes and throws BadPicture with the reason when it cannot decode them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "render/picture.h"

namespace virelo::platform::pictures {

class BadPicture : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class BitmapKind { Bmp, Ico };

// Little-endian fields of the file formats; the caller checks the bounds.
inline std::uint32_t Le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
inline std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::shared_ptr<const render::Picture> DecodeBitmap(const std::string& bytes, BitmapKind kind);
std::shared_ptr<const render::Picture> DecodeWmf(const std::string& bytes);
std::shared_ptr<const render::Picture> DecodeEmf(const std::string& bytes);

}  // namespace virelo::platform::pictures
