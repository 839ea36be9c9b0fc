// Reading report definition files: the lexer, the value readers shared by
// every section, and the file's header section.
//
// Every reader follows one rule: it returns with the first token it did not
// consume as the current token. A reader that finds no value of its kind
// consumes nothing, so the token stays for the next reader or the section loop.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "definition/observer.h"
#include "engine/units.h"
#include "platform/graphics.h"

namespace virelo::runtime {
class TQRep;
}

namespace virelo::definition {

// The state of one reading of one definition file: input, current token and
// one look-ahead byte. Bytes are taken one at a time, untranslated.
struct LectorDefinicion {
  static constexpr unsigned char kEndMark = 26;
  static constexpr std::size_t kMaxWord = 255;
  static constexpr std::size_t kMaxQuoted = 253;

  // Reads an open file; sourceName only labels errors.
  LectorDefinicion(std::FILE* file, std::string sourceName);
  // Reads a text held in memory.
  explicit LectorDefinicion(std::string_view text, std::string sourceName = "<text>");

  std::string token;              // the current token; empty at the start
  unsigned char lookahead = ' ';  // taken from the input, not yet part of a token
  ReadObserver* observer = nullptr;  // hears what was skipped; never changes the reading

  // End of input: every token has been read and handed on.
  bool AtEnd() const { return token.size() == 1 && static_cast<unsigned char>(token[0]) == kEndMark; }

  // Where the reading is, for error messages; tokens are never changed for it.
  const std::string& SourceName() const { return sourceName_; }
  int TokenLine() const { return tokenLine_; }
  ReadPosition TokenPosition() const { return {tokenLine_, tokenColumn_}; }

  // Takes the next byte into the look-ahead; the end mark once the input is exhausted.
  void Take();
  void MarkTokenStart() {
    tokenLine_ = line_;
    tokenColumn_ = column_;
  }

 private:
  unsigned char ReadByte();

  std::FILE* file_ = nullptr;
  std::string_view text_;
  std::size_t textPos_ = 0;
  bool exhausted_ = false;
  std::string sourceName_;
  int line_ = 1;    // line of the look-ahead
  int column_ = 0;  // its column; the first Take brings the first byte to 1
  int tokenLine_ = 1;
  int tokenColumn_ = 1;
  std::array<unsigned char, 65536> buffer_{};
  std::size_t bufferLen_ = 0, bufferPos_ = 0;
};

using Margins = std::array<double, 4>;

// ---- lexer
void LeaPalabra(LectorDefinicion& r);
void SigPalabra(LectorDefinicion& r);

// ---- value readers
bool EsNumero(std::string_view text);
std::string LeaTexto(LectorDefinicion& r);
std::int32_t LeaEntero(LectorDefinicion& r, std::int32_t defaultValue);
double LeaReal(LectorDefinicion& r);
platform::TColor LeaColor(LectorDefinicion& r);
// The colour a word names, if it names one.
std::optional<platform::TColor> ColourOf(std::string_view token);
platform::TFontStyles LeaEstilo(LectorDefinicion& r);
platform::TFont LeaFuente(LectorDefinicion& r);
void LeaMargenes(LectorDefinicion& r, Margins& margins);
bool ExisteComponente(const runtime::TQRep* report, std::string_view name);

// ---- range checks of what a definition gives (limits in engine/limits.h):
// the value when it is in range, else a message naming it and the fallback.
double TamanoEnRango(double value, engine::TQRUnit unit, engine::Axis axis, std::string_view what, double fallback);
std::int32_t AnchoEnRango(std::int32_t pixels, std::string_view what, std::int32_t fallback);
// Whether a custom paper of these dimensions (in the unit) can be taken; a message naming it when not.
bool PapelEnRango(double width, double length, engine::TQRUnit unit);
// A font size that can be taken: over the limit it gives a message and the fallback.
std::int32_t FuenteEnRango(std::int32_t size, std::int32_t fallback);

// ---- header section
struct PaperRecord {
  double width = 0;
  double length = 0;
  engine::TQRPaperSize size = engine::TQRPaperSize::Custom;
};

// Reads the named file into the report. A file that cannot be opened changes
// nothing. A conversion or read error ends the reading and is thrown with the
// file name and line appended; what was built before it stays.
void CargueDefinicion(runtime::TQRep& report, const char* fileName);
// The same, from an open reader (used for files and for texts in memory).
void CargueDefinicion(runtime::TQRep& report, LectorDefinicion& r);

std::int32_t LeaImpresora(LectorDefinicion& r);
std::int32_t BusqueImpresora(std::string_view pattern);
engine::TQRUnit LeaMedida(LectorDefinicion& r);
engine::TQRPaperSize TamanoPapel(std::string_view text);
void LeaPapel(LectorDefinicion& r, PaperRecord& paper);

}  // namespace virelo::definition
