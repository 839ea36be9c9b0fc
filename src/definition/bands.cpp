// Band sections.
#include "definition/RepParser.h"
#include "definition/sections.h"
#include "definition/words.h"
#include "platform/messages.h"
#include "platform/random.h"
#include "runtime/RepDef.h"
#include "texts/texts.h"

namespace virelo::definition {
namespace {

using namespace virelo::engine;

// Reads one band section of a definition and builds its band. LeaBanda takes the name and the
// optional type word, creates the band in the report, then looks up each following token in
// kBandClauses and calls its handler until the section ends. The handlers share one BandSection;
// each is entered on its keyword and must move the reader past it, or the loop would meet the same
// word again. CAMPO hands over to LeaCampo, which reads a nested field section with the same
// reader. The size and position readers near the end also serve field sections.
struct BandSection {
  runtime::TQRep& report;
  LectorDefinicion& r;
  TQRCustomBand& band;
  bool newColumn = false;
  bool newPage = false;
};

using BandClause = void (*)(BandSection&);

// ALPIE
void Alpie(BandSection& s) {
  s.band.AlignToBottom = true;
  SigPalabra(s.r);
}

// JUNTO
void Junto(BandSection& s) {
  s.band.KeepWithNext = true;
  SigPalabra(s.r);
}

// REPITE; the band acts on it once it is a group header
void Repite(BandSection& s) {
  s.band.RepeatOnNewPage = true;
  SigPalabra(s.r);
}

// FUENTE font clause
void Fuente(BandSection& s) { s.band.SetFont(LeaFuente(s.r)); }

// ALTO [n]
void Alto(BandSection& s) { LeaAlto(s.r, s.band, texts::BandHeight); }

// AVANCE [COLUMNA] [PAGINA]; the flags add up over the section
void Avance(BandSection& s) {
  // LeaAvance sets flags and never clears them, so AVANCE COLUMNA and a later AVANCE PAGINA leave
  // both true.
  LeaAvance(s.r, s.newColumn, s.newPage);
  s.band.ForceNewColumn = s.newColumn;
  s.band.ForceNewPage = s.newPage;
}

void NoteIgnoredLink(BandSection& s, std::string_view clause, const ReadPosition& at) {
  if (s.r.observer) s.r.observer->LinkIgnored(clause, at);
}

// ENCABEZADO band
void Encabezado(BandSection& s) {
  // Taken before LeaBandaRef moves past the keyword and the name, so that an ignored link is
  // reported at the keyword.
  const ReadPosition at = s.r.TokenPosition();
  TQRCustomBand* ref = LeaBandaRef(s.report, s.r);
  if (auto* sd = dynamic_cast<TQRSubDetail*>(&s.band)) {
    sd->SetHeaderBand(ref);
  } else {
    NoteIgnoredLink(s, "ENCABEZADO", at);
  }
}

// PIE band
void Pie(BandSection& s) {
  const ReadPosition at = s.r.TokenPosition();
  TQRCustomBand* ref = LeaBandaRef(s.report, s.r);
  if (auto* sd = dynamic_cast<TQRSubDetail*>(&s.band)) {
    sd->SetFooterBand(ref);
  } else {
    NoteIgnoredLink(s, "PIE", at);
  }
}

// MASTER band
void Master(BandSection& s) {
  const ReadPosition at = s.r.TokenPosition();
  TQRCustomBand* ref = LeaBandaRef(s.report, s.r);
  if (auto* sd = dynamic_cast<TQRSubDetail*>(&s.band)) {
    // Replaces the report, which CreateBand set as the first master; a name that is not found
    // passes null here.
    sd->SetMaster(ref);
  } else if (auto* child = dynamic_cast<TQRChildBand*>(&s.band)) {
    child->SetParentBand(ref);
  } else {
    NoteIgnoredLink(s, "MASTER", at);
  }
}

// CAMPO field section
void Campo(BandSection& s) { LeaCampo(s.report, s.band, s.r); }

constexpr Word<BandClause> kBandClauses[] = {
    {"ALPIE", Alpie},          {"FUENTE", Fuente}, {"ALTO", Alto},     {"AVANCE", Avance},
    {"ENCABEZADO", Encabezado}, {"PIE", Pie},      {"MASTER", Master}, {"CAMPO", Campo},
    {"JUNTO", Junto},          {"REPITE", Repite},
};

TQRCustomBand* CreateBand(runtime::TQRep& report, TQRBandType type) {
  TQRCustomBand* band;
  if (type == TQRBandType::rbSubDetail) {
    auto* sd = report.CreateOwned<TQRSubDetail>();
    sd->SetParent(&report);
    sd->OnNeedData = report.SubDetailNeedDataHandler();
    sd->SetMaster(&report);
    band = sd;
  } else if (type == TQRBandType::rbChild) {
    band = report.CreateOwned<TQRChildBand>();
    band->SetParent(&report);
  } else {
    band = report.CreateOwned<TQRBand>(type);
    band->SetParent(&report);
  }
  return band;
}

}  // namespace

std::vector<std::string_view> BandTypeWords() { return WordsOf(kBandTypeWords); }
std::vector<std::string_view> BandClauseWords() { return WordsOf(kBandClauses); }

void LeaBanda(runtime::TQRep& report, LectorDefinicion& r) {
  SigPalabra(r);
  std::string name = r.token;
  const ReadPosition namedAt = r.TokenPosition();
  SigPalabra(r);
  // A word that is no type, no clause and no section end counts as an unknown type. In BANDA X FOO
  // ALTO 10 the band becomes a title, FOO is reported as an unknown word, and the loop then
  // reports and skips it as an unknown clause.
  const bool unknownType =
      r.observer && !TypeOfWord(kBandTypeWords, r.token) && !LookUp(kBandClauses, r.token) && !AtSectionEnd(r, false);
  const std::string typeWord = unknownType ? r.token : std::string();
  const ReadPosition typeAt = r.TokenPosition();
  const TQRBandType type = LeaTipoBanda(r);
  if (ExisteComponente(&report, name)) {
    if (r.observer) r.observer->NameInUse(true, name, namedAt);
    platform::ShowMessage(texts::BandNameInUse(name));
    // The band is still built, under the first 8 characters and a random number: DETALLEVENTAS may
    // become DETALLEV57. LeaCampo instead drops a field whose name is taken.
    name = name.substr(0, 8) + std::to_string(platform::Random(9999));
  }
  TQRCustomBand* band = CreateBand(report, type);
  band->SetName(name);
  if (r.observer) {
    r.observer->BandStarted(*band, namedAt);
    if (unknownType) r.observer->UnknownWord(WordTable::BandType, typeWord, typeAt);
  }

  BandSection section{report, r, *band};
  // Passing false keeps CAMPO from ending the section, since here it is a clause; the field loops
  // pass true.
  while (!AtSectionEnd(r, false)) {
    if (const auto clause = LookUp(kBandClauses, r.token)) {
      // CAMPO is left out because LeaCampo announces the field itself through FieldStarted.
      if (r.observer && r.token != "CAMPO") r.observer->ClauseRead(Section::Band, r.token, r.TokenPosition());
      (*clause)(section);
    } else {
      if (r.observer) r.observer->UnknownClause(Section::Band, r.token, r.TokenPosition());
      SigPalabra(r);
    }
  }
}

void LeaAlto(LectorDefinicion& r, TQRPrintable& control, SizeName what) {
  TQRSize& size = control.Size();
  size.SetHeight(TamanoEnRango(LeaReal(r), UnidadDe(control), Axis::Vertical, what(control.Name()), size.Height()));
}

void LeaAncho(LectorDefinicion& r, TQRPrintable& control, SizeName what) {
  TQRSize& size = control.Size();
  size.SetWidth(TamanoEnRango(LeaReal(r), UnidadDe(control), Axis::Horizontal, what(control.Name()), size.Width()));
}

// MARGEN [left [top [n [n]]]]: the field moves by the first two. A number
// that is missing leaves that coordinate where it was; the other two are read and dropped.
void LeaPosicion(LectorDefinicion& r, TQRPrintable& field) {
  TQRSize& size = field.Size();
  // Seeded with the present position, so MARGEN 20 on a field at 10, 5 gives 20, 5.
  Margins m{size.Left(), size.Top(), 0, 0};
  LeaMargenes(r, m);
  const TQRUnit unit = UnidadDe(field);
  size.SetLeft(TamanoEnRango(m[0], unit, Axis::Horizontal, texts::FieldLeft(field.Name()), size.Left()));
  size.SetTop(TamanoEnRango(m[1], unit, Axis::Vertical, texts::FieldTop(field.Name()), size.Top()));
}

// [band type word], on the current token
TQRBandType LeaTipoBanda(LectorDefinicion& r) {
  const auto type = TypeOfWord(kBandTypeWords, r.token);
  // The word stays current, so in BANDA X ALTO 10 the clause loop still finds ALTO.
  if (!type) return TQRBandType::rbTitle;
  SigPalabra(r);
  return *type;
}

// AVANCE [COLUMNA|PAGINA] [COLUMNA|PAGINA]
void LeaAvance(LectorDefinicion& r, bool& column, bool& page) {
  SigPalabra(r);
  // Two looks allow both words in either order; in AVANCE PAGINA ALTO 5, ALTO stops the loop and
  // stays current for the next clause.
  for (int look = 0; look < 2; ++look) {
    if (r.token == "COLUMNA") {
      column = true;
    } else if (r.token == "PAGINA") {
      page = true;
    } else {
      return;
    }
    SigPalabra(r);
  }
}

// KEYWORD band-name: the name is consumed whether it is found or not
TQRCustomBand* LeaBandaRef(runtime::TQRep& report, LectorDefinicion& r) {
  const std::string clause = r.observer ? r.token : std::string();
  SigPalabra(r);
  // Finds bands declared so far, so a link to a band further down the definition gives null.
  TQRCustomBand* band = report.BandNamed(r.token);
  if (!band && r.observer) r.observer->BandNotFound(clause, r.token, r.TokenPosition());
  SigPalabra(r);
  return band;
}

}  // namespace virelo::definition
