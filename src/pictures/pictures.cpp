#include "pictures/pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "pictures/picture_formats.h"
#include "platform/system.h"
#include "texts/texts.h"

namespace virelo::pictures {
namespace {

using pictures::BadPicture;
using pictures::BitmapKind;

// Encoded: PNG or JPEG, whichever the file's signature says.
enum class Kind { Bmp, Ico, Png, Jpeg, Encoded, Wmf, Emf, Unknown };

std::string Extension(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = file.substr(dot + 1);
  for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return ext;
}

Kind KindOf(const std::string& ext) {
  if (ext == "bmp") return Kind::Bmp;
  if (ext == "ico") return Kind::Ico;
  if (ext == "wmf") return Kind::Wmf;
  if (ext == "emf") return Kind::Emf;
  if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "jpe") return Kind::Encoded;
  return Kind::Unknown;
}

[[noreturn]] void Fail(const std::string& file, const std::string& reason) {
  throw platform::PlatformError(texts::CannotLoadPicture(file, reason));
}

// Detail bands give the same file record after record. Only pictures still in
// use are remembered, so nothing outlives the pages that show it. The key is
// the bytes read, compared whole, not the file's times: a file rewritten
// within the clock's resolution, or given its old time back, keeps them.
struct Loaded {
  Kind kind;
  std::string bytes;
  Picture picture;
};
std::vector<std::weak_ptr<const Loaded>> cache;

// The signature and the sizes the headers state are checked before the rest
// of the file is read, and only what they say the picture takes is read.
std::string ReadPicture(const std::string& file, Kind& kind, std::uint64_t fileSize) {
  if (fileSize == 0) Fail(file, texts::kPictureFileEmpty);
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, std::strerror(errno));
  std::string bytes;
  const auto readTo = [&](std::uint64_t n) {
    n = std::min(n, fileSize);
    if (bytes.size() >= n) return;
    const std::size_t had = bytes.size();
    bytes.resize(static_cast<std::size_t>(n));
    in.read(bytes.data() + had, static_cast<std::streamsize>(n - had));
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    if (in.bad()) Fail(file, texts::kPictureReadError);
  };
  const pictures::FileHead head = [&](std::size_t n) -> const std::string& {
    readTo(n);
    return bytes;
  };
  if (kind == Kind::Encoded) {
    const std::optional<BitmapKind> encoded = pictures::EncodedKind(head(8));
    if (!encoded) Fail(file, texts::kNotPngOrJpeg);
    kind = *encoded == BitmapKind::Png ? Kind::Png : Kind::Jpeg;
  }
  std::uint64_t extent = 0;
  try {
    switch (kind) {
      case Kind::Bmp: extent = pictures::BitmapExtent(head, fileSize, pictures::BitmapKind::Bmp); break;
      case Kind::Ico: extent = pictures::BitmapExtent(head, fileSize, pictures::BitmapKind::Ico); break;
      case Kind::Png: extent = pictures::BitmapExtent(head, fileSize, BitmapKind::Png); break;
      case Kind::Jpeg: extent = pictures::BitmapExtent(head, fileSize, BitmapKind::Jpeg); break;
      case Kind::Wmf: extent = pictures::WmfExtent(head, fileSize); break;
      case Kind::Emf: extent = pictures::EmfExtent(head, fileSize); break;
      case Kind::Encoded:
      case Kind::Unknown: break;
    }
  } catch (const BadPicture& e) {
    Fail(file, e.what());
  }
  readTo(extent);
  // Shorter than its size said a moment ago: changed while being read.
  if (bytes.size() < std::min(extent, fileSize)) Fail(file, texts::kPictureTruncated);
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(extent, bytes.size())));
  return bytes;
}

}  // namespace

std::shared_ptr<const Picture> LoadPicture(const std::string& file) {
  Kind kind = KindOf(Extension(file));
  if (kind == Kind::Unknown) {
    const std::string ext = Extension(file);
    Fail(file, ext.empty() ? texts::kPictureNoExtension : texts::UnknownPictureExtension(ext));
  }
  const platform::FileStatus st = platform::StatFile(file);
  if (!st.error.empty()) Fail(file, st.error);
  if (st.kind != platform::FileKind::Regular) Fail(file, texts::kPictureNotAFile);
  std::string bytes = ReadPicture(file, kind, st.size);

  std::erase_if(cache, [](const std::weak_ptr<const Loaded>& e) { return e.expired(); });
  for (const std::weak_ptr<const Loaded>& e : cache) {
    const auto loaded = e.lock();
    if (loaded && loaded->kind == kind && loaded->bytes == bytes) {
      return std::shared_ptr<const Picture>(loaded, &loaded->picture);
    }
  }

  Picture decoded;
  try {
    switch (kind) {
      case Kind::Bmp: decoded = pictures::DecodeBitmap(bytes, pictures::BitmapKind::Bmp); break;
      case Kind::Ico: decoded = pictures::DecodeBitmap(bytes, pictures::BitmapKind::Ico); break;
      case Kind::Png: decoded = pictures::DecodeBitmap(bytes, BitmapKind::Png); break;
      case Kind::Jpeg: decoded = pictures::DecodeBitmap(bytes, BitmapKind::Jpeg); break;
      case Kind::Wmf: decoded = pictures::DecodeWmf(bytes); break;
      case Kind::Emf: decoded = pictures::DecodeEmf(bytes); break;
      case Kind::Encoded:
      case Kind::Unknown: break;
    }
  } catch (const BadPicture& e) {
    Fail(file, e.what());
  }
  // The bytes stay with the picture, and go with it.
  auto loaded = std::make_shared<const Loaded>(Loaded{kind, std::move(bytes), std::move(decoded)});
  cache.push_back(loaded);
  return std::shared_ptr<const Picture>(loaded, &loaded->picture);
}

}  // namespace virelo::pictures
