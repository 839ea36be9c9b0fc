// Bitmap pixels through GDI, into straight RGBA: SetDIBits converts every
// bitmap layout (RLE included) into one 32-bit DIB section; icons come from
// CreateIconFromResourceEx and are read back with their mask or alpha; the
// PNG images of icons, PNG and JPEG pictures through the Windows Imaging
// Component (which does not apply a JPEG's orientation tag either).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "pictures/picture_formats.h"
#include "platform/dib_win32.h"

namespace virelo::pictures {
namespace {

// Pixels of width × height, top row first, blue-green-red-x, in a DIB
// section that GDI writes into.
class Pixels {
 public:
  Pixels(HDC dc, int width, int height) : dc_(dc), width_(width), height_(height) {
    BITMAPINFO info = platform::TopDown32(width, height);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_ || !bits) throw BadPicture(texts::kPictureTooLarge);
    bits_ = static_cast<std::uint8_t*>(bits);
  }
  ~Pixels() { DeleteObject(bitmap_); }
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;

  HBITMAP bitmap() const { return bitmap_; }
  const std::uint8_t* bits() const {
    GdiFlush();
    return bits_;
  }
  std::size_t count() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  HDC dc_;
  int width_, height_;
  HBITMAP bitmap_ = nullptr;
  std::uint8_t* bits_ = nullptr;
};

class MemoryDc {
 public:
  MemoryDc() : dc_(CreateCompatibleDC(nullptr)) {
    if (!dc_) throw BadPicture(texts::kNoPictureDeviceContext);
  }
  ~MemoryDc() { DeleteDC(dc_); }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};

std::shared_ptr<std::vector<std::uint8_t>> Opaque(const Pixels& pixels) {
  auto rgba = std::make_shared<std::vector<std::uint8_t>>(pixels.count() * 4);
  const std::uint8_t* s = pixels.bits();
  std::uint8_t* d = rgba->data();
  for (std::size_t i = 0; i < pixels.count(); ++i, s += 4, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
  return rgba;
}

PictureBitmap DecodeBmp(const std::string& b) {
  // The headers are checked (DecodeBitmap): the file header, an info header
  // and, for uncompressed rows, all of the rows are there. GDI reads the
  // colour table and compressed data up to what the header says, so it gets
  // copies that hold at least that much.
  const std::size_t offBits = Le32(b, 10), headerSize = Le32(b, 14);
  const bool core = headerSize == 12;
  const int width = core ? Le16(b, 18) : std::abs(static_cast<std::int32_t>(Le32(b, 18)));
  const int height = core ? Le16(b, 20) : std::abs(static_cast<std::int32_t>(Le32(b, 22)));
  const unsigned bitCount = core ? Le16(b, 24) : Le16(b, 28);
  if (width == 0 || height == 0) throw BadPicture(texts::kBitmapNoPixels);
  constexpr std::size_t kMostHeader = 124, kMostTable = 256 * 4, kMasks = 16;
  std::vector<std::uint8_t> header(kMostHeader + kMasks + kMostTable, 0);
  const std::size_t end = std::min(offBits > 14 ? offBits : b.size(), b.size());
  std::memcpy(header.data(), b.data() + 14, std::min(end - 14, header.size()));
  if (!core) {
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    info->biSize = static_cast<DWORD>(std::min(headerSize, kMostHeader));
    // Colours beyond what the depth can index are never used; above 8 bits
    // the table is only a hint.
    if (bitCount <= 8) info->biClrUsed = std::min<DWORD>(info->biClrUsed, 1u << bitCount);
    else info->biClrUsed = 0;
  }
  if (offBits > b.size()) throw BadPicture(texts::kPictureTruncated);
  // Compressed data ends with its end-of-bitmap mark, here if not before.
  std::string bits = b.substr(offBits);
  if (!core) {
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    if (info->biCompression == BI_RLE8 || info->biCompression == BI_RLE4) {
      bits.append("\0\1", 2);
      info->biSizeImage = static_cast<DWORD>(bits.size());
    }
  }
  MemoryDc dc;
  Pixels pixels(dc, width, height);
  if (SetDIBits(dc, pixels.bitmap(), 0, static_cast<UINT>(height), bits.data(),
                reinterpret_cast<const BITMAPINFO*>(header.data()), DIB_RGB_COLORS) == 0) {
    throw BadPicture(texts::kPictureDataDamaged);
  }
  auto rgba = Opaque(pixels);
  bool opaque = true;
  // GDI keeps no alpha; a 32-bit bitmap whose header gives it a mask has it
  // in its rows, which the header checks found complete.
  const std::uint32_t alphaMask = headerSize >= 56 && bitCount == 32 ? Le32(b, 14 + 52) : 0;
  const std::uint32_t compression = core ? 0 : Le32(b, 30);
  if (alphaMask != 0 && (compression == BI_BITFIELDS || compression == 6 /* alpha bit fields */)) {
    int shift = 0;
    while (!((alphaMask >> shift) & 1)) ++shift;
    const std::uint32_t most = alphaMask >> shift;
    const bool topDown = static_cast<std::int32_t>(Le32(b, 22)) < 0;
    for (int y = 0; y < height; ++y) {
      const std::size_t row = offBits + static_cast<std::size_t>(topDown ? y : height - 1 - y) * width * 4;
      for (int x = 0; x < width; ++x) {
        const std::uint32_t a = (Le32(b, row + static_cast<std::size_t>(x) * 4) & alphaMask) >> shift;
        const auto value = static_cast<std::uint8_t>((std::uint64_t{a} * 255 + most / 2) / most);
        (*rgba)[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = value;
        opaque = opaque && value == 255;
      }
    }
  }
  return {width, height, std::move(rgba), opaque};
}

// An icon's bitmap as 32-bit rows, top row first.
bool Read(HDC dc, HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& out) {
  BITMAPINFO info = platform::TopDown32(width, height);
  out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), out.data(), &info, DIB_RGB_COLORS) == height;
}

// Releases a COM object when it goes.
template <class T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** operator&() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread, as long as the decoding takes; a thread the
// host set up in another mode already has it.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
    if (FAILED(hr_) && hr_ != RPC_E_CHANGED_MODE) throw BadPicture(texts::kPictureDecoderNotStarted);
  }
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

