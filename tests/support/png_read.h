// A PNG reader for the tests, on zlib alone so that it runs on every system:
// 8-bit RGB, every row filter, no interlace; the chunks and their checksums
// are kept for the tests of the encoder.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace virelo::test {

// Decoding goes from file bytes to pixels: ReadPng loads the file, and DecodePng walks the chunks,
// joins the IDAT data, inflates it and undoes the row filters into rgb. A failure is told by a
// non-empty error, and the fields read up to then stay filled, so check error before using the
// pixels. A wrong checksum is no error; it only clears checksums and decoding goes on.
struct Png {
  std::vector<std::string> chunks;  // types in file order
  bool checksums = true;
  std::uint32_t width = 0, height = 0;
  int depth = 0, colour = 0, interlace = -1;
  std::uint32_t perMetreX = 0, perMetreY = 0;
  // Stays -1 without a pHYs chunk, because 0 is a value the chunk itself can hold.
  int unit = -1;
  std::vector<std::uint8_t> rgb;  // unfiltered, 3 bytes a pixel
  std::string error;
};

// Big-endian, so 00 00 01 02 gives 258. The cast through unsigned char keeps bytes from 0x80 up
// from being sign-extended. The caller makes sure that four bytes are there.
inline std::uint32_t Be32(const std::string& s, std::size_t at) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

inline Png DecodePng(const std::string& png) {
  Png d;
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return d.error = "no signature", d;
  std::string idat;
  // Besides its data a chunk takes 12 bytes: length, type and checksum, 4 each. Fewer than 12 left
  // over at the end are ignored.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Be32(png, at);
    if (at + 12 + length > png.size()) return d.error = "chunk past the end", d;
    const std::string type = png.substr(at + 4, 4), data = png.substr(at + 8, length);
    // The checksum covers type and data but not the length field.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    d.checksums = d.checksums && crc == Be32(png, at + 8 + length);
    d.chunks.push_back(type);
    if (type == "IHDR" && length == 13) {
      d.width = Be32(data, 0), d.height = Be32(data, 4);
      d.depth = data[8], d.colour = data[9], d.interlace = data[12];
    } else if (type == "pHYs" && length == 9) {
      d.perMetreX = Be32(data, 0), d.perMetreY = Be32(data, 4), d.unit = data[8];
    } else if (type == "IDAT") {
      // The IDAT chunks are pieces of one zlib stream, cut anywhere, so they can only be inflated
      // once joined.
      idat += data;
    }
    at += 12 + length;
  }
  // Also catches a file without a usable IHDR, as depth is then still 0.
  if (d.depth != 8 || d.colour != 2 || d.interlace != 0) return d.error = "not 8-bit RGB", d;
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(d.width);
  // A filter byte precedes each row: 2 by 3 pixels need (6 + 1) * 3 = 21 bytes.
  std::vector<std::uint8_t> raw((rowBytes + 1) * d.height);
  uLongf rawLength = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())) !=
          Z_OK ||
      rawLength != raw.size())
    return d.error = "image data does not inflate to the size", d;
  d.rgb.assign(rowBytes * d.height, 0);
  for (std::size_t y = 0; y < d.height; ++y) {
    const std::uint8_t filter = raw[y * (rowBytes + 1)];
    const std::uint8_t* in = &raw[y * (rowBytes + 1) + 1];
    std::uint8_t* out = &d.rgb[y * rowBytes];
    const std::uint8_t* up = y ? out - rowBytes : nullptr;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // Left, above and above-left bytes of the same colour, already unfiltered; outside the image
      // they count as 0.
      const int a = i >= 3 ? out[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // Ties go to left, then above: a 10, b 20, c 15 give distances 5, 5, 0, so c.
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: return d.error = "unknown row filter", d;
      }
      // The sum wraps at 256: 250 + 10 gives 4.
      out[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  return d;
}

inline Png ReadPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Png none;
    none.error = "cannot open " + path;
    return none;
  }
  return DecodePng(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

}  // namespace virelo::test
