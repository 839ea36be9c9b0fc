// Field sections of shapes, barcodes and images.
#include "definition/RepParser.h"
#include "definition/sections.h"
#include "definition/words.h"
#include "platform/convert.h"
#include "runtime/RepDef.h"
#include "texts/texts.h"

namespace virelo::definition {
namespace {

using namespace virelo::engine;
using platform::TPenStyle;

constexpr Word<TQRShapeType> kShapes[] = {
    {"CIRCULO", TQRShapeType::qrsCircle},          {"LINEAHOR", TQRShapeType::qrsHorLine},
    {"RECTANGULO", TQRShapeType::qrsRectangle},    {"VERTICALES", TQRShapeType::qrsRightAndLeft},
    {"HORIZONTALES", TQRShapeType::qrsTopAndBottom}, {"LINEAVER", TQRShapeType::qrsVertLine},
};

constexpr Word<TPenStyle> kPenStyles[] = {
    {"SOLIDO", TPenStyle::psSolid},         {"RAYAS", TPenStyle::psDash},
    {"PUNTOS", TPenStyle::psDot},           {"RAYASPUNTO", TPenStyle::psDashDot},
    {"RAYASPUNTOS", TPenStyle::psDashDotDot}, {"TRANSPARENTE", TPenStyle::psClear},
    {"MARCO", TPenStyle::psInsideFrame},
};

// One clause table serves shapes, barcodes and images, so the field is held by its base class and
// each handler finds out the kind. A handler whose clause does not apply must still move past its
// keyword.
struct GraphicSection {
  LectorDefinicion& r;
  TQRPrintable& field;
};

using GraphicClause = void (*)(GraphicSection&);

// Null when the field is of another kind, which the handlers use as their test.
template <class T>
T* As(GraphicSection& s) {
  return dynamic_cast<T*>(&s.field);
}

// ALTO [n]
void Alto(GraphicSection& s) { LeaAlto(s.r, s.field, texts::FieldHeight); }
// ANCHO [n]
void Ancho(GraphicSection& s) { LeaAncho(s.r, s.field, texts::FieldWidth); }

// CENTRADO (images)
void Centrado(GraphicSection& s) {
  // On a shape or barcode the flag is skipped without a note to the observer, and the keyword is
  // still consumed.
  if (auto* image = As<TQRImage>(s)) image->Center = true;
  SigPalabra(s.r);
}
// AUTOAJUSTE (images)
void Autoajuste(GraphicSection& s) {
  if (auto* image = As<TQRImage>(s)) image->Stretch = true;
  SigPalabra(s.r);
}
// AUTODIMENSION (images)
void Autodimension(GraphicSection& s) {
  if (auto* image = As<TQRImage>(s)) image->AutoSize = true;
  SigPalabra(s.r);
}

// MARGEN [left [top [n [n]]]], as for text fields
void Margen(GraphicSection& s) { LeaPosicion(s.r, s.field); }

// TIPO word: a shape for shapes, a symbology for barcodes; images take both tokens and nothing else
void Tipo(GraphicSection& s) {
  if (auto* shape = As<TQRShape>(s)) {
    LeaFigura(s.r, *shape);
  } else if (auto* barcode = As<TBarCode>(s)) {
    LeaTipoBarras(s.r, *barcode);
  } else {
    // The first step moves from TIPO to its operand, the second past the operand, matching what
    // LeaFigura and LeaTipoBarras consume.
    SigPalabra(s.r);
    SigPalabra(s.r);
  }
}

// PLUMA pen clause (shapes); elsewhere only the keyword is taken
void Pluma(GraphicSection& s) {
  if (auto* shape = As<TQRShape>(s)) {
    shape->Pen = LeaPluma(s.r);
  } else {
    // Operands stay behind for the section loop: in an image, PLUMA RAYAS 2 leaves RAYAS and 2 to
    // be reported as unknown clauses and skipped one by one.
    SigPalabra(s.r);
  }
}

// RELLENO colour (shapes): the colour is read for every kind
void Relleno(GraphicSection& s) {
  TBrush brush;
  LeaRelleno(s.r, brush);
  if (auto* shape = As<TQRShape>(s)) shape->Brush = brush;
}

// AUTOANCHO [n] (barcodes); the number is taken for every kind
void Autoancho(GraphicSection& s) {
  const std::int32_t width = LeaEntero(s.r, 7);
  if (auto* barcode = As<TBarCode>(s)) {
    barcode->AutoWidth = true;
    barcode->CharWidth = AnchoEnRango(width, texts::AutoWidth(barcode->Name()), 7);
  }
}

// LEGIBLE (barcodes): the code printed under the bars
void Legible(GraphicSection& s) {
  if (auto* barcode = As<TBarCode>(s)) barcode->ShowText = true;
  SigPalabra(s.r);
}

// CORRECCION level (barcodes; QR Code uses it): the keyword and the next token, in every case
void Correccion(GraphicSection& s) {
  SigPalabra(s.r);
  if (auto* barcode = As<TBarCode>(s)) {
    if (const auto level = TypeOfWord(kQRLevelWords, s.r.token)) {
      barcode->QRLevel = *level;
    } else if (s.r.observer) {
      s.r.observer->UnknownWord(WordTable::QRLevel, s.r.token, s.r.TokenPosition());
    }
  }
  SigPalabra(s.r);
}

constexpr Word<GraphicClause> kGraphicClauses[] = {
    {"ALTO", Alto},     {"CENTRADO", Centrado}, {"AUTOAJUSTE", Autoajuste}, {"AUTODIMENSION", Autodimension},
    {"ANCHO", Ancho},   {"MARGEN", Margen},     {"TIPO", Tipo},             {"PLUMA", Pluma},
    {"AUTOANCHO", Autoancho}, {"LEGIBLE", Legible}, {"CORRECCION", Correccion}, {"RELLENO", Relleno},
};

}  // namespace

std::vector<std::string_view> ShapeWords() { return WordsOf(kShapes); }
std::vector<std::string_view> BarTypeWords() { return WordsOf(kBarTypeWords); }
std::vector<std::string_view> QRLevelWords() { return WordsOf(kQRLevelWords); }
std::vector<std::string_view> PenStyleWords() { return WordsOf(kPenStyles); }
std::vector<std::string_view> GraphicClauseWords() { return WordsOf(kGraphicClauses); }

// The graphic counterpart of LeaCampoTexto, with the same loop. LeaCampo has already consumed the
// kind word and checked the name, so the current token is the first clause or the section's end.
void LeaCampoGrafico(FieldKind kind, const std::string& name, TQRCustomBand& band, runtime::TQRep& report,
                     LectorDefinicion& r) {
  TQRPrintable* field;
  switch (kind) {
    case FieldKind::BarCode: field = report.CreateOwned<TBarCode>(); break;
    case FieldKind::Image: field = report.CreateOwned<TQRImage>(); break;
    // FieldKind::Shape arrives here; the default also guarantees that the pointer is set.
    default: field = report.CreateOwned<TQRShape>(); break;
  }
  // Needed before the loop, because handlers build their labels from the field's name.
  field->SetName(name);
  field->SetParent(&band);

  GraphicSection section{r, *field};
  while (!AtSectionEnd(r, true)) {
    if (const auto clause = LookUp(kGraphicClauses, r.token)) {
      if (r.observer) r.observer->ClauseRead(Section::GraphicField, r.token, r.TokenPosition());
      (*clause)(section);
    } else {
      if (r.observer) r.observer->UnknownClause(Section::GraphicField, r.token, r.TokenPosition());
      SigPalabra(r);
    }
  }
}

// TIPO shape word: consumed in every case
void LeaFigura(LectorDefinicion& r, TQRShape& field) {
  SigPalabra(r);
  if (const auto shape = LookUp(kShapes, r.token)) {
    // A word not in the table leaves the shape as it was, so TIPO ESTRELLA after TIPO CIRCULO
    // still gives a circle.
    field.Shape = *shape;
  } else if (r.observer) {
    r.observer->UnknownWord(WordTable::Shape, r.token, r.TokenPosition());
  }
  SigPalabra(r);
}

// TIPO symbology word: consumed in every case
void LeaTipoBarras(LectorDefinicion& r, TBarCode& field) {
  SigPalabra(r);
  if (const auto type = TypeOfWord(kBarTypeWords, r.token)) {
    field.BarType = *type;
  } else if (r.observer) {
    r.observer->UnknownWord(WordTable::BarType, r.token, r.TokenPosition());
  }
  SigPalabra(r);
}

// [pen style word], on the current token
TPenStyle LeaEstiloPluma(LectorDefinicion& r) {
  const auto style = LookUp(kPenStyles, r.token);
  // The token is left in place, because it may be the pen's width or colour instead.
  if (!style) return TPenStyle::psSolid;
  SigPalabra(r);
  return *style;
}

// PLUMA [style] [width] [colour]
platform::TPen LeaPluma(LectorDefinicion& r) {
  platform::TPen pen;
  pen.Style = TPenStyle::psSolid;
  pen.Width = 1;
  SigPalabra(r);
  pen.Style = LeaEstiloPluma(r);
  if (EsNumero(r.token)) {
    pen.Width = AnchoEnRango(platform::StrToInt(r.token), texts::kPenWidth, 1);
    SigPalabra(r);
  }
  pen.Color = LeaColor(r);
  return pen;
}

// RELLENO [colour]: without a colour word nothing is filled, and the word is
// left for the next clause
void LeaRelleno(LectorDefinicion& r, TBrush& brush) {
  SigPalabra(r);
  if (const auto colour = ColourOf(r.token)) {
    brush.Color = *colour;
    brush.Clear = false;
    SigPalabra(r);
    return;
  }
  brush.Clear = true;
  // Unlike a font's or a pen's, this colour is not optional: a clause or the
  // section's end in its place is reported too.
  if (r.observer) r.observer->UnknownWord(WordTable::Colour, r.token, r.TokenPosition());
}

}  // namespace virelo::definition
