// Windows bitmaps, icons, PNG and JPEG pictures: our own checks of the
// headers, then the system's decoder.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pictures/picture_formats.h"

namespace virelo::pictures {
namespace {

constexpr double kPointsPerPixel = 0.75;  // bitmaps are drawn at 96 pixels an inch
constexpr std::size_t kBmpHead = 14 + 124 + 16;  // file header, the largest info header, four masks
// Icons hold images of at most 256 pixels a side; this leaves room for
// generous PNG images while keeping a bogus directory from driving reads.
constexpr std::uint64_t kMaxIconBytes = std::uint64_t{16} << 20;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

std::uint32_t Be32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

[[noreturn]] void TooLarge(std::uint64_t width, std::uint64_t height) {
  throw BadPicture(texts::PictureTooLarge(width, height, kMaxPixels));
}

bool ValidDepth(std::uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Colour table entries: a palette depth may state fewer than it can index,
// never more; deeper pixels need no table, but one that is stated must be
// in the file.
std::uint64_t TableColours(std::uint32_t bits, std::uint64_t stated) {
  if (bits > 8) return stated;
  if (stated > (1u << bits)) throw BadPicture(texts::kColourTableTooLarge);
  return stated ? stated : 1u << bits;
}

// b holds the first kBmpHead bytes of a bitmap file of fileSize bytes (all
// of it when shorter). gdk-pixbuf would allocate what the header states and
// draw what there is of a cut-off file, so every size is checked here.
std::uint64_t CheckBmp(const std::string& b, std::uint64_t fileSize) {
  if (b.size() < 18 || b[0] != 'B' || b[1] != 'M') throw BadPicture(texts::kNotABitmap);
  const std::uint64_t offBits = Le32(b, 10);
  const std::uint32_t headerSize = Le32(b, 14);
  if (headerSize != 12 && (headerSize < 40 || headerSize > 124)) throw BadPicture(texts::kBitmapHeaderDamaged);
  if (14 + headerSize > b.size()) throw BadPicture(texts::kPictureTruncated);
  std::int64_t width, height;
  std::uint32_t bitCount, compression = 0;
  std::uint64_t stated = 0, sizeImage = 0, entry = 4, masks = 0;
  if (headerSize == 12) {
    width = Le16(b, 18), height = Le16(b, 20), bitCount = Le16(b, 24), entry = 3;
  } else {
    width = static_cast<std::int32_t>(Le32(b, 18)), height = static_cast<std::int32_t>(Le32(b, 22));
    bitCount = Le16(b, 28), compression = Le32(b, 30), sizeImage = Le32(b, 34), stated = Le32(b, 46);
  }
  if (height < 0) height = -height;  // a top-down bitmap
  if (width <= 0 || height == 0) throw BadPicture(texts::kBitmapNoPixels);
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  if (w * h > kMaxPixels) TooLarge(w, h);
  if (!ValidDepth(bitCount)) throw BadPicture(texts::UnsupportedBitDepth(bitCount));
  switch (compression) {
    case 0: break;
    case 1:  // run-length, 8 bits
    case 2:  // run-length, 4 bits
      if (bitCount != (compression == 1 ? 8u : 4u)) throw BadPicture(texts::kBitmapHeaderDamaged);
      break;
    case 3:  // bit fields; the first version of the header is followed by the masks
    case 6:  // with alpha
      if (bitCount != 16 && bitCount != 32) throw BadPicture(texts::kBitmapHeaderDamaged);
      if (headerSize == 40) masks = compression == 3 ? 12 : 16;
      break;
    case 4:
    case 5: throw BadPicture(texts::kEncodedInsideBitmap);
    default: throw BadPicture(texts::kBitmapHeaderDamaged);
  }
  const std::uint64_t tableEnd = 14 + headerSize + masks + TableColours(bitCount, stated) * entry;
  if (tableEnd > fileSize) throw BadPicture(texts::kColourTablePastEnd);
  if (offBits > fileSize) throw BadPicture(texts::kPictureTruncated);
  std::uint64_t pixelsEnd;
  if (compression == 1 || compression == 2) {
    // Run-length data has only its stated size; at most two bytes a pixel
    // and an end mark per row are ever needed.
    const std::uint64_t most = (2 * w + 2) * h + 2;
    if (sizeImage > fileSize - offBits) throw BadPicture(texts::kPictureTruncated);
    pixelsEnd = offBits + std::min(sizeImage ? sizeImage : fileSize - offBits, most);
  } else {
    pixelsEnd = offBits + (w * bitCount + 31) / 32 * 4 * h;
    if (pixelsEnd > fileSize) throw BadPicture(texts::kPictureTruncated);
  }
  return std::max(tableEnd, pixelsEnd);
}

struct IconImage {
  std::size_t entry, offset, size;
};

// b holds the directory of an icon file of fileSize bytes; gives how much
// of the file its images take.
std::uint64_t CheckIcoDirectory(const FileHead& head, std::uint64_t fileSize) {
  const std::string& start = head(6);
  if (start.size() < 6 || Le16(start, 0) != 0 || (Le16(start, 2) != 1 && Le16(start, 2) != 2)) {
    throw BadPicture(texts::kNotAnIcon);
  }
  const std::size_t count = Le16(start, 4);
  if (count == 0) throw BadPicture(texts::kIconNoImage);
  const std::uint64_t directoryEnd = 6 + 16 * count;
  if (directoryEnd > fileSize) throw BadPicture(texts::kPictureTruncated);
  const std::string& b = head(directoryEnd);
  std::uint64_t extent = directoryEnd;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::uint64_t end = std::uint64_t{Le32(b, entry + 8)} + Le32(b, entry + 12);
    if (end > fileSize) throw BadPicture(texts::kPictureTruncated);
    extent = std::max(extent, end);
  }
  if (extent > kMaxIconBytes) throw BadPicture(texts::kIconTooLarge);
  return extent;
}

// The image an icon file is drawn with: the largest, then the deepest.
IconImage BestIcon(const std::string& b) {
  std::size_t best = 6;
  std::uint64_t bestScore = 0;
  for (std::size_t i = 0, count = Le16(b, 4); i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const unsigned w = static_cast<unsigned char>(b[entry]), h = static_cast<unsigned char>(b[entry + 1]);
    const std::uint64_t score = (std::uint64_t{w ? w : 256u} * (h ? h : 256u)) << 8 | (Le16(b, entry + 6) & 0xFF);
    if (score > bestScore) best = entry, bestScore = score;
  }
  return {best, Le32(b, best + 12), Le32(b, best + 8)};
}

// The chosen image's own header: a PNG image's size, or a bitmap's size,
// depth, colours and rows (its colour rows, then its mask), within the image.
void CheckIconImage(const std::string& b, const IconImage& image) {
  const std::size_t at = image.offset;
  if (image.size >= 8 && b.compare(at, 8, kPngSignature, 8) == 0) {
    if (image.size < 33 || Be32(b, at + 8) != 13 || b.compare(at + 12, 4, "IHDR") != 0) {
      throw BadPicture(texts::kIconPngDamaged);
    }
    const std::uint64_t w = Be32(b, at + 16), h = Be32(b, at + 20);
    if (w == 0 || h == 0) throw BadPicture(texts::kIconPngDamaged);
    if (w * h > kMaxPixels) TooLarge(w, h);
    return;
  }
  if (image.size < 40) throw BadPicture(texts::kIconImageDamaged);
  const std::uint32_t headerSize = Le32(b, at);
  const std::int64_t width = static_cast<std::int32_t>(Le32(b, at + 4));
  const std::int64_t height = static_cast<std::int32_t>(Le32(b, at + 8)) / 2;  // colour rows, then the mask's
  const std::uint32_t bitCount = Le16(b, at + 14);
  if (headerSize < 40 || headerSize > image.size || Le32(b, at + 16) != 0) {
    throw BadPicture(texts::kIconImageDamaged);
  }
  if (width <= 0 || height <= 0) throw BadPicture(texts::kIconImageNoPixels);
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  if (w * h > kMaxPixels) TooLarge(w, h);
  if (!ValidDepth(bitCount)) throw BadPicture(texts::UnsupportedBitDepth(bitCount));
  const std::uint64_t table = TableColours(bitCount, Le32(b, at + 32)) * 4;
  const std::uint64_t rows = (w * bitCount + 31) / 32 * 4 * h, mask = (w + 31) / 32 * 4 * h;
  if (headerSize + table + rows + mask > image.size) throw BadPicture(texts::kIconImageDamaged);
}

// An icon file of that one image, which every decoder takes as its picture.
std::string OneImage(const std::string& b, const IconImage& image) {
  std::string one = b.substr(0, 4) + std::string("\1\0", 2) + b.substr(image.entry, 16);
  const std::uint32_t offset = 22;
  for (int i = 0; i < 4; ++i) one[18 + i] = static_cast<char>(offset >> (8 * i) & 0xFF);
  return one + b.substr(image.offset, image.size);
}

std::uint32_t Be16(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]));
}

