#include "engine/graphics_painter.h"

namespace virelo::engine {

// Barcodes and pictures are drawn by their own painters once those exist;
// until then they take their place in the band and print nothing.
bool GraphicFieldPainter::Paint(const TQRPrintable&, const render::Rect&, std::vector<render::Op>&) {
  return false;
}

}  // namespace virelo::engine
