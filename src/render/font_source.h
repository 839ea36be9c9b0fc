// Where font files come from: one source per system (fontconfig here). The
// text engine asks it for the face that stands for a requested family and
// style, and for a face that holds a character the first one lacks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "render/text.h"

namespace virelo::render {

struct FontFile {
  std::string path;  // empty where the system names faces rather than files
  unsigned index = 0;
  // Where there is no path: the face's bytes (a font file, or a collection
  // that index picks from), and how the system's own drawing selects the
  // face again (GDI: a LOGFONT face name, weight and slant). The name and
  // style also tell faces apart.
  std::shared_ptr<const std::string> data;
  std::string systemName;
  int systemWeight = 400;
  bool systemItalic = false;
  // The face is lighter or more upright than the request: the backends
  // embolden or slant it.
  bool syntheticBold = false, syntheticItalic = false;
};

class FontSource {
 public:
  virtual ~FontSource() = default;
  // The face the system matches to the request (an unknown family gives the
  // default sans face); none only when the system has no fonts at all.
  virtual std::optional<FontFile> Match(const FontRequest& request) = 0;
  // A face like the request that holds the character; none when no font does.
  virtual std::optional<FontFile> Covering(const FontRequest& request, std::uint32_t codepoint) = 0;
};

std::unique_ptr<FontSource> SystemFontSource();

}  // namespace virelo::render
