// Picture files: Windows bitmaps, icons, metafiles and enhanced metafiles.
#pragma once

#include <memory>
#include <string>

#include "render/picture.h"

namespace virelo::platform {

// Loads the picture a file holds; its kind follows the file name's extension
// (.bmp, .ico, .wmf, .emf, in any letter case). Bitmaps and icons measure one
// point per 0.75 pixel (96 pixels an inch); metafiles keep the size they
// were drawn for and stay vector drawings. A file loaded before and unchanged
// since (same modification time and size) is not decoded again while its
// picture is in use. Throws PlatformError naming the file and the reason.
std::shared_ptr<const render::Picture> LoadPicture(const std::string& file);

}  // namespace virelo::platform
