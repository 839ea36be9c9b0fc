/*
 * Turns a picture file into a shared, immutable picture and hands out the same object again while
 * someone still holds it and the file looks unchanged. LoadPicture lets the extension alone choose
 * the decoder, takes the file's status, searches the cache and reads the bytes only on a miss.
 * Fail turns its own refusals and a decoder's BadPicture into one PlatformError, so callers handle
 * a single type for them.
 */
#include "platform/pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/errors.h"
#include "platform/picture_formats.h"
#include "platform/system.h"
#include "texts/texts.h"

namespace virelo::platform {
namespace {

using pictures::BadPicture;

enum class Kind { Bmp, Ico, Wmf, Emf, Unknown };

std::string Extension(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t dot = file.find_last_of('.');
  // A dot before the last slash belongs to a folder: in "/a.b/logo" the dot is at 2 and the slash
  // at 4, so there is no extension.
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
  return Kind::Unknown;
}

[[noreturn]] void Fail(const std::string& file, const std::string& reason) {
  throw PlatformError(texts::CannotLoadPicture(file, reason));
}

// Detail bands give the same file record after record. Only pictures still in
// use are remembered, so nothing outlives the pages that show it.
struct CacheEntry {
  std::string file;
  std::int64_t modifiedNs;
  std::uint64_t size;
  std::weak_ptr<const Picture> picture;
};
std::vector<CacheEntry> cache;

bool Same(const CacheEntry& e, const std::string& file, const FileStatus& st) {
  return e.file == file && e.size == st.size && e.modifiedNs == st.modifiedNs;
}

}  // namespace

std::shared_ptr<const Picture> LoadPicture(const std::string& file) {
  const Kind kind = KindOf(Extension(file));
  if (kind == Kind::Unknown) {
    const std::string ext = Extension(file);
    Fail(file, ext.empty() ? "the file name has no picture extension" : "unknown picture file extension (." + ext + ")");
  }
  const FileStatus st = StatFile(file);
  if (!st.error.empty()) Fail(file, st.error);
  if (st.kind != FileKind::Regular) Fail(file, "not a file");

  // Dropped before the search, so dead entries do not pile up as pictures come and go.
  std::erase_if(cache, [](const CacheEntry& e) { return e.picture.expired(); });
  for (const CacheEntry& e : cache) {
    if (!Same(e, file, st)) continue;
    if (auto picture = e.picture.lock()) return picture;
  }

  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, std::strerror(errno));
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) Fail(file, "read error");
  if (bytes.empty()) Fail(file, "the file is empty");

  Picture decoded;
  try {
    switch (kind) {
      case Kind::Bmp: decoded = pictures::DecodeBitmap(bytes, pictures::BitmapKind::Bmp); break;
      case Kind::Ico: decoded = pictures::DecodeBitmap(bytes, pictures::BitmapKind::Ico); break;
      case Kind::Wmf: decoded = pictures::DecodeWmf(bytes); break;
      case Kind::Emf: decoded = pictures::DecodeEmf(bytes); break;
      // Refused at the top already; listed so that the switch covers the whole enum.
      case Kind::Unknown: break;
    }
  } catch (const BadPicture& e) {
    Fail(file, e.what());
  }
  auto picture = std::make_shared<const Picture>(std::move(decoded));
  // The stamp was taken before the bytes were read: a write in between leaves an old stamp here,
  // and the next call decodes again.
  cache.push_back({file, st.modifiedNs, st.size, picture});
  return picture;
}

}  // namespace virelo::platform