std::uint64_t CheckEncodedSize(std::uint64_t fileSize) {
  if (fileSize > kMaxEncodedBytes) {
    throw BadPicture(texts::EncodedTooLarge(fileSize, kMaxEncodedBytes));
  }
  return fileSize;
}

// The image header, which must come first: size, and a depth the colour type allows.
std::uint64_t CheckPng(const std::string& b, std::uint64_t fileSize) {
  if (b.size() < 8 || b.compare(0, 8, kPngSignature, 8) != 0) throw BadPicture(texts::kNotAPng);
  if (b.size() < 33) throw BadPicture(texts::kPictureTruncated);
  if (Be32(b, 8) != 13 || b.compare(12, 4, "IHDR") != 0) throw BadPicture(texts::kPngHeaderDamaged);
  const std::uint64_t w = Be32(b, 16), h = Be32(b, 20);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) throw BadPicture(texts::kPngHeaderDamaged);
  if (w * h > kMaxPixels) TooLarge(w, h);
  const unsigned depth = static_cast<unsigned char>(b[24]), type = static_cast<unsigned char>(b[25]);
  const bool depthOk = type == 0   ? depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16
                       : type == 3 ? depth == 1 || depth == 2 || depth == 4 || depth == 8
                       : type == 2 || type == 4 || type == 6 ? depth == 8 || depth == 16
                                                               : false;
  if (!depthOk || b[26] != 0 || b[27] != 0 || static_cast<unsigned char>(b[28]) > 1) {
    throw BadPicture(texts::kPngHeaderDamaged);
  }
  return CheckEncodedSize(fileSize);
}