// damaged: what a refusal says.
PictureBitmap DecodeEncoded(const BYTE* data, std::size_t size, const GUID& format, const char* damaged) {
  ComScope com;
  PictureBitmap bitmap;
  {
    const auto check = [damaged](HRESULT hr) {
      if (FAILED(hr)) throw BadPicture(damaged);
    };
    Com<IWICImagingFactory> factory;
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory)))) {
      throw BadPicture(texts::kNoPictureDecoder);
    }
    check(factory->CreateStream(&stream));
    check(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)));
    check(factory->CreateDecoder(format, nullptr, &decoder));
    check(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand));
    check(decoder->GetFrame(0, &frame));
    check(factory->CreateFormatConverter(&converter));
    // Blue-green-red-alpha, straight: every decoder converts into it.
    check(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                WICBitmapPaletteTypeCustom));
    UINT width = 0, height = 0;
    check(converter->GetSize(&width, &height));
    // The header checks saw the picture's own size; the decoder must agree.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPixels) throw BadPicture(damaged);
    auto rgba = std::make_shared<std::vector<std::uint8_t>>(std::size_t{width} * height * 4);
    check(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(rgba->size()), rgba->data()));
    bool opaque = true;
    for (std::size_t i = 0; i < rgba->size(); i += 4) {
      std::swap((*rgba)[i], (*rgba)[i + 2]);
      opaque = opaque && (*rgba)[i + 3] == 255;
    }
    bitmap = {static_cast<int>(width), static_cast<int>(height), std::move(rgba), opaque};
  }
  return bitmap;
}

