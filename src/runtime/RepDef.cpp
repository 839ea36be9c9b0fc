#include "runtime/RepDef.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/graphic_fields.h"
#include "engine/labels.h"

namespace virelo::runtime {

using namespace virelo::engine;

namespace {

// EAN-8, EAN-13 and UPC-A take the one of the three that fits the code's
// length, so a host may mix them in one field; other symbologies never change.
struct SymbologySwitch {
  std::uint32_t shortest, longest;
  TBarType from[2];
  TBarType to;
};

// The length ranges do not overlap, so at most one row applies. Twelve characters count as UPC-A,
// not as an EAN-13 without its check digit.
constexpr SymbologySwitch kSymbologySwitches[] = {
    {7, 8, {TBarType::btEAN13, TBarType::btUPCA}, TBarType::btEAN8},
    {11, 12, {TBarType::btEAN13, TBarType::btEAN8}, TBarType::btUPCA},
    {13, 13, {TBarType::btEAN8, TBarType::btUPCA}, TBarType::btEAN13},
};

// A btEAN13 field given 8 characters becomes btEAN8; given 10, it matches no row and stays
// btEAN13.
TBarType SymbologyFor(TBarType type, std::uint32_t length) {
  for (const auto& s : kSymbologySwitches) {
    if (length >= s.shortest && length <= s.longest && (type == s.from[0] || type == s.from[1])) return s.to;
  }
  return type;
}

}  // namespace

TQRep::TQRep() = default;
TQRep::~TQRep() = default;

TQRPrintable* TQRep::Item(std::int32_t band, std::int32_t item) const {
  if (!ItemExiste(band, item)) return nullptr;
  // The cast also gives null for an existing control that is not a TQRPrintable.
  return dynamic_cast<TQRPrintable*>(Band(band)->Control(item));
}

std::int32_t TQRep::IndiceBanda(std::string_view name) const {
  const TQRCustomBand* band = BandNamed(name);
  return band ? static_cast<std::int32_t>(BandNumber(band)) : -1;
}

std::int32_t TQRep::NumeroItems(std::int32_t band) const {
  if (band < 0 || static_cast<std::size_t>(band) >= BandCount()) return -1;
  return static_cast<std::int32_t>(Band(band)->ControlCount());
}

std::int32_t TQRep::IndiceItem(std::int32_t band, const char* name) const {
  if (band < 0 || !name || static_cast<std::size_t>(band) >= BandCount()) return -1;
  return static_cast<std::int32_t>(Band(band)->ControlIndex(name));
}

// Either buffer may be null to skip that part. The format buffer is written only when a label has
// a FORMATO line, so a result of 0 does not mean it was filled.
std::int32_t TQRep::InfoItem(std::int32_t band, std::int32_t item, char* name, char* format) const {
  if (!ItemExiste(band, item)) return -1;
  const TControl* field = Band(band)->Control(item);
  // Names and format values are at most 255 bytes, so 256-byte buffers hold them.
  const std::string& n = field->Name();
  const std::size_t nameLen = std::min<std::size_t>(n.size(), 255);
  if (name) {
    std::memcpy(name, n.data(), nameLen);
    name[nameLen] = '\0';
  }
  const auto* label = dynamic_cast<const TQRCustomLabel*>(field);
  if (!label || !format) return 0;
  for (const std::string& line : label->Lines().Lines()) {
    const std::string_view key = platform::TStringList::NamePart(line);
    if (key.size() != 7) continue;
    bool equal = true;
    for (std::size_t i = 0; i < 7; ++i) {
      const char c = key[i];
      const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      if (upper != "FORMATO"[i]) equal = false;
    }
    if (!equal) continue;
    // Skips the seven key letters and the separator: "FORMATO=0.00" gives "0.00". The min keeps
    // substr from throwing on a line of only seven characters.
    const std::string_view value = std::string_view(line).substr(std::min<std::size_t>(line.size(), 8));
    const std::size_t len = std::min<std::size_t>(value.size(), 255);
    std::memcpy(format, value.data(), len);
    format[len] = '\0';
    break;
  }
  return 0;
}

// Null and empty text are treated alike; a field of any other kind is left as it is.
void TQRep::FijarValor(TComponent& field, const char* value) {
  const std::uint32_t length = LongitudTexto(value);
  const bool present = length > 0;
  if (auto* label = dynamic_cast<TQRLabel*>(&field)) {
    label->SetCaption(present ? value : " ");
  } else if (auto* sys = dynamic_cast<TQRSysData*>(&field)) {
    sys->Text = present ? value : " ";
  } else if (auto* expr = dynamic_cast<TQRExpr*>(&field)) {
    // Quotes are doubled so the field prints exactly the text it was given, whole.
    expr->Expression = present ? QuoteExpression(value) : "' '";
  } else if (auto* barcode = dynamic_cast<TBarCode*>(&field)) {
    if (present) {
      // The new type stays on the field, so the next value is judged from it: 8 characters, then
      // 13, take btEAN13 to btEAN8 and back.
      barcode->BarType = SymbologyFor(barcode->BarType, length);
      barcode->Text = value;
    } else {
      barcode->Text.clear();
    }
  } else if (auto* image = dynamic_cast<TQRImage*>(&field)) {
    // A file that cannot be loaded throws, ending the pass or the call that gave the value.
    present ? image->LoadPicture(value) : image->ClearPicture();
  }
}

}  // namespace virelo::runtime
