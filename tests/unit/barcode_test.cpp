// Which codes each symbology takes: every length a symbology carries is
// encoded, its neighbours are refused rather than padded by the encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "render/barcode.h"

namespace virelo {
namespace {

using render::Symbology;

struct Case {
  Symbology symbology;
  std::string code;
  bool encoded;
  int characters;  // when encoded
};

TEST(EncodeBarcode, LengthsAndCharacters) {
  const Case cases[] = {
      {Symbology::Ean13, "400638133393", true, 12},   // check digit computed
      {Symbology::Ean13, "4006381333931", true, 12},  // check digit verified
      {Symbology::Ean13, "40063813339", false, 0},
      {Symbology::Ean13, "40063813339310", false, 0},
      {Symbology::Ean8, "9638507", true, 8},
      {Symbology::Ean8, "96385074", true, 8},
      {Symbology::Ean8, "963850", false, 0},
      {Symbology::Ean8, "963850741", false, 0},  // would become an EAN-13
      {Symbology::UpcA, "03600029145", true, 12},
      {Symbology::UpcA, "036000291452", true, 12},
      {Symbology::UpcA, "036000291453", false, 0},  // wrong check digit
      {Symbology::Itf, "12", true, 2},
      {Symbology::Itf, "", false, 0},
      {Symbology::ItfCheck, "1", true, 2},
      {Symbology::Postnet, "12345", true, 6},
      {Symbology::Postnet, "123456789", true, 10},
      {Symbology::Postnet, "12345678901", true, 12},
      {Symbology::Postnet, "123456", false, 0},
      {Symbology::Postnet, "1234567890", false, 0},
      {Symbology::Postnet, "1234a", false, 0},
      {Symbology::Code39, "A B$/+%.-9", true, 12},
      {Symbology::Code39, "A*B", false, 0},  // the start/stop character
      {Symbology::Code39, std::string(86, 'A'), false, 0},
      {Symbology::Code128, "\xC1o 1", true, 8},  // a Latin-1 byte takes a shift
      {Symbology::Code128, "\t", true, 4},
      {Symbology::Gs1128, "(01)09501101530003", true, 12},  // start, FNC1, eight digit pairs, check, stop
      {Symbology::Gs1128, "[01]09501101530003", false, 0},  // zint's own brackets are not what is printed
      {Symbology::Gs1128, "(01)0950110153000", false, 0},   // a GTIN is 14 digits
      {Symbology::Qr, "A", true, 0},                        // 2-D symbols have no characters to count
      {Symbology::Qr, std::string(2331, 'x'), true, 0},     // the largest version's bytes at level M
      {Symbology::Qr, std::string(2332, 'x'), false, 0},
      {Symbology::DataMatrix, "\xC3\xB1", true, 0},
      {Symbology::Pdf417, "PDF417", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.symbology) << " '" << c.code << "'");
    const render::Barcode b = render::EncodeBarcode(c.symbology, c.code);
    EXPECT_EQ(b.Ok(), c.encoded) << b.error;
    if (!b.Ok()) {
      EXPECT_TRUE(b.bars.empty());
      continue;
    }
    EXPECT_EQ(b.characters, c.characters);
    EXPECT_FALSE(b.bars.empty());
    EXPECT_GT(b.height, 0);
    for (const render::Rect& r : b.bars) {
      EXPECT_GE(r.x, 0);
      EXPECT_LE(r.x + r.w, b.width);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.y + r.h, b.height + 1e-6);
    }
  }
}

// The level reaches the symbol: more correction, a larger symbol for the same
// code. 2-D symbols keep their quiet zone on every side.
TEST(EncodeBarcode, MatrixSymbols) {
  const std::string code = "https://example.com/r?id=42";
  double previous = 0;
  for (int level = 1; level <= 4; ++level) {
    SCOPED_TRACE(level);
    render::BarcodeOptions options;
    options.qrLevel = level;
    const render::Barcode b = render::EncodeBarcode(Symbology::Qr, code, options);
    ASSERT_TRUE(b.Ok()) << b.error;
    EXPECT_TRUE(b.matrix);
    EXPECT_EQ(b.width, b.height);
    EXPECT_GE(b.width, previous);
    previous = b.width;
    for (const render::Rect& r : b.bars) {
      EXPECT_GE(r.x, 4);
      EXPECT_GE(r.y, 4);
      EXPECT_LE(r.x + r.w, b.width - 4);
      EXPECT_LE(r.y + r.h, b.height - 4);
    }
  }
  render::BarcodeOptions low, high;
  low.qrLevel = 1, high.qrLevel = 4;
  EXPECT_LT(render::EncodeBarcode(Symbology::Qr, code, low).width,
            render::EncodeBarcode(Symbology::Qr, code, high).width);
  const render::Barcode dm = render::EncodeBarcode(Symbology::DataMatrix, code);
  ASSERT_TRUE(dm.Ok());
  double left = dm.width, top = dm.height;
  for (const render::Rect& r : dm.bars) left = std::min(left, r.x), top = std::min(top, r.y);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(top, 1);
  // Linear symbols leave the vertical quiet zones to the field.
  EXPECT_FALSE(render::EncodeBarcode(Symbology::Gs1128, "(01)09501101530003").matrix);
}

}  // namespace
}  // namespace virelo
