// Drawing of barcodes and pictures for the page layout.
#pragma once

#include "engine/layout.h"
#include "platform/graphics.h"
#include "render/text.h"

namespace virelo::engine {

class TBarCode;
class TQRImage;

class GraphicFieldPainter : public GraphicPainter {
 public:
  explicit GraphicFieldPainter(render::TextEngine& text) : text_(text) {}
  bool Paint(const TQRPrintable& field, const render::Rect& box, std::vector<render::Op>& ops) override;

 private:
  void PaintBarcode(const TBarCode& barcode, render::Rect box, std::vector<render::Op>& ops);
  void PaintCodeText(const TBarCode& barcode, const render::Rect& box, std::vector<render::Op>& ops);
  void PaintImage(const TQRImage& image, const render::Rect& box, std::vector<render::Op>& ops);
  render::FontId FontOf(const platform::TFont& font, double size);

  render::TextEngine& text_;
};

}  // namespace virelo::engine
