// Prints, per bitmap, icon, PNG or JPEG file given, what the system's decoder makes of
// it: size, whether it is opaque and a hash of its RGBA pixels (the colour
// of a fully transparent pixel counts as black: decoders differ there and it
// is never seen), or the reason it was refused. Built for Linux and for
// Windows: the two outputs must be the same.
//   picture_pixels FILE...
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "pictures/picture_formats.h"

namespace pictures = virelo::pictures;



int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
      std::printf("%s: cannot read\n", name.c_str());
      return 1;
    }
    const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
    const pictures::BitmapKind kind = ext == ".ico"   ? pictures::BitmapKind::Ico
                                      : ext == ".png" ? pictures::BitmapKind::Png
                                      : ext == ".jpg" ? pictures::BitmapKind::Jpeg
                                                      : pictures::BitmapKind::Bmp;
    try {
      const virelo::pictures::Picture picture = pictures::DecodeBitmap(bytes.str(), kind);
      const auto& bitmap = std::get<virelo::pictures::PictureBitmap>(picture.content);
      std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
      const auto& rgba = *bitmap.rgba;
      for (std::size_t p = 0; p + 3 < rgba.size(); p += 4) {
        for (std::size_t c = 0; c < 4; ++c) {
          hash = (hash ^ (rgba[p + 3] == 0 ? 0 : rgba[p + c])) * 1099511628211ull;
        }
      }
      std::printf("%s: %dx%d %s %016llx\n", name.c_str(), bitmap.width, bitmap.height,
                  bitmap.opaque ? "opaque" : "alpha", static_cast<unsigned long long>(hash));
    } catch (const pictures::BadPicture&) {
      std::printf("%s: refused\n", name.c_str());
    } catch (const std::exception& e) {
      std::printf("%s: error %s\n", name.c_str(), e.what());
    }
  }
  return 0;
}
