// Colours, fonts and pens as the definition language and the engine see them.
#pragma once

#include <cstdint>
#include <string>

namespace virelo::platform {

// 0x00BBGGRR: red in the lowest byte.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

// A set of font styles; each style is one bit.
using TFontStyles = std::uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

struct TFont {
  // What a new font of the platform holds.
  std::string Name = "Arial";
  int Size = 10;  // points
  TColor Color = clBlack;
  TFontStyles Style = 0;

  bool operator==(const TFont&) const = default;
};

enum class TPenStyle : std::uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame,
};

struct TPen {
  TPenStyle Style = TPenStyle::psSolid;
  int Width = 1;
  TColor Color = clBlack;

  bool operator==(const TPen&) const = default;
};

}  // namespace virelo::platform
