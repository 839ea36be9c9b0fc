/*
 * Gives new shapes, barcodes and images a default size in points, names shape and bar types for
 * display, and swaps an image's picture and file name together.
 */
#include "engine/graphic_fields.h"

#include "engine/type_words.h"
#include "pictures/pictures.h"

namespace virelo::engine {

std::string_view ShapeName(TQRShapeType shape) {
  switch (shape) {
    case TQRShapeType::qrsCircle: return "circle";
    case TQRShapeType::qrsHorLine: return "horizontal line";
    case TQRShapeType::qrsRectangle: return "rectangle";
    case TQRShapeType::qrsRightAndLeft: return "left and right sides";
    case TQRShapeType::qrsTopAndBottom: return "top and bottom sides";
    case TQRShapeType::qrsVertLine: return "vertical line";
  }
  // Reached only by a value outside the enum, such as one cast from an integer.
  return "?";
}

std::string_view BarTypeName(TBarType type) {
  const auto* row = RowOf(kBarTypeWords, type);
  return row ? row->name : "?";
}

TQRShape::TQRShape() {
  Size().widthPt = Size().heightPt = 15.0 * kPointsPerMm;
}

TBarCode::TBarCode() {
  Size().widthPt = 40.0 * kPointsPerMm;
  Size().heightPt = 15.0 * kPointsPerMm;
}

TQRImage::TQRImage() {
  Size().widthPt = Size().heightPt = 25.0 * kPointsPerMm;
}

void TQRImage::LoadPicture(const std::string& file) {
  // Loaded into a local first, so a throw here leaves the size, picture and file name untouched.
  std::shared_ptr<const pictures::Picture> picture = pictures::LoadPicture(file);
  // AutoSize acts only at load time; setting it afterwards does not resize the field.
  if (AutoSize) {
    Size().widthPt = picture->width;
    Size().heightPt = picture->height;
  }
  Picture = std::move(picture);
  PictureFile = file;
}

void TQRImage::ClearPicture() {
  // The field keeps its current size, even one taken from the picture.
  Picture.reset();
  PictureFile.clear();
}

}  // namespace virelo::engine
