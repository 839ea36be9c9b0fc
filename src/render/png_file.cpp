/*
 * Names, encodes and writes the PNG images of numbered pages. PngSettingsError checks the file
 * name pattern and resolution, PngPathFor puts a page number into the pattern, and WritePng
 * encodes the pixels and stores the result. The encoder drops the fourth byte of each pixel and
 * compresses row by row, so only the compressed image is held whole in memory. Problems with
 * settings or files come back as text, with an empty string for success.
 */
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/canvas_png.h"
#include "texts/texts.h"

namespace virelo::render {
namespace {

// Most significant byte first, as PNG stores its numbers: 258 becomes 00 00 01 02.
void Put32(std::string& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out.append(bytes, 4);
}

// Length, type, data, and the CRC of type and data.
void Chunk(std::string& out, const char* type, const unsigned char* data, std::size_t length) {
  Put32(out, static_cast<std::uint32_t>(length));
  // Marks the place after the length field, because the CRC covers the type and data but not the
  // length.
  const std::size_t start = out.size();
  out.append(type, 4);
  if (length) out.append(reinterpret_cast<const char*>(data), length);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(length + 4));
  Put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

namespace {

// The page number's place at pattern[at] (a '%'): %d, or printf's %Nd and
// %0Nd to pad it to N places with spaces or zeros (N below 100); its length
// in the pattern, 0 when there is none there.
struct PageConversion {
  // Counts the '%' and the 'd' too, so "%03d" has length 4.
  std::size_t length = 0;
  // The least number of places; 0 leaves the number unpadded.
  int width = 0;
  bool zeros = false;
};

// Reads "%03d" as width 3 with zeros and "%d" as width 0. At most two digits are taken, so in
// "%100d" the third digit stands where the 'd' must be and the result is empty.
PageConversion PageConversionAt(const std::string& pattern, std::size_t at) {
  PageConversion c;
  std::size_t i = at + 1;
  // A leading zero is the padding flag and does not count towards the two digits of the width.
  if (i < pattern.size() && pattern[i] == '0') {
    c.zeros = true;
    ++i;
  }
  const std::size_t digits = i;
  while (i < pattern.size() && i - digits < 2 && pattern[i] >= '0' && pattern[i] <= '9') {
    c.width = c.width * 10 + (pattern[i++] - '0');
  }
  if (i >= pattern.size() || pattern[i] != 'd') return {};
  c.length = i + 1 - at;
  return c;
}

}  // namespace

// Accepts exactly one page number; "%%" is a plain percent sign, and a '%' followed by anything
// else rejects the pattern. Without a number the pages would share one path.
bool ValidPngPattern(const std::string& pattern) {
  int pages = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
    } else if (const PageConversion c = PageConversionAt(pattern, i); c.length > 0) {
      ++pages;
      // One less than the length, since the loop itself steps over the last character.
      i += c.length - 1;
    } else {
      return false;
    }
  }
  return pages == 1;
}

// Expects a pattern ValidPngPattern accepts; in another, the character after a stray '%' would be
// lost.
std::string PngPathFor(const std::string& pattern, int page) {
  std::string path;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const PageConversion c = pattern[i] == '%' ? PageConversionAt(pattern, i) : PageConversion{};
    if (c.length > 0) {
      std::string number = std::to_string(page);
      // Padding only lengthens: with "%03d" page 7 gives 007 and page 1234 stays whole.
      if (static_cast<int>(number.size()) < c.width) {
        number.insert(0, static_cast<std::size_t>(c.width) - number.size(), c.zeros ? '0' : ' ');
      }
      path += number;
      i += c.length - 1;
    } else if (pattern[i] == '%' && i + 1 < pattern.size()) {
      // What remains here is "%%", written as one '%' with the second skipped.
      path += '%';
      ++i;
    } else {
      path += pattern[i];
    }
  }
  return path;
}

