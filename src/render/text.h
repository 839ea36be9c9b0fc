// Fonts, measuring, shaping and line breaking. One engine serves a whole
// document: the layout shapes every line with it once, and the backends draw
// the glyphs it chose at the positions it measured, so PDF, PNG, print and
// preview break and place text identically.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/display_list.h"
#include "render/utf8.h"

typedef struct hb_face_t hb_face_t;

namespace virelo::render {

struct FontRequest {
  std::string family;  // as the definition names it; the font source finds the face
  double size = 10;    // points
  bool bold = false;
  bool italic = false;
  bool operator==(const FontRequest&) const = default;
};

struct FontMetrics {
  double ascent = 0, descent = 0;  // points, both positive
  double LineHeight() const { return ascent + descent; }
};

// One face of a font file, as a backend embeds or draws it.
struct FaceInfo {
  std::string path;   // the font file; empty where the system gives no file
  unsigned index = 0; // face index within the file
  std::string family, style, postscriptName;
  hb_face_t* face = nullptr;  // owned by the engine; for subsetting and tables
  unsigned unitsPerEm = 1000;
  // In font units, for a PDF font descriptor.
  int ascender = 0, descender = 0, capHeight = 0;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double italicAngle = 0;
  bool fixedPitch = false, serif = false;
  bool syntheticBold = false, syntheticItalic = false;  // the request asked for a style the face lacks
  // How the system's own drawing selects the face, where it names faces
  // rather than files (GDI); empty otherwise.
  std::string systemName;
  int systemWeight = 400;
  bool systemItalic = false;
};

class FontSource;

class TextEngine {
 public:
  // How lines are shaped. Cached: characters of a simple script in a face
  // that has them take their glyph, advance and pair kerning from per-face
  // caches filled by HarfBuzz; anything else is shaped in full. Full: every
  // line is shaped in full (the reference the cache is tested against).
  enum class Shaping { Cached, Full };

  explicit TextEngine(Shaping shaping = Shaping::Cached);
  TextEngine(std::unique_ptr<FontSource> source, Shaping shaping);
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  FontId Font(const FontRequest& request);
  const FontMetrics& Metrics(FontId font) const;
  double Size(FontId font) const;
  std::string FaceName(FontId font) const;  // the family the font source chose

  const FaceInfo& Face(FaceId face) const;
  std::size_t FaceCount() const;

  // One line of UTF-8 text: glyph ids, clusters and advances per face span,
  // kerning included; width is where the pen ends.
  TextRun ShapeLine(FontId font, std::string_view utf8);
  double Width(FontId font, std::string_view utf8);

  // Greedy breaking on the advances ShapeLine gives: at spaces, and inside a
  // word that alone is wider than the width, where it stops fitting. The
  // lines come shaped; trailing spaces are not part of them.
  std::vector<TextRun> Wrap(FontId font, std::string_view utf8, double width);
  // The same for a line ShapeLine has already given.
  std::vector<TextRun> Wrap(const TextRun& whole, double width);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};


}  // namespace virelo::render
