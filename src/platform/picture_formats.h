// The decoders behind LoadPicture, one per format family. Each takes the
// file's bytes and throws BadPicture with the reason when it cannot decode them.
#pragma once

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

std::shared_ptr<const render::Picture> DecodeBitmap(const std::string& bytes, BitmapKind kind);
std::shared_ptr<const render::Picture> DecodeWmf(const std::string& bytes);
std::shared_ptr<const render::Picture> DecodeEmf(const std::string& bytes);

}  // namespace virelo::platform::pictures