// Every chunk lies inside the file, up to the image end chunk: a file cut
// short is refused rather than drawn in part.
void CheckPngChunks(const std::string& b) {
  std::uint64_t at = 8;
  while (at + 12 <= b.size()) {
    const std::uint64_t length = Be32(b, static_cast<std::size_t>(at));
    if (length > 0x7FFFFFFF) throw BadPicture(texts::kPngDataDamaged);
    if (b.compare(static_cast<std::size_t>(at) + 4, 4, "IEND") == 0) return;
    at += 12 + length;
  }
  throw BadPicture(texts::kPictureTruncated);
}

struct JpegFrame {
  std::uint64_t width = 0, height = 0;
  int components = 0;
  bool jfif = false, adobe = false;  // markers that say how its colours are coded
  std::size_t offset = 0;            // of the frame header
};

// The segments up to the frame header; every length must stay inside the file.
JpegFrame CheckJpeg(const FileHead& head, std::uint64_t fileSize) {
  const std::string& start = head(2);
  if (start.size() < 2 || start.compare(0, 2, "\xFF\xD8", 2) != 0) throw BadPicture(texts::kNotAJpeg);
  CheckEncodedSize(fileSize);
  JpegFrame frame;
  std::uint64_t at = 2;
  for (;;) {
    const std::string& b = head(static_cast<std::size_t>(at + 4));
    if (at + 4 > b.size()) throw BadPicture(texts::kPictureTruncated);
    if (static_cast<unsigned char>(b[at]) != 0xFF) throw BadPicture(texts::kJpegDataDamaged);
    const unsigned marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length of their own
      at += 2;
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) throw BadPicture(texts::kJpegDataDamaged);
    const std::uint64_t length = Be16(b, static_cast<std::size_t>(at) + 2);
    if (length < 2 || at + 2 + length > fileSize) throw BadPicture(texts::kJpegDataDamaged);
    const std::string& seg = head(static_cast<std::size_t>(at + 2 + length));
    if (seg.size() < at + 2 + length) throw BadPicture(texts::kPictureTruncated);
    const std::size_t body = static_cast<std::size_t>(at) + 4;
    if (marker == 0xE0 && length >= 7 && seg.compare(body, 5, "JFIF\0", 5) == 0) frame.jfif = true;
    if (marker == 0xEE && length >= 7 && seg.compare(body, 5, "Adobe", 5) == 0) frame.adobe = true;
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      // Baseline, extended and progressive Huffman coding: what every
      // decoder and every PDF reader takes.
      if (marker > 0xC2) throw BadPicture(texts::kUnsupportedJpegCoding);
      if (length < 8) throw BadPicture(texts::kJpegHeaderDamaged);
      const unsigned precision = static_cast<unsigned char>(seg[body]);
      if (precision != 8) throw BadPicture(texts::UnsupportedJpegPrecision(precision));
      frame.offset = static_cast<std::size_t>(at);
      frame.height = Be16(seg, body + 1), frame.width = Be16(seg, body + 3);
      frame.components = static_cast<unsigned char>(seg[body + 5]);
      if (frame.width == 0 || frame.height == 0) throw BadPicture(texts::kJpegNoSize);
      if (frame.components != 1 && frame.components != 3 && frame.components != 4) {
        throw BadPicture(texts::UnsupportedJpegColours(frame.components));
      }
      if (length < 8 + 3u * static_cast<unsigned>(frame.components)) throw BadPicture(texts::kJpegHeaderDamaged);
      if (frame.width * frame.height > kMaxPixels) TooLarge(frame.width, frame.height);
      return frame;
    }
    at += 2 + length;
  }
}

}  // namespace

