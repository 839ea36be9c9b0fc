// The decoders behind LoadPicture, one per format family. Each takes the
// file's bytes and throws BadPicture with the reason when it cannot decode them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/pictures.h"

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

Picture DecodeBitmap(const std::string& bytes, BitmapKind kind);
// The system's decoder, once the headers have been checked.
PictureBitmap DecodeBitmapPixels(const std::string& bytes, BitmapKind kind);
Picture DecodeWmf(const std::string& bytes);
Picture DecodeEmf(const std::string& bytes);

// A device-independent bitmap as metafiles embed it: its header with the
// colour table, and its pixel rows (nullptr: right after the table, within
// headerBytes), each with the bytes available. Uncompressed 1, 4, 8, 16, 24
// and 32 bits a pixel; false for anything else or when the bytes run short.
bool DecodeDib(const char* header, std::size_t headerBytes, const char* bits, std::size_t bitsBytes,
               PictureBitmap& out);

}  // namespace virelo::platform::pictures
