// Picture files: Windows bitmaps, icons, PNG, JPEG, metafiles and enhanced metafiles,
// decoded into plain data that any backend can draw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace virelo::pictures {

struct PictureColor {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const PictureColor&) const = default;
};

struct PicturePoint {
  double x = 0, y = 0;
};

struct PictureRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// Pixels: straight (not premultiplied) RGBA, top row first. The buffer is
// shared by every use of the picture.
struct PictureBitmap {
  int width = 0, height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  bool opaque = true;  // every alpha is 255
  // A JPEG picture's file as it is, for targets that embed JPEG data
  // rather than pixels; null for anything else.
  std::shared_ptr<const std::string> jpeg = nullptr;
  int jpegComponents = 0;  // 1 grey, 3 colour
};

struct PicturePen {
  enum class Style : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, None };
  Style style = Style::Solid;
  double width = 0;  // points; 0 is the thinnest line the target draws
  PictureColor color;
};

struct PictureBrush {
  bool none = false;
  PictureColor color;
};

// Metafile records in the picture's own space: points from its top-left corner.
struct PicturePath {
  enum class Verb : std::uint8_t { Move, Line, Curve, Close };  // Curve takes three points
  std::vector<Verb> verbs;
  std::vector<PicturePoint> points;
  bool evenOdd = false;  // fill rule; false is non-zero winding
  PicturePen pen;        // None: not stroked
  PictureBrush brush;    // none: not filled
};

struct PictureText {
  enum class Align : std::uint8_t { Left, Center, Right };
  enum class Anchor : std::uint8_t { Top, Baseline, Bottom };
  std::string family;       // as the metafile names it
  double size = 12;         // points
  bool cellHeight = false;  // size is the line's height (ascent + descent), not the em
  bool bold = false, italic = false, underline = false, strikeOut = false;
  PictureColor color;
  bool opaque = false;  // the text's box is filled with the background first
  PictureColor background;
  std::string utf8;
  PicturePoint at;  // the reference point
  Align align = Align::Left;
  Anchor anchor = Anchor::Top;
};

struct PictureImage {
  PictureBitmap bitmap;
  PictureRect rect;  // where the bitmap is drawn, scaled
};

struct PictureRecord {
  using Shape = std::variant<PicturePath, PictureText, PictureImage>;
  Shape shape;
  bool clipped = false;  // drawn only inside clip
  PictureRect clip;
};

struct Picture {
  double width = 0, height = 0;  // natural size in points
  // A bitmap or icon, or the drawing of a metafile.
  std::variant<PictureBitmap, std::vector<PictureRecord>> content;
};

// Loads the picture a file holds; its kind follows the file name's extension
// (.bmp, .ico, .wmf, .emf, in any letter case), and for .png, .jpg, .jpeg and
// .jpe the file's signature says whether it is PNG or JPEG. Bitmaps, icons,
// PNG and JPEG pictures measure one point per 0.75 pixel (96 pixels an inch,
// whatever resolution the file states); metafiles keep the size they were
// drawn for and stay vector drawings. The same bytes loaded again while
// their picture is in use are not decoded again. Only the part of the file
// its headers say the picture takes is read, once they have been checked.
// Throws PlatformError naming the file and the reason.
std::shared_ptr<const Picture> LoadPicture(const std::string& file);

}  // namespace virelo::pictures