std::uint64_t BitmapExtent(const FileHead& head, std::uint64_t fileSize, BitmapKind kind) {
  switch (kind) {
    case BitmapKind::Bmp: return CheckBmp(head(kBmpHead), fileSize);
    case BitmapKind::Ico: return CheckIcoDirectory(head, fileSize);
    case BitmapKind::Png: return CheckPng(head(33), fileSize);
    case BitmapKind::Jpeg: CheckJpeg(head, fileSize); return fileSize;
  }
  return 0;
}

std::optional<BitmapKind> EncodedKind(const std::string& head) {
  if (head.size() >= 8 && head.compare(0, 8, kPngSignature, 8) == 0) return BitmapKind::Png;
  if (head.size() >= 3 && head.compare(0, 3, "\xFF\xD8\xFF", 3) == 0) return BitmapKind::Jpeg;
  return std::nullopt;
}

Picture DecodeBitmap(const std::string& bytes, BitmapKind kind) {
  const FileHead all = [&bytes](std::size_t) -> const std::string& { return bytes; };
  BitmapExtent(all, bytes.size(), kind);
  PictureBitmap bitmap;
  if (kind == BitmapKind::Png || kind == BitmapKind::Jpeg) {
    JpegFrame frame;
    std::uint64_t w, h;
    if (kind == BitmapKind::Png) {
      CheckPngChunks(bytes);
      w = Be32(bytes, 16), h = Be32(bytes, 20);
    } else {
      frame = CheckJpeg(all, bytes.size());
      // The end mark, after the frame header (a thumbnail before it has its
      // own): a file cut short lacks it.
      const std::size_t end = bytes.rfind("\xFF\xD9", std::string::npos, 2);
      if (end == std::string::npos || end < frame.offset) {
        throw BadPicture(texts::kPictureTruncated);
      }
      w = frame.width, h = frame.height;
    }
    bitmap = DecodeBitmapPixels(bytes, kind);
    // The decoder must draw what the headers said: the size is what the
    // limits were checked on, and what an embedded JPEG states.
    if (static_cast<std::uint64_t>(bitmap.width) != w || static_cast<std::uint64_t>(bitmap.height) != h) {
      throw BadPicture(texts::kPictureDataDamaged);
    }
    // JFIF or Adobe-marked data says how its colours are coded, which a PDF
    // reader then follows; four-component (CMYK) data goes as pixels.
    if (kind == BitmapKind::Jpeg && (frame.components == 1 || (frame.components == 3 && (frame.jfif || frame.adobe)))) {
      bitmap.jpeg = std::make_shared<const std::string>(bytes);
      bitmap.jpegComponents = frame.components;
    }
  } else if (kind == BitmapKind::Bmp) {
    bitmap = DecodeBitmapPixels(bytes, kind);
  } else {
    const IconImage image = BestIcon(bytes);
    CheckIconImage(bytes, image);
    bitmap = DecodeBitmapPixels(OneImage(bytes, image), kind);
  }
  Picture picture;
  picture.width = bitmap.width * kPointsPerPixel;
  picture.height = bitmap.height * kPointsPerPixel;
  picture.content = std::move(bitmap);
  return picture;
}

}  // namespace virelo::pictures
