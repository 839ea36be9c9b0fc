// One picture decoder through the library's picture loading: the input is
// written to a file named with the decoder's extension (VIRELO_FUZZ_EXTENSION)
// and loaded. A picture that loads must be drawable: pixels for every point
// of its size, paths whose verbs have their points, finite coordinates.
#include <cmath>
#include <variant>

#include "fuzz_support.h"
#include "platform/errors.h"
#include "pictures/pictures.h"

namespace {

using namespace virelo::pictures;
using virelo::platform::PlatformError;

std::string g_path;

bool Finite(double v) { return std::isfinite(v); }

void Check(const PictureBitmap& b) {
  if (b.width <= 0 || b.height <= 0 || !b.rgba) __builtin_trap();
  if (b.rgba->size() != static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) * 4) __builtin_trap();
  // JPEG data handed to a PDF as it is: grey or colour, never empty.
  if (b.jpeg && (b.jpeg->empty() || (b.jpegComponents != 1 && b.jpegComponents != 3))) __builtin_trap();
}

void Check(const PictureRecord& record) {
  if (record.clipped && !(Finite(record.clip.x) && Finite(record.clip.y) && Finite(record.clip.w) && Finite(record.clip.h)))
    __builtin_trap();
  if (const auto* path = std::get_if<PicturePath>(&record.shape)) {
    std::size_t needed = 0;
    for (const PicturePath::Verb verb : path->verbs) {
      needed += verb == PicturePath::Verb::Curve ? 3 : verb == PicturePath::Verb::Close ? 0 : 1;
    }
    if (needed != path->points.size() || !Finite(path->pen.width)) __builtin_trap();
    for (const PicturePoint& p : path->points) {
      if (!Finite(p.x) || !Finite(p.y)) __builtin_trap();
    }
  } else if (const auto* text = std::get_if<PictureText>(&record.shape)) {
    if (!Finite(text->size) || !Finite(text->at.x) || !Finite(text->at.y)) __builtin_trap();
  } else if (const auto* image = std::get_if<PictureImage>(&record.shape)) {
    Check(image->bitmap);
    if (!Finite(image->rect.x) || !Finite(image->rect.y) || !Finite(image->rect.w) || !Finite(image->rect.h))
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = virelo::fuzz::ScratchPath(VIRELO_FUZZ_EXTENSION);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  virelo::fuzz::WriteFile(g_path, data, size);
  std::shared_ptr<const Picture> picture;
  try {
    picture = LoadPicture(g_path);
  } catch (const PlatformError&) {
    return 0;  // refused with a reason: what a bad file should get
  }
  if (!Finite(picture->width) || !Finite(picture->height) || picture->width < 0 || picture->height < 0)
    __builtin_trap();
  if (const auto* bitmap = std::get_if<PictureBitmap>(&picture->content)) {
    Check(*bitmap);
  } else {
    for (const PictureRecord& record : std::get<std::vector<PictureRecord>>(picture->content)) Check(record);
  }
  return 0;
}
