// Value readers shared by every section of the definition language.
#include "definition/RepParser.h"
#include "definition/sections.h"
#include "definition/words.h"
#include "engine/limits.h"
#include "platform/convert.h"
#include "platform/messages.h"
#include "runtime/RepDef.h"
#include "texts/texts.h"

namespace virelo::definition {
namespace {

using namespace virelo::platform;

// LeaColor, ColourOf and ColourWords share this table, so a word added here is both read and
// listed.
constexpr Word<TColor> kColours[] = {
    {"NEGRO", clBlack}, {"VERDE", clGreen},       {"ROJO", clRed},
    {"AZUL", clBlue},   {"BLANCO", clWhite},      {"AMARILLO", clYellow},
    {"GRIS", clGray},   {"MARRON", clMaroon},     {"PURPURA", clPurple},
};

// LeaEstilo joins these values with a bitwise or, so each must keep its own bit.
constexpr Word<TFontStyles> kStyles[] = {
    {"NEGRITA", fsBold},
    {"ITALICA", fsItalic},
    {"SUBRAYADO", fsUnderline},
    {"MARCADO", fsStrikeOut},
};

bool IsCommentMarker(std::string_view token) {
  return token == "REM" || token == "--" || token == "#" || token == "/*";
}

// The observer is optional; the report changes nothing in what the reader returns.
void NoteNumber(LectorDefinicion& r) {
  if (r.observer) r.observer->NumberNotRead(r.token, r.TokenPosition());
}

}  // namespace

std::vector<std::string_view> ColourWords() { return WordsOf(kColours); }
std::vector<std::string_view> StyleWords() { return WordsOf(kStyles); }

// Digits and dots only: a sign makes the whole token no number, so -5 is left unread and the
// default applies.
bool EsNumero(std::string_view text) {
  for (char c : text) {
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// TEXT: any one token
std::string LeaTexto(LectorDefinicion& r) {
  SigPalabra(r);
  std::string value = r.token;
  // A comment marker is only reported; it is still returned as the value.
  if (r.observer && IsCommentMarker(r.token)) r.observer->CommentAsValue(r.token, r.TokenPosition());
  SigPalabra(r);
  return value;
}

// [integer]
std::int32_t LeaEntero(LectorDefinicion& r, std::int32_t defaultValue) {
  // Steps off the keyword, or in LeaFuente off the font name. A token that is no number stays
  // current, so the caller can read it as the next part.
  SigPalabra(r);
  if (!EsNumero(r.token)) {
    NoteNumber(r);
    return defaultValue;
  }
  const std::int32_t value = StrToInt(r.token);
  SigPalabra(r);
  return value;
}

// [real]
double LeaReal(LectorDefinicion& r) {
  SigPalabra(r);
  if (!EsNumero(r.token)) {
    NoteNumber(r);
    return 0.0;
  }
  const double value = StrToFloat(r.token);
  SigPalabra(r);
  return value;
}

// Unlike LeaColor, tells an unknown word from black and moves no reader.
std::optional<TColor> ColourOf(std::string_view token) { return LookUp(kColours, token); }

// [colour word], on the current token
TColor LeaColor(LectorDefinicion& r) {
  const auto colour = LookUp(kColours, r.token);
  // The token is not consumed, so a style word may follow directly where the colour is left out.
  if (!colour) return clBlack;
  SigPalabra(r);
  return *colour;
}

// {style word}, on the current token
TFontStyles LeaEstilo(LectorDefinicion& r) {
  TFontStyles styles = 0;
  // Stops at the first word that is no style and leaves it current; a repeated word adds nothing.
  while (const auto style = LookUp(kStyles, r.token)) {
    styles |= *style;
    SigPalabra(r);
  }
  return styles;
}

// FUENTE name [size] [colour] {style}
TFont LeaFuente(LectorDefinicion& r) {
  TFont font;
  font.Size = 8;
  SigPalabra(r);
  font.Name = r.token;
  // The 8 set above serves twice, for a missing size and for a refused one. FUENTE Arial ROJO
  // gives size 8 and leaves ROJO for LeaColor.
  font.Size = FuenteEnRango(LeaEntero(r, font.Size), font.Size);
  font.Color = LeaColor(r);
  font.Style = LeaEstilo(r);
  return font;
}

// MARGEN [n [n [n [n]]]]; entries not reached keep their values
void LeaMargenes(LectorDefinicion& r, Margins& margins) {
  SigPalabra(r);
  for (double& entry : margins) {
    // MARGEN 10 20 sets the first two entries and leaves the other two as they were.
    if (!EsNumero(r.token)) return;
    entry = StrToFloat(r.token);
    SigPalabra(r);
  }
}

double TamanoEnRango(double value, engine::TQRUnit unit, engine::Axis axis, std::string_view what, double fallback) {
  // Only the check is made in points; the value goes back in the unit it came in.
  if (engine::LengthInRange(engine::ToPoints(value, unit, axis))) return value;
  ShowMessage(texts::SizeOutOfRange(what, value, engine::kMaxLengthMm));
  return fallback;
}

std::int32_t AnchoEnRango(std::int32_t pixels, std::string_view what, std::int32_t fallback) {
  if (pixels >= 0 && pixels <= engine::kMaxPixelWidth) return pixels;
  ShowMessage(texts::WidthOutOfRange(what, pixels, engine::kMaxPixelWidth));
  return fallback;
}

// One measure out of range refuses the pair, with a single message giving both.
bool PapelEnRango(double width, double length, engine::TQRUnit unit) {
  using engine::Axis;
  // A length of 0 is a roll: pages as long as their content.
  if (engine::LengthInRange(engine::ToPoints(width, unit, Axis::Horizontal), true) &&
      engine::LengthInRange(engine::ToPoints(length, unit, Axis::Vertical))) {
    return true;
  }
  ShowMessage(texts::PaperOutOfRange(width, length, engine::kMaxLengthMm));
  return false;
}

std::int32_t FuenteEnRango(std::int32_t size, std::int32_t fallback) {
  // A size equal to the limit is accepted.
  if (size <= engine::kMaxFontSize) return size;
  ShowMessage(texts::FontSizeOutOfRange(size, engine::kMaxFontSize));
  return fallback;
}

bool ExisteComponente(const runtime::TQRep* report, std::string_view name) {
  // A null report owns no names, so the answer is false.
  return report && report->OwnsName(name);
}

}  // namespace virelo::definition
