// Band and field sections of a definition file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "definition/RepParser.h"
#include "engine/bands.h"
#include "engine/computed.h"
#include "engine/graphic_fields.h"
#include "engine/labels.h"
#include "engine/report.h"

namespace virelo::definition {

// ORDEN [VERTICAL|HORIZONTAL] of the header
engine::TQRColumnOrder LeaOrden(LectorDefinicion& r);

// BANDA name [type] {band clause | CAMPO field section}
// Returns with BANDA current (the next section) or at end of input.
void LeaBanda(runtime::TQRep& report, LectorDefinicion& r);
engine::TQRBandType LeaTipoBanda(LectorDefinicion& r);
void LeaAvance(LectorDefinicion& r, bool& column, bool& page);
engine::TQRCustomBand* LeaBandaRef(runtime::TQRep& report, LectorDefinicion& r);

enum class FieldKind { Label, SysData, Expr, Computed, Shape, BarCode, Image };

// CAMPO name [kind] {field clause}
// Returns with CAMPO or BANDA current, or at end of input.
void LeaCampo(runtime::TQRep& report, engine::TQRCustomBand& band, LectorDefinicion& r);
FieldKind LeaTipoCampo(LectorDefinicion& r);
void LeaCampoTexto(FieldKind kind, const std::string& name, engine::TQRCustomBand& band,
                   runtime::TQRep& report, LectorDefinicion& r);
engine::TAlignment LeaAlineacion(LectorDefinicion& r);
engine::TVerticalAlignment LeaAlineacionVertical(LectorDefinicion& r);
void LeaExpande(LectorDefinicion& r, bool& stretch, bool& size);
bool LeaPartir(LectorDefinicion& r);
void LeaSistema(LectorDefinicion& r, engine::TQRSysData& field);
void LeaConstante(LectorDefinicion& r, engine::TQRExpr& field);
void LeaCalculo(LectorDefinicion& r, engine::TQRComputed& field);

void LeaCampoGrafico(FieldKind kind, const std::string& name, engine::TQRCustomBand& band,
                     runtime::TQRep& report, LectorDefinicion& r);
void LeaFigura(LectorDefinicion& r, engine::TQRShape& field);
void LeaTipoBarras(LectorDefinicion& r, engine::TBarCode& field);
platform::TPenStyle LeaEstiloPluma(LectorDefinicion& r);
platform::TPen LeaPluma(LectorDefinicion& r);
void LeaRelleno(LectorDefinicion& r, engine::TBrush& brush);

// The words of each file's tables, for ReadObserver's suggestions.
std::vector<std::string_view> HeaderWords();
std::vector<std::string_view> UnitWords();
std::vector<std::string_view> PaperWords();
std::vector<std::string_view> ColumnOrderWords();
std::vector<std::string_view> VerticalAlignmentWords();
std::vector<std::string_view> ColourWords();
std::vector<std::string_view> StyleWords();
std::vector<std::string_view> BandTypeWords();
std::vector<std::string_view> BandClauseWords();
std::vector<std::string_view> FieldKindWords();
std::vector<std::string_view> AlignmentWords();
std::vector<std::string_view> SystemWords();
std::vector<std::string_view> CalcOperationWords();
std::vector<std::string_view> CalcResetWords();
std::vector<std::string_view> TextClauseWords();
std::vector<std::string_view> ShapeWords();
std::vector<std::string_view> BarTypeWords();
std::vector<std::string_view> QRLevelWords();
std::vector<std::string_view> PenStyleWords();
std::vector<std::string_view> GraphicClauseWords();

// The unit a band's or field's sizes are read in.
inline engine::TQRUnit UnidadDe(const engine::TQRPrintable& control) {
  const engine::TQuickRep* report = control.Report();
  return report ? report->Units() : engine::TQRUnit::MM;
}

// ALTO / ANCHO [n] of a band or field, range-checked; the size stays when
// refused, and the message names it through what (texts::FieldHeight...).
using SizeName = std::string (*)(std::string_view name);
void LeaAlto(LectorDefinicion& r, engine::TQRPrintable& control, SizeName what);
void LeaAncho(LectorDefinicion& r, engine::TQRPrintable& control, SizeName what);
// MARGEN of a field: its left and top, range-checked one by one.
void LeaPosicion(LectorDefinicion& r, engine::TQRPrintable& field);

// True at end of input or when the current token starts another section.
inline bool AtSectionEnd(const LectorDefinicion& r, bool fieldLevel) {
  return r.AtEnd() || r.token == "BANDA" || (fieldLevel && r.token == "CAMPO");
}

}  // namespace virelo::definition