// Returns the first problem found, or an empty string when the settings can be used.
std::string PngSettingsError(const std::string& pattern, double dpi) {
  if (pattern.empty()) return std::string(texts::kNoPngFileName);
  if (!ValidPngPattern(pattern)) return texts::PngPatternWithoutPage(pattern);
  // Written as a negated range so that NaN, which fails every comparison, is refused as well.
  if (!(dpi >= 1 && dpi <= 2400)) return std::string(texts::kPngResolution);
  return {};
}

// Rounds up so that a partly covered last pixel is kept: 595 points at 150 dpi are 1239.58, hence
// 1240 pixels.
int PngPixels(double points, double dpi) { return static_cast<int>(std::ceil(points * dpi / 72.0)); }

// Each pixel is a 32-bit value in the machine's byte order with red in bits 16 to 23, green below
// it and blue lowest. The stride is in bytes and may exceed four times the width.
std::string EncodePng(const std::uint8_t* pixels, int width, int height, std::ptrdiff_t stride, double dpi) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  unsigned char header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(width) >> (24 - 8 * i));
    header[4 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(height) >> (24 - 8 * i));
  }
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB; compression, filter and interlace methods stay 0
  Chunk(out, "IHDR", header, sizeof header);
  // PNG states resolution per metre, and an inch is 0.0254 m: 300 dpi becomes 11811.
  const auto perMetre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
  unsigned char physical[9] = {};
  for (int i = 0; i < 4; ++i) physical[i] = physical[4 + i] = static_cast<unsigned char>(perMetre >> (24 - 8 * i));
  physical[8] = 1;  // the unit is the metre
  Chunk(out, "pHYs", physical, sizeof physical);

  z_stream z{};
  deflateInit(&z, Z_DEFAULT_COMPRESSION);
  std::vector<unsigned char> row(1 + 3 * static_cast<std::size_t>(width));  // filter byte 0: none
  std::vector<unsigned char> buffer(1 << 16);
  // Sends the filled part of the buffer as one IDAT chunk and empties it for reuse. A PNG may
  // split its compressed data over several such chunks, and an empty buffer adds none.
  const auto drain = [&] {
    const std::size_t produced = buffer.size() - z.avail_out;
    if (produced) Chunk(out, "IDAT", buffer.data(), produced);
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
  };
  z.next_out = buffer.data();
  z.avail_out = static_cast<uInt>(buffer.size());
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = pixels + y * stride;
    // Starts after the filter byte, which therefore keeps its initial 0 in every row.
    unsigned char* dst = row.data() + 1;
    for (int x = 0; x < width; ++x, src += 4, dst += 3) {
      std::uint32_t p;
      // Copied rather than read through a cast pointer, so the pixels need no particular
      // alignment.
      std::memcpy(&p, src, 4);
      dst[0] = static_cast<unsigned char>(p >> 16);
      dst[1] = static_cast<unsigned char>(p >> 8);
      dst[2] = static_cast<unsigned char>(p);
    }
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    // The row buffer is reused for the next line, so zlib must have consumed all of it first.
    while (z.avail_in) {
      deflate(&z, Z_NO_FLUSH);
      if (!z.avail_out) drain();
    }
  }
  while (deflate(&z, Z_FINISH) == Z_OK) drain();
  // The loop above ends when the stream does, with the last compressed bytes still in the buffer.
  drain();
  deflateEnd(&z);
  Chunk(out, "IEND", nullptr, 0);
  return out;
}

// Returns an empty string on success, otherwise the path and the reason. When a writer is supplied
// it replaces the file access here, and its answer is passed on unchanged.
std::string WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                     std::ptrdiff_t stride, double dpi, const PngFileWriter& write) {
  const std::string png = EncodePng(pixels, width, height, stride, dpi);
  if (write) return write(path, png);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return path + ": " + std::strerror(errno);
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // Kept now because fclose may overwrite errno.
  const int error = errno;
  // The fclose comes first in the condition so that the file is closed even after a short write.
  // It can fail on its own when buffered bytes reach the disk only then; in both cases the
  // incomplete file is removed.
  if (std::fclose(file) != 0 || !written) {
    std::remove(path.c_str());
    return path + ": " + std::strerror(written ? errno : error);
  }
  return {};
}

}  // namespace virelo::render
