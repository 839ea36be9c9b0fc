// Graphic fields: shapes, barcodes and pictures.
#pragma once

#include <memory>
#include <string>

#include "engine/printable.h"
#include "platform/graphics.h"
#include "pictures/pictures.h"

namespace virelo::engine {

enum class TQRShapeType { qrsCircle, qrsHorLine, qrsRectangle, qrsRightAndLeft, qrsTopAndBottom, qrsVertLine };

std::string_view ShapeName(TQRShapeType shape);

struct TBrush {
  platform::TColor Color = platform::clWhite;
  bool Clear = true;  // shapes are outlines unless given a fill
};

class TQRShape : public TQRPrintable {
 public:
  TQRShape();
  TQRShapeType Shape = TQRShapeType::qrsRectangle;
  platform::TPen Pen;
  TBrush Brush;
};

enum class TBarType {
  btCode39,
  btCode39wCheck,
  btEAN13,
  btEAN8,
  btCode128,
  btITF,
  btITFwCheck,
  btPostnet,
  btUPCA,
  btQR,
  btDataMatrix,
  btPDF417,
  btGS1128,  // the last: engine/type_words.h counts its rows up to it
};

// QR Code's error-correction levels: about 7, 15, 25 and 30 % of the symbol may be lost.
enum class TQRLevel { L, M, Q, H };

std::string_view BarTypeName(TBarType type);

class TBarCode : public TQRPrintable {
 public:
  TBarCode();
  TBarType BarType = TBarType::btCode39;
  bool AutoWidth = false;
  int CharWidth = 7;
  TQRLevel QRLevel = TQRLevel::M;
  bool ShowText = false;  // the code printed under linear bars; EAN and UPC always print their digits
  std::string Text;
};

class TQRImage : public TQRPrintable {
 public:
  TQRImage();
  bool Center = false;
  bool Stretch = false;
  bool AutoSize = false;

  // Loads the picture from a file (PlatformError when it cannot), keeping the
  // previous one on failure; with AutoSize the field takes the picture's size.
  void LoadPicture(const std::string& file);
  void ClearPicture();

  std::shared_ptr<const pictures::Picture> Picture;  // none when empty
  std::string PictureFile;                           // the file it was loaded from
};

}  // namespace virelo::engine
