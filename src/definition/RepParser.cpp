// The definition file and its header section.
#include "definition/RepParser.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "definition/words.h"
#include "definition/sections.h"
#include "engine/qrprinter.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/mask.h"
#include "runtime/RepDef.h"
#include "texts/texts.h"

namespace virelo::definition {
namespace {

using engine::TQRPaperSize;
using engine::TQRUnit;

// A word missing from this table makes LeaMedida fall back to inches.
constexpr Word<TQRUnit> kUnits[] = {
    {"PULGADAS", TQRUnit::Inches},       {"MILIMETROS", TQRUnit::MM},
    {"PUNTOS", TQRUnit::Pixels},         {"CARACTERES", TQRUnit::Characters},
    {"ESTANDAR", TQRUnit::Native},
};

// DEFAULT is a size of its own; a word missing here becomes Custom in TamanoPapel.
constexpr Word<TQRPaperSize> kPapers[] = {
    {"CARTA", TQRPaperSize::Letter},     {"LEGAL", TQRPaperSize::Legal},
    {"FOLIO", TQRPaperSize::Folio},      {"A3", TQRPaperSize::A3},
    {"A4", TQRPaperSize::A4},            {"A5", TQRPaperSize::A5},
    {"TABLOIDE", TQRPaperSize::Tabloid}, {"EJECUTIVO", TQRPaperSize::Executive},
    {"B4", TQRPaperSize::B4},            {"B5", TQRPaperSize::B5},
    {"DEFAULT", TQRPaperSize::Default},
};

constexpr Word<engine::TQRColumnOrder> kColumnOrders[] = {
    {"VERTICAL", engine::TQRColumnOrder::Down},
    {"HORIZONTAL", engine::TQRColumnOrder::Across},
};

// The clause records live for one reading and carry values from one clause to
// the next of its kind. They start from the page as it is when first needed.
struct HeaderState {
  runtime::TQRep& report;
  LectorDefinicion& r;
  std::optional<Margins> margins;
  std::optional<PaperRecord> paper;
};

using HeaderClause = void (*)(HeaderState&);

// TITULO text
void Titulo(HeaderState& s) { s.report.SetReportTitle(LeaTexto(s.r)); }

// COLUMNAS [n]
void Columnas(HeaderState& s) { s.report.Page().SetColumns(LeaEntero(s.r, 1)); }

// ORDEN [VERTICAL|HORIZONTAL]
void Orden(HeaderState& s) { s.report.Page().SetColumnOrder(LeaOrden(s.r)); }

// IMPRESORA pattern
void Impresora(HeaderState& s) { s.report.PrinterSettings().PrinterIndex = LeaImpresora(s.r); }

// MEDIDA unit
void Medida(HeaderState& s) { s.report.SetUnits(LeaMedida(s.r)); }

// PAPEL word | PAPEL width [length]
void Papel(HeaderState& s) {
  auto& page = s.report.Page();
  if (!s.paper) s.paper = PaperRecord{page.Width(), page.Length(), page.PaperSize()};
  // LeaPapel overwrites the record in place, so the copy is what a refused size goes back to. With
  // a record length of 297, "PAPEL 80" gives 80 by 297, and that pair is what gets checked.
  const PaperRecord before = *s.paper;
  LeaPapel(s.r, *s.paper);
  // A refused size leaves the paper as it was.
  if (s.paper->size == TQRPaperSize::Custom && !PapelEnRango(s.paper->width, s.paper->length, s.report.Units())) {
    *s.paper = before;
  }
  // All three are written even after a refusal or a named size; the record then still holds the
  // earlier width and length.
  page.SetPaperSize(s.paper->size);
  page.SetWidth(s.paper->width);
  page.SetLength(s.paper->length);
}

// FUENTE font clause
void Fuente(HeaderState& s) { s.report.SetFont(LeaFuente(s.r)); }

// MARGEN [left [top [right [bottom]]]]
void Margen(HeaderState& s) {
  auto& page = s.report.Page();
  if (!s.margins) {
    s.margins = Margins{page.LeftMargin(), page.TopMargin(), page.RightMargin(), page.BottomMargin()};
  }
  const Margins before = *s.margins;
  LeaMargenes(s.r, *s.margins);
  static constexpr std::string_view kNames[] = {texts::kLeftMargin, texts::kTopMargin, texts::kRightMargin,
                                                 texts::kBottomMargin};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto axis = i % 2 == 0 ? engine::Axis::Horizontal : engine::Axis::Vertical;
    (*s.margins)[i] = TamanoEnRango((*s.margins)[i], s.report.Units(), axis, kNames[i], before[i]);
  }
  page.SetLeftMargin((*s.margins)[0]);
  page.SetTopMargin((*s.margins)[1]);
  page.SetRightMargin((*s.margins)[2]);
  page.SetBottomMargin((*s.margins)[3]);
}

// DECIMAL ',' | DECIMAL '.': the token is consumed whatever it is
void DecimalClause(HeaderState& s) {
  SigPalabra(s.r);
  if (s.r.token == "," || s.r.token == ".") {
    s.report.SetDecimalSeparator(s.r.token[0]);
  } else if (s.r.observer) {
    s.r.observer->UnknownWord(WordTable::DecimalSeparator, s.r.token, s.r.TokenPosition());
  }
  SigPalabra(s.r);
}

// BANDA band section
void Banda(HeaderState& s) { LeaBanda(s.report, s.r); }

constexpr Word<HeaderClause> kHeaderClauses[] = {
    {"TITULO", Titulo}, {"COLUMNAS", Columnas}, {"IMPRESORA", Impresora}, {"MEDIDA", Medida},
    {"PAPEL", Papel},   {"FUENTE", Fuente},     {"MARGEN", Margen},       {"DECIMAL", DecimalClause},
    {"BANDA", Banda},   {"ORDEN", Orden},
};

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::vector<std::string_view> HeaderWords() { return WordsOf(kHeaderClauses); }
std::vector<std::string_view> UnitWords() { return WordsOf(kUnits); }
std::vector<std::string_view> PaperWords() { return WordsOf(kPapers); }
std::vector<std::string_view> ColumnOrderWords() { return WordsOf(kColumnOrders); }

void CargueDefinicion(runtime::TQRep& report, LectorDefinicion& r) {
  // Called only from the catch blocks, so it gives the line of the token that was current when the
  // reading failed.
  const auto where = [&] {
    return texts::AtLine(r.SourceName(), r.TokenLine());
  };
  try {
    HeaderState state{report, r, std::nullopt, std::nullopt};
    // The reader starts with an empty token; this loads the first word, or the end mark for an
    // empty input.
    SigPalabra(r);
    while (!r.AtEnd()) {
      if (const auto clause = LookUp(kHeaderClauses, r.token)) {
        // This has to precede the handler, which moves the token and its position on. BANDA is
        // left out of this notice.
        if (r.observer && r.token != "BANDA") r.observer->ClauseRead(Section::Header, r.token, r.TokenPosition());
        (*clause)(state);
      } else {
        if (r.observer) r.observer->UnknownClause(Section::Header, r.token, r.TokenPosition());
        // Skipping one token keeps the loop moving. The values of an unknown clause are then
        // looked up as clauses too: "PAPLE 80 200" gives three notices.
        SigPalabra(r);
      }
    }
  } catch (const platform::ConvertError& e) {
    // Rethrown under the same type, so callers can still tell a conversion error from other
    // failures; running out of memory becomes a PlatformError.
    throw platform::ConvertError(e.what() + where());
  } catch (const platform::PlatformError& e) {
    throw platform::PlatformError(e.what() + where());
  } catch (const std::bad_alloc&) {
    throw platform::PlatformError(std::string(texts::kOutOfMemoryMessage) + where());
  }
}

void CargueDefinicion(runtime::TQRep& report, const char* fileName) {
  if (!fileName) return;
  // Declared before the reader, which uses the open file, so it is closed after the reader is
  // gone, also when the reading throws.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "rb"));
  if (!file) return;
  // The reader holds a 64 KB buffer inside itself, so this local takes that much stack.
  LectorDefinicion r(file.get(), fileName);
  CargueDefinicion(report, r);
}

// IMPRESORA pattern: the pattern token is consumed whatever it is
std::int32_t LeaImpresora(LectorDefinicion& r) {
  SigPalabra(r);
  // Looked up before the next SigPalabra replaces the token.
  const std::int32_t index = BusqueImpresora(r.token);
  SigPalabra(r);
  return index;
}

// Returns the position of the first match in the shared printer list: with Oficina, Caja1 and
// Caja2, "Caja*" gives 1. An empty pattern, an empty list or no match gives -1.
std::int32_t BusqueImpresora(std::string_view pattern) {
  const auto& printers = engine::TQRPrinter::Shared().Printers();
  if (pattern.empty() || printers.empty()) return -1;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    // Queue names cannot hold spaces; the name people see can, and patterns
    // written for it ("EPSON TM*") should find the printer too.
    if (platform::MatchesMask(printers[i].name, pattern) ||
        (!printers[i].description.empty() && platform::MatchesMask(printers[i].description, pattern))) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

// ORDEN [order word]: another word is left for the next clause, and the order
// falls back to down the columns
engine::TQRColumnOrder LeaOrden(LectorDefinicion& r) {
  SigPalabra(r);
  const auto order = LookUp(kColumnOrders, r.token);
  if (!order) {
    if (r.observer && !LookUp(kHeaderClauses, r.token) && !r.AtEnd()) {
      r.observer->UnknownWord(WordTable::ColumnOrder, r.token, r.TokenPosition());
    }
    return engine::TQRColumnOrder::Down;
  }
  SigPalabra(r);
  return *order;
}

// MEDIDA unit: the word is consumed even when it is no unit
engine::TQRUnit LeaMedida(LectorDefinicion& r) {
  SigPalabra(r);
  const auto found = LookUp(kUnits, r.token);
  if (!found && r.observer) r.observer->UnknownWord(WordTable::Unit, r.token, r.TokenPosition());
  // An unknown unit does not keep the report's present one: it selects inches.
  const TQRUnit unit = found.value_or(TQRUnit::Inches);
  SigPalabra(r);
  return unit;
}

engine::TQRPaperSize TamanoPapel(std::string_view text) {
  return LookUp(kPapers, text).value_or(TQRPaperSize::Custom);
}

// PAPEL word | PAPEL width [length]
void LeaPapel(LectorDefinicion& r, PaperRecord& paper) {
  SigPalabra(r);
  // A number is no paper word, so it gives Custom here, which is the size its dimensions need.
  paper.size = TamanoPapel(r.token);
  if (EsNumero(r.token)) {
    paper.width = platform::StrToFloat(r.token);
    SigPalabra(r);
    // The length is optional: a token that is no number stays current for the section loop, and
    // the record keeps its length.
    if (EsNumero(r.token)) {
      paper.length = platform::StrToFloat(r.token);
      SigPalabra(r);
    }
  } else {
    // Custom alone does not mean an unknown word, since numbers give it too; in this branch
    // numbers are already ruled out.
    if (r.observer && paper.size == TQRPaperSize::Custom) {
      r.observer->UnknownWord(WordTable::Paper, r.token, r.TokenPosition());
    }
    SigPalabra(r);
  }
}

}  // namespace virelo::definition
