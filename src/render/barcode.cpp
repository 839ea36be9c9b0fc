#include "render/barcode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace virelo::render {
namespace {

struct Encoding {
  int symbology;
  int option2 = 0;
  int inputMode = DATA_MODE;
};

bool Digits(std::string_view code) {
  return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool LengthIn(std::string_view code, std::initializer_list<std::size_t> lengths) {
  return std::find(lengths.begin(), lengths.end(), code.size()) != lengths.end();
}

// The zint symbology for a code, or the reason the code does not fit the symbology.
// EAN and UPC take the code with or without its check digit; a given check digit is verified.
std::string Choose(Symbology symbology, std::string_view code, Encoding& out) {
  switch (symbology) {
    case Symbology::Code39:
    case Symbology::Code39Check:
      if (std::any_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return "Code 39 has no lower-case letters";
      }
      out = {BARCODE_CODE39, symbology == Symbology::Code39Check ? 1 : 0};
      return {};
    case Symbology::Code128: out = {BARCODE_CODE128}; return {};
    case Symbology::Ean13:
      if (!Digits(code) || !LengthIn(code, {12, 13})) return "EAN-13 takes 12 or 13 digits";
      out = {code.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX};
      return {};
    case Symbology::Ean8:
      if (!Digits(code) || !LengthIn(code, {7, 8})) return "EAN-8 takes 7 or 8 digits";
      out = {code.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX};
      return {};
    case Symbology::UpcA:
      if (!Digits(code) || !LengthIn(code, {11, 12})) return "UPC-A takes 11 or 12 digits";
      out = {code.size() == 12 ? BARCODE_UPCA_CHK : BARCODE_UPCA};
      return {};
    // Digits go in pairs: the count, check digit included, must be even.
    case Symbology::Itf:
      if (!Digits(code) || code.size() % 2 != 0) return "Interleaved 2 of 5 takes an even number of digits";
      out = {BARCODE_C25INTER};
      return {};
    case Symbology::ItfCheck:
      if (!Digits(code) || code.size() % 2 != 1) {
        return "Interleaved 2 of 5 with check digit takes an odd number of digits";
      }
      out = {BARCODE_C25INTER, 1};
      return {};
    case Symbology::Postnet:
      if (!Digits(code) || !LengthIn(code, {5, 9, 11})) return "Postnet takes 5, 9 or 11 digits";
      out = {BARCODE_POSTNET};
      return {};
    // Written as printed under the bars: each application identifier in parentheses.
    // zint checks the identifiers, their data and the GTIN's check digit.
    case Symbology::Gs1128:
      if (code.front() != '(') return "GS1-128 starts with an application identifier in parentheses";
      out = {BARCODE_GS1_128, 0, GS1_MODE | GS1PARENS_MODE};
      return {};
    case Symbology::Qr: out = {BARCODE_QRCODE}; return {};
    case Symbology::DataMatrix: out = {BARCODE_DATAMATRIX}; return {};
    case Symbology::Pdf417: out = {BARCODE_PDF417}; return {};
  }
  return "unknown symbology";
}

// Symbol characters from the symbol's width in modules.
int Characters(Symbology symbology, int modules) {
  switch (symbology) {
    case Symbology::Code39:
    case Symbology::Code39Check: return (modules + 1) / 13;
    case Symbology::Code128:
    case Symbology::Gs1128: return (modules - 2) / 11;
    case Symbology::Itf:
    case Symbology::ItfCheck: return (modules - 9) / 9;
    case Symbology::Postnet: return ((modules + 1) / 2 - 2) / 5;
    // Seven modules a character besides the 11 of the guard patterns.
    case Symbology::Ean13:
    case Symbology::Ean8:
    case Symbology::UpcA: return (modules - 11) / 7;
    // AUTOANCHO counts characters of linear symbols only.
    case Symbology::Qr:
    case Symbology::DataMatrix:
    case Symbology::Pdf417: return 0;
  }
  return 0;
}

bool HasDigits(Symbology symbology) {
  return symbology == Symbology::Ean13 || symbology == Symbology::Ean8 || symbology == Symbology::UpcA;
}

// Postnet has no text of its own in zint, and 2-D symbols none at all.
bool ShowsText(Symbology symbology, const BarcodeOptions& options) {
  return HasDigits(symbology) || (options.text && !IsMatrix(symbology) && symbology != Symbology::Postnet);
}

}  // namespace

bool IsMatrix(Symbology symbology) {
  return symbology == Symbology::Qr || symbology == Symbology::DataMatrix || symbology == Symbology::Pdf417;
}

Barcode EncodeBarcode(Symbology symbology, std::string_view code, const BarcodeOptions& options) {
  Barcode result;
  if (code.empty()) {
    result.error = "no code";
    return result;
  }
  Encoding encoding{};
  result.error = Choose(symbology, code, encoding);
  if (!result.Ok()) return result;

  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  if (!symbol) throw std::bad_alloc();
  symbol->symbology = encoding.symbology;
  symbol->option_2 = encoding.option2;
  symbol->input_mode = encoding.inputMode;
  if (IsMatrix(symbology)) {
    symbol->input_mode = UNICODE_MODE;
    constexpr int kEciUtf8 = 26;
    if (std::any_of(code.begin(), code.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      symbol->eci = kEciUtf8;
    }
  }
  if (symbology == Symbology::Qr) symbol->option_1 = options.qrLevel;
  // zint only warns of GS1 data it finds non-compliant (a wrong GTIN check digit among them).
  if (symbology == Symbology::Gs1128) symbol->warn_level = WARN_FAIL_ALL;
  symbol->show_hrt = ShowsText(symbology, options) ? 1 : 0;
  symbol->output_options = BARCODE_QUIET_ZONES;
  symbol->scale = 0.5f;  // one vector unit per module
  const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(code.data()),
                                                   static_cast<int>(code.size()), 0);
  if (rc >= ZINT_ERROR || !symbol->vector) {
    result.error = symbol->errtxt[0] ? symbol->errtxt : "cannot be encoded";
    return result;
  }

  const zint_vector& v = *symbol->vector;
  result.matrix = IsMatrix(symbology);
  double top = v.height, bottom = 0;
  for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
    top = std::min<double>(top, r->y);
    bottom = std::max<double>(bottom, r->y + r->height);
  }
  if (bottom <= top) {
    result.error = "cannot be encoded";
    return result;
  }
  if (result.matrix) top = 0;  // a 2-D symbol keeps its quiet zones above and below
  // Vertical quiet zones are the field's business; the symbol starts at its bars.
  for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
    result.bars.push_back({r->x, r->y - top, r->width, r->height});
  }
  for (const zint_vector_string* s = v.strings; s; s = s->next) {
    BarcodeText text;
    text.utf8 = reinterpret_cast<const char*>(s->text);
    text.x = s->x;
    text.baseline = s->y - top;
    text.size = s->fsize;
    text.align = s->halign == 1 ? BarcodeText::Align::Left
                 : s->halign == 2 ? BarcodeText::Align::Right
                                  : BarcodeText::Align::Center;
    result.texts.push_back(std::move(text));
  }
  result.width = v.width;
  result.barHeight = symbol->height;
  result.height = result.matrix         ? v.height
                  : result.texts.empty() ? bottom - top
                                         : std::max<double>(bottom, v.height) - top;
  if (result.matrix) result.barHeight = result.height;
  result.characters = Characters(symbology, symbol->width);
  return result;
}

}  // namespace virelo::render
