// Field sections: the declaration and the three text kinds.
#include "definition/RepParser.h"
#include "definition/sections.h"
#include "definition/words.h"
#include "platform/messages.h"
#include "runtime/RepDef.h"
#include "texts/texts.h"

namespace virelo::definition {
namespace {

using namespace virelo::engine;

// Reads the CAMPO sections of a band and builds the text fields among them. LeaCampo takes the
// name and the optional kind word, refuses a name in use, and passes the rest to LeaCampoTexto
// here or to LeaCampoGrafico. LeaCampoTexto creates the field, sets its defaults, and sends each
// clause keyword through kTextClauses to a handler. The handlers share one TextSection and tell
// kinds apart with dynamic_cast. Where an optional word is missing, the token is left current, so
// the clause loop can take it as the next keyword.
constexpr Word<FieldKind> kFieldKinds[] = {
    {"SISTEMA", FieldKind::SysData}, {"FIGURA", FieldKind::Shape}, {"CONSTANTE", FieldKind::Expr},
    {"BARRAS", FieldKind::BarCode},  {"IMAGEN", FieldKind::Image},   {"CALCULO", FieldKind::Computed},
};

constexpr Word<CalcOperation> kCalcOperations[] = {
    {"SUMA", CalcOperation::Sum},       {"PROMEDIO", CalcOperation::Average}, {"MINIMO", CalcOperation::Minimum},
    {"MAXIMO", CalcOperation::Maximum}, {"CUENTA", CalcOperation::Count},     {"ULTIMO", CalcOperation::Last},
};

constexpr Word<CalcReset> kCalcResets[] = {
    {"GRUPO", CalcReset::Group}, {"PAGINA", CalcReset::Page}, {"INFORME", CalcReset::Report}};

constexpr Word<TAlignment> kAlignments[] = {
    {"IZQUIERDA", TAlignment::taLeftJustify},
    {"DERECHA", TAlignment::taRightJustify},
    {"CENTRO", TAlignment::taCenter},
};

constexpr Word<TVerticalAlignment> kVerticalAlignments[] = {
    {"ARRIBA", TVerticalAlignment::vaTop},
    {"CENTRO", TVerticalAlignment::vaCenter},
    {"ABAJO", TVerticalAlignment::vaBottom},
};

constexpr Word<TQRSysDataType> kSysData[] = {
    {"FECHA", TQRSysDataType::qrsDate},           {"HORA", TQRSysDataType::qrsTime},
    {"FECHAHORA", TQRSysDataType::qrsDateTime},   {"NUMDET", TQRSysDataType::qrsDetailNo},
    {"TOTDET", TQRSysDataType::qrsDetailCount},   {"NUMPAG", TQRSysDataType::qrsPageNumber},
    {"TITREP", TQRSysDataType::qrsReportTitle},   {"TOTPAG", TQRSysDataType::qrsPageCount},
};

struct TextSection {
  LectorDefinicion& r;
  TQRCustomLabel& field;
  bool stretch = false;
  bool size = false;
};

using TextClause = void (*)(TextSection&);

// FUENTE font clause
void Fuente(TextSection& s) { s.field.SetFont(LeaFuente(s.r)); }
// ALTO [n]
void Alto(TextSection& s) { LeaAlto(s.r, s.field, texts::FieldHeight); }
// ANCHO [n]
void Ancho(TextSection& s) { LeaAncho(s.r, s.field, texts::FieldWidth); }
// TIPO token
void Tipo(TextSection& s) { s.field.Lines().Add("TIPO=" + LeaTexto(s.r)); }
// FORMATO token: a computed field prints through the first mask; any other
// field keeps it as a note for the host
void Formato(TextSection& s) {
  const std::string mask = LeaTexto(s.r);
  auto* computed = dynamic_cast<TQRComputed*>(&s.field);
  // FORMATO A and then FORMATO B on a computed field leave the mask at A, while both are added to
  // Lines; an empty mask does not count as the first.
  if (computed && computed->Mask().empty()) computed->SetMask(mask);
  s.field.Lines().Add("FORMATO=" + mask);
}
// JUSTIFICACION [IZQUIERDA|DERECHA|CENTRO]
void Justificacion(TextSection& s) { s.field.Alignment = LeaAlineacion(s.r); }

// ALINEACION [ARRIBA|CENTRO|ABAJO]
void Alineacion(TextSection& s) { s.field.VerticalAlignment = LeaAlineacionVertical(s.r); }

// Declared ahead because Reinicia needs the lookup, while kTextClauses, which it searches, holds
// Reinicia's own address.
bool IsTextClause(std::string_view token);

// REINICIA [GRUPO|PAGINA|INFORME]: only a computed field takes it
void Reinicia(TextSection& s) {
  LectorDefinicion& r = s.r;
  SigPalabra(r);
  const auto reset = LookUp(kCalcResets, r.token);
  if (!reset) {
    // A clause word or the section's end here means that the optional word was left out, which is
    // no mistake, so the observer is told about other tokens only.
    if (r.observer && !IsTextClause(r.token) && !AtSectionEnd(r, true)) {
      r.observer->UnknownWord(WordTable::CalcReset, r.token, r.TokenPosition());
    }
    return;
  }
  if (auto* computed = dynamic_cast<TQRComputed*>(&s.field)) computed->Reset = *reset;
  SigPalabra(r);
}

// MARGEN [left [top [n [n]]]]
void Margen(TextSection& s) { LeaPosicion(s.r, s.field); }

// EXPANDE [HORIZONTAL] [VERTICAL]; the flags add up over the section
void Expande(TextSection& s) {
  LeaExpande(s.r, s.stretch, s.size);
  s.field.AutoSize = s.size;
  s.field.AutoStretch = s.stretch;
}

// PARTIR [PALABRA|PALABRAS]
void Partir(TextSection& s) { s.field.WordWrap = LeaPartir(s.r); }

// VALOR token, by kind
void Valor(TextSection& s) {
  if (auto* sys = dynamic_cast<TQRSysData*>(&s.field)) {
    LeaSistema(s.r, *sys);
  } else if (auto* expr = dynamic_cast<TQRExpr*>(&s.field)) {
    LeaConstante(s.r, *expr);
  } else {
    s.field.SetCaption(LeaTexto(s.r));
  }
}

// A word added here is recognised by the loop and also by the checks that ask whether an optional
// word was left out. It can then no longer stand alone as the source band of CALCULO.
constexpr Word<TextClause> kTextClauses[] = {
    {"FUENTE", Fuente},   {"ALTO", Alto},       {"ANCHO", Ancho},     {"TIPO", Tipo},
    {"FORMATO", Formato}, {"JUSTIFICACION", Justificacion},           {"MARGEN", Margen},
    {"EXPANDE", Expande}, {"PARTIR", Partir},   {"VALOR", Valor},     {"ALINEACION", Alineacion},
    {"REINICIA", Reinicia},
};

bool IsTextClause(std::string_view token) { return LookUp(kTextClauses, token).has_value(); }

}  // namespace

std::vector<std::string_view> FieldKindWords() { return WordsOf(kFieldKinds); }
std::vector<std::string_view> AlignmentWords() { return WordsOf(kAlignments); }
std::vector<std::string_view> VerticalAlignmentWords() { return WordsOf(kVerticalAlignments); }
std::vector<std::string_view> SystemWords() { return WordsOf(kSysData); }
std::vector<std::string_view> TextClauseWords() { return WordsOf(kTextClauses); }
std::vector<std::string_view> CalcOperationWords() { return WordsOf(kCalcOperations); }
std::vector<std::string_view> CalcResetWords() { return WordsOf(kCalcResets); }

void LeaCampo(runtime::TQRep& report, TQRCustomBand& band, LectorDefinicion& r) {
  SigPalabra(r);
  const std::string name = r.token;
  const ReadPosition namedAt = r.TokenPosition();
  SigPalabra(r);
  // Worked out before LeaTipoCampo, which returns Label both for a missing kind and for an unknown
  // one. CAMPO X FOO ALTO 5 makes a label; FOO is reported below as an unknown word and again by
  // the text loop, which skips it.
  const bool unknownKind =
      r.observer && !LookUp(kFieldKinds, r.token) && !LookUp(kTextClauses, r.token) && !AtSectionEnd(r, true);
  const std::string kindWord = unknownKind ? r.token : std::string();
  const ReadPosition kindAt = r.TokenPosition();
  const FieldKind kind = LeaTipoCampo(r);
  if (r.observer) {
    // Must list the same kinds as the first group of the switch below, or the observer is told the
    // wrong section.
    const bool text = kind == FieldKind::Label || kind == FieldKind::SysData || kind == FieldKind::Expr ||
                      kind == FieldKind::Computed;
    r.observer->FieldStarted(name, text ? Section::TextField : Section::GraphicField, namedAt);
    if (unknownKind) r.observer->UnknownWord(WordTable::FieldKind, kindWord, kindAt);
  }
  if (ExisteComponente(&report, name)) {
    if (r.observer) r.observer->NameInUse(false, name, namedAt);
    platform::ShowMessage(texts::FieldNameInUse(name));
    // The rejected field's clauses must not act on its band.
    while (!AtSectionEnd(r, true)) SigPalabra(r);
    // The current token is now the one that ends the section, such as the next CAMPO, and
    // LeaBanda's loop goes on from there.
    return;
  }
  switch (kind) {
    case FieldKind::Label:
    case FieldKind::SysData:
    case FieldKind::Expr:
    case FieldKind::Computed:
      LeaCampoTexto(kind, name, band, report, r);
      break;
    case FieldKind::Shape:
    case FieldKind::BarCode:
    case FieldKind::Image:
      LeaCampoGrafico(kind, name, band, report, r);
      break;
  }
}

// [kind word], on the current token
FieldKind LeaTipoCampo(LectorDefinicion& r) {
  const auto kind = LookUp(kFieldKinds, r.token);
  // Label has no word of its own, so in CAMPO X ALTO 5 the token ALTO selects it and stays current
  // as the first clause.
  if (!kind) return FieldKind::Label;
  SigPalabra(r);
  return *kind;
}

void LeaCampoTexto(FieldKind kind, const std::string& name, TQRCustomBand& band, runtime::TQRep& report,
                   LectorDefinicion& r) {
  TQRCustomLabel* field;
  switch (kind) {
    case FieldKind::SysData: field = report.CreateOwned<TQRSysData>(); break;
    case FieldKind::Expr: field = report.CreateOwned<TQRExpr>(); break;
    case FieldKind::Computed: field = report.CreateOwned<TQRComputed>(); break;
    default: field = report.CreateOwned<TQRLabel>(); break;
  }
  field->SetName(name);
  field->SetParent(&band);
  // The size stays fixed and wrapping stays on unless EXPANDE or PARTIR changes them, so these
  // must be set before the clauses are read.
  field->AutoSize = false;
  field->AutoStretch = false;
  field->WordWrap = true;

  // The operation and source follow the kind word directly and have no keyword, so they are read
  // before the clause loop, which would skip them as unknown.
  if (auto* computed = dynamic_cast<TQRComputed*>(field)) LeaCalculo(r, *computed);
  TextSection section{r, *field};
  while (!AtSectionEnd(r, true)) {
    if (const auto clause = LookUp(kTextClauses, r.token)) {
      if (r.observer) r.observer->ClauseRead(Section::TextField, r.token, r.TokenPosition());
      (*clause)(section);
    } else {
      if (r.observer) r.observer->UnknownClause(Section::TextField, r.token, r.TokenPosition());
      SigPalabra(r);
    }
  }
}

// JUSTIFICACION [alignment word]
TAlignment LeaAlineacion(LectorDefinicion& r) {
  SigPalabra(r);
  const auto alignment = LookUp(kAlignments, r.token);
  if (!alignment) {
    // JUSTIFICACION ALTO 5 aligns left without a report and leaves ALTO for the loop;
    // JUSTIFICACION FOO is reported here, and again by the loop as an unknown clause.
    if (r.observer && !LookUp(kTextClauses, r.token) && !AtSectionEnd(r, true)) {
      r.observer->UnknownWord(WordTable::Alignment, r.token, r.TokenPosition());
    }
    return TAlignment::taLeftJustify;
  }
  SigPalabra(r);
  return *alignment;
}

// ALINEACION [vertical alignment word]: another word is left for the next
// clause, and the text stays at the top
TVerticalAlignment LeaAlineacionVertical(LectorDefinicion& r) {
  SigPalabra(r);
  const auto alignment = LookUp(kVerticalAlignments, r.token);
  if (!alignment) {
    if (r.observer && !LookUp(kTextClauses, r.token) && !AtSectionEnd(r, true)) {
      r.observer->UnknownWord(WordTable::VerticalAlignment, r.token, r.TokenPosition());
    }
    return TVerticalAlignment::vaTop;
  }
  SigPalabra(r);
  return *alignment;
}

// EXPANDE [HORIZONTAL|VERTICAL] [HORIZONTAL|VERTICAL]
void LeaExpande(LectorDefinicion& r, bool& stretch, bool& size) {
  SigPalabra(r);
  for (int look = 0; look < 2; ++look) {
    if (r.token == "HORIZONTAL") {
      size = true;
    } else if (r.token == "VERTICAL") {
      stretch = true;
    } else {
      return;
    }
    SigPalabra(r);
  }
}

// PARTIR [PALABRA|PALABRAS]: always turns wrapping off
bool LeaPartir(LectorDefinicion& r) {
  SigPalabra(r);
  // The word changes nothing but has to be consumed, or the loop would report it as an unknown
  // clause.
  if (r.token == "PALABRA" || r.token == "PALABRAS") SigPalabra(r);
  return false;
}

// VALOR data-word | VALOR text
void LeaSistema(LectorDefinicion& r, TQRSysData& field) {
  SigPalabra(r);
  if (const auto data = LookUp(kSysData, r.token)) {
    field.Data = *data;
  } else {
    if (r.observer) r.observer->UnknownWord(WordTable::SystemWord, r.token, r.TokenPosition());
    // Data keeps its value and the word itself goes into Text. Unlike the optional words, it is
    // consumed even when it is a clause word, so VALOR ALTO uses up ALTO.
    field.Text = r.token;
  }
  SigPalabra(r);
}

// VALOR token: a string constant of at most 255 characters, quotes not doubled
void LeaConstante(LectorDefinicion& r, TQRExpr& field) {
  SigPalabra(r);
  // 253 characters and the two quotes added here make 255; the lexer has already removed the outer
  // quotes of a quoted token.
  field.Expression = "'" + r.token.substr(0, 253) + "'";
  SigPalabra(r);
}

// CALCULO operation BANDA[.CAMPO], on the token after CALCULO; an unknown
// operation word is taken as SUMA's place, and a clause word is left alone
void LeaCalculo(LectorDefinicion& r, TQRComputed& field) {
  if (r.observer) r.observer->ClauseRead(Section::TextField, "CALCULO", r.TokenPosition());
  const auto taken = [&] { return LookUp(kTextClauses, r.token) || AtSectionEnd(r, true); };
  if (const auto operation = LookUp(kCalcOperations, r.token)) {
    field.Operation = *operation;
    SigPalabra(r);
  } else if (!taken()) {
    if (r.observer) r.observer->UnknownWord(WordTable::CalcOperation, r.token, r.TokenPosition());
    SigPalabra(r);
  }
  if (taken()) return;
  // The lexer does not split words at a dot, so DETALLE.IMPORTE is one token, giving band DETALLE
  // and item IMPORTE. The first dot counts; without one, npos makes substr take the whole token
  // and the item is empty.
  const std::size_t dot = r.token.find('.');
  field.SourceBand = r.token.substr(0, dot);
  field.SourceItem = dot == std::string::npos ? std::string() : r.token.substr(dot + 1);
  SigPalabra(r);
}

}  // namespace virelo::definition
