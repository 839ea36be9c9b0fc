// The decoders behind LoadPicture, one per format family. Each takes the
// file's bytes and throws BadPicture with the reason when it cannot decode them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "pictures/pictures.h"
#include "texts/pictures.h"

namespace virelo::pictures {

class BadPicture : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class BitmapKind { Bmp, Ico, Png, Jpeg };

// What a picture file may make us allocate: bitmaps decode to four bytes a
// pixel (8192 x 8192, so a 600 dpi A4 scan fits, and a 32-bit host has room
// for the copies decoding makes), and a metafile's records grow several
// times over as they are played.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;
inline constexpr std::uint64_t kMaxMetafileBytes = std::uint64_t{64} << 20;
// A PNG or JPEG file states no length of its own: the whole file is read,
// and compressed pixels never need more than this.
inline constexpr std::uint64_t kMaxEncodedBytes = std::uint64_t{64} << 20;

inline std::string TooLargeMetafile(std::uint64_t fileSize) {
  return texts::MetafileTooLarge(fileSize, kMaxMetafileBytes);
}

// Little-endian fields of the file formats; the caller checks the bounds.
inline std::uint32_t Le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
inline std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// The first n bytes of the file being loaded, or all of it when it is shorter.
using FileHead = std::function<const std::string&(std::size_t n)>;

// How many leading bytes of a file of fileSize bytes the decoder needs,
// found from its headers alone: the signature and every size the headers
// state are checked against the file and the limits first, so a hostile or
// wrong file is refused before it is read.
std::uint64_t BitmapExtent(const FileHead& head, std::uint64_t fileSize, BitmapKind kind);
// PNG or JPEG, by the file's first bytes (at least 8); nullopt for neither.
std::optional<BitmapKind> EncodedKind(const std::string& head);
std::uint64_t WmfExtent(const FileHead& head, std::uint64_t fileSize);
std::uint64_t EmfExtent(const FileHead& head, std::uint64_t fileSize);

Picture DecodeBitmap(const std::string& bytes, BitmapKind kind);
// The system's decoder, once the headers have been checked. An icon comes
// with one image, the one to draw, which is a bitmap or a PNG image.
PictureBitmap DecodeBitmapPixels(const std::string& bytes, BitmapKind kind);
Picture DecodeWmf(const std::string& bytes);
Picture DecodeEmf(const std::string& bytes);

// A device-independent bitmap as metafiles embed it: its header with the
// colour table, and its pixel rows (nullptr: right after the table, within
// headerBytes), each with the bytes available. Uncompressed 1, 4, 8, 16, 24
// and 32 bits a pixel; false for anything else or when the bytes run short.
bool DecodeDib(const char* header, std::size_t headerBytes, const char* bits, std::size_t bitsBytes,
               PictureBitmap& out);

}  // namespace virelo::pictures
