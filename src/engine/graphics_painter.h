// Drawing of barcodes and pictures for the page layout.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/layout.h"
#include "platform/graphics.h"
#include "pictures/pictures.h"
#include "render/text.h"

namespace virelo::render {
struct Barcode;
}

namespace virelo::engine {

class TBarCode;
class TQRImage;

// The width of one module, in points, that the painter gives a barcode field
// for a code; negative when the code cannot be encoded or there is no width.
double BarcodeModulePt(const TBarCode& barcode, std::string_view code);

class GraphicFieldPainter : public GraphicPainter {
 public:
  explicit GraphicFieldPainter(render::TextEngine& text) : text_(text) {}
  bool Paint(const TQRPrintable& field, const render::Rect& box, std::vector<render::Op>& ops) override;

 private:
  void PaintBarcode(const TBarCode& barcode, render::Rect box, std::vector<render::Op>& ops);
  void PaintMatrix(const render::Barcode& symbol, const render::Rect& box, std::vector<render::Op>& ops);
  void PaintCodeText(const TBarCode& barcode, const render::Rect& box, std::vector<render::Op>& ops);
  void PaintImage(const TQRImage& image, const render::Rect& box, std::vector<render::Op>& ops);

  // From the picture's points to the page: an offset and a scale per axis.
  struct Mapping {
    double x, y, sx, sy;
    render::Rect Map(const pictures::PictureRect& r) const { return {x + r.x * sx, y + r.y * sy, r.w * sx, r.h * sy}; }
  };
  // A drawing's ops at a scale, converted once for all its uses still on a page.
  std::shared_ptr<const render::DrawingParts> PartsOf(const std::shared_ptr<const pictures::Picture>& picture,
                                                      double sx, double sy);
  void PaintDrawing(const std::vector<pictures::PictureRecord>& records, const Mapping& m,
                    render::DrawingParts& parts);
  void PaintRecord(const pictures::PicturePath& path, const Mapping& m, std::vector<render::Op>& ops);
  void PaintRecord(const pictures::PictureText& text, const Mapping& m, std::vector<render::Op>& ops);
  void PaintRecord(const pictures::PictureImage& image, const Mapping& m, std::vector<render::Op>& ops);
  render::FontId FontOf(const platform::TFont& font, double size);

  render::TextEngine& text_;
  struct Converted {
    std::weak_ptr<const pictures::Picture> picture;  // expired: the address may be another picture's
    double sx, sy;
    std::weak_ptr<const render::DrawingParts> parts;
  };
  std::vector<Converted> converted_;
};

}  // namespace virelo::engine
