// Barcode geometry: a code encoded into modules, ready to be fitted into a box.
// zint does the encoding; what it would quietly change (padding a short
// number, making an add-on of it, upper-casing) is refused here instead, so
// a printed symbol always carries exactly the code it was given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/display_list.h"

namespace virelo::render {

enum class Symbology {
  Code39, Code39Check, Ean13, Ean8, Code128, Itf, ItfCheck, Postnet, UpcA,
  Gs1128, Qr, DataMatrix, Pdf417,
};

struct BarcodeOptions {
  int qrLevel = 2;    // 1 to 4: L, M, Q, H
  bool text = false;  // the code under linear bars; EAN and UPC print their digits whatever this says
};

// Human-readable text under the bars: EAN and UPC digits, or the code itself.
struct BarcodeText {
  enum class Align { Center, Left, Right };
  std::string utf8;
  double x = 0, baseline = 0;  // modules from the symbol's top-left corner
  double size = 0;             // font size in modules
  Align align = Align::Center;
};

struct Barcode {
  std::string error;  // why the code cannot be drawn; empty when it was encoded
  int characters = 0;  // symbol characters, start/stop, check and shift characters included
  // In modules, quiet zones included. barHeight is the height of the ordinary
  // bars; guard bars and digits lie below it, down to height.
  double width = 0, barHeight = 0, height = 0;
  // A 2-D symbol: its modules keep their proportions, and its quiet zones
  // lie on all four sides, inside width and height.
  bool matrix = false;
  std::vector<Rect> bars;
  std::vector<BarcodeText> texts;

  bool Ok() const { return error.empty(); }
};

// QR Code, Data Matrix and PDF417.
bool IsMatrix(Symbology symbology);

// Linear symbols take the code's bytes as the host gave them; 2-D symbols take
// UTF-8 and say so in the symbol (ECI 26) when the text is not plain ASCII,
// so readers do not have to guess its encoding.
Barcode EncodeBarcode(Symbology symbology, std::string_view code, const BarcodeOptions& options = {});

}  // namespace virelo::render
