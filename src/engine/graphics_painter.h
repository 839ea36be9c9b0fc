// Drawing of barcodes and pictures for the page layout.
#pragma once

#include "engine/layout.h"

namespace virelo::engine {

class GraphicFieldPainter : public GraphicPainter {
 public:
  bool Paint(const TQRPrintable& field, const render::Rect& box, std::vector<render::Op>& ops) override;
};

}  // namespace virelo::engine