PictureBitmap DecodeIco(const std::string& b) {
  constexpr std::size_t entry = 6;  // the one image, the one to draw (DecodeBitmap)
  const std::size_t size = Le32(b, entry + 8), offset = Le32(b, entry + 12);
  if (b.compare(offset, 8, "\x89PNG\r\n\x1a\n", 8) == 0) {
    return DecodeEncoded(reinterpret_cast<const BYTE*>(b.data() + offset), size, GUID_ContainerFormatPng,
                         texts::kIconPngDamaged);
  }
  if (size < 40) throw BadPicture(texts::kPictureDataDamaged);
  // The entry's own header knows sizes above 255.
  std::vector<BYTE> image(b.begin() + static_cast<std::ptrdiff_t>(offset),
                          b.begin() + static_cast<std::ptrdiff_t>(offset + size));
  int width = static_cast<unsigned char>(b[entry]), height = static_cast<unsigned char>(b[entry + 1]);
  if (width == 0) width = 256;
  if (height == 0) height = 256;
  const std::string own = b.substr(offset, 24);
  if (Le32(own, 0) == 40) {
    width = std::abs(static_cast<std::int32_t>(Le32(own, 4))), height = std::abs(static_cast<std::int32_t>(Le32(own, 8))) / 2;
  }
  if (width <= 0 || height <= 0) throw BadPicture(texts::kPictureDataDamaged);
  HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000, width,
                                        height, LR_DEFAULTCOLOR);
  if (!icon) throw BadPicture(texts::kPictureDataDamaged);
  ICONINFO parts{};
  const bool got = GetIconInfo(icon, &parts);
  DestroyIcon(icon);
  if (!got) throw BadPicture(texts::kPictureDataDamaged);
  MemoryDc dc;
  std::vector<std::uint8_t> color, mask;
  // A monochrome icon's mask is twice as high: the AND mask over its image.
  const bool ok = parts.hbmColor ? Read(dc, parts.hbmColor, width, height, color) && Read(dc, parts.hbmMask, width, height, mask)
                                 : Read(dc, parts.hbmMask, width, height * 2, mask);
  if (parts.hbmColor) DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  if (!ok) throw BadPicture(texts::kPictureDataDamaged);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::uint8_t* image32 = parts.hbmColor ? color.data() : mask.data() + count * 4;
  // An alpha channel, where the image has one, says more than the mask.
  bool hasAlpha = false;
  for (std::size_t i = 0; parts.hbmColor && i < count && !hasAlpha; ++i) hasAlpha = color[i * 4 + 3] != 0;
  auto rgba = std::make_shared<std::vector<std::uint8_t>>(count * 4);
  bool opaque = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* s = image32 + i * 4;
    std::uint8_t* d = rgba->data() + i * 4;
    const bool masked = mask[i * 4] != 0;  // white in the AND mask: the background shows
    d[0] = s[2], d[1] = s[1], d[2] = s[0];
    d[3] = hasAlpha ? s[3] : masked ? 0 : 255;
    opaque = opaque && d[3] == 255;
  }
  return {width, height, std::move(rgba), opaque};
}

}  // namespace

PictureBitmap DecodeBitmapPixels(const std::string& bytes, BitmapKind kind) {
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  switch (kind) {
    case BitmapKind::Bmp: return DecodeBmp(bytes);
    case BitmapKind::Ico: return DecodeIco(bytes);
    case BitmapKind::Png: return DecodeEncoded(data, bytes.size(), GUID_ContainerFormatPng, texts::kPictureDataDamaged);
    case BitmapKind::Jpeg:
      return DecodeEncoded(data, bytes.size(), GUID_ContainerFormatJpeg, texts::kPictureDataDamaged);
  }
  throw BadPicture(texts::kPictureDataDamaged);
}

}  // namespace virelo::pictures
