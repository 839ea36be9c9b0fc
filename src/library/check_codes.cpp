#include "library/check_codes.h"

#include <algorithm>
#include <cctype>

#include "engine/type_words.h"
#include "library/check.h"
#include "platform/encoding.h"

namespace virelo::library {
namespace {

struct Code {
  std::string_view code;
  std::string_view explanation;
  bool error = false;  // the report does not come out as written; otherwise a warning
};

constexpr Code kCodes[] = {
    {"unknown-clause", "A word the section has no clause for is skipped, and nothing is done for it."},
    {"misspelt-section",
     "A word close to BANDA or CAMPO is skipped, so what follows stays in the band or field before it.", true},
    {"unknown-band-type",
     "A band without a known type word becomes a title band, printed once before the first detail.", true},
    {"type-as-name", "The word after BANDA is the band's name, its type comes next: a band with no type is a title band."},
    {"unknown-field-kind", "A field without a known kind word becomes a plain text field.", true},
    {"unknown-word",
     "A word missing from its table (unit, paper, alignment, shape, barcode type, error-correction level, column "
     "order, colour) leaves the default in place."},
    {"bad-number", "Numbers are digits and '.' only; anything else is not read and the clause keeps its default.", true},
    {"decimal-comma",
     "A definition's numbers take '.' as the decimal point whatever DECIMAL says (DECIMAL is for the data): in 4,5 "
     "the clause reads 4 and the rest is skipped.", true},
    {"missing-number", "ALTO and ANCHO without a number set the size to 0."},
    {"stray-number", "A number that no clause takes is skipped."},
    {"font-order", "FUENTE takes name, size, colour, then styles; a word out of that order ends it and is skipped."},
    {"pen-order", "PLUMA takes style, width, then colour; a word out of that order ends it and is skipped."},
    {"unclosed-quote", "A quoted text without its closing quote takes the rest of the file.", true},
    {"text-cut", "A quoted text keeps 253 characters, a word 255; the rest is dropped."},
    {"unclosed-comment", "A comment opened with /* and never closed takes the rest of the file.", true},
    {"comment-as-value",
     "A comment marker given as a value becomes the value and the rest of its line is skipped; quote it.", true},
    {"band-link-unknown",
     "ENCABEZADO, PIE and MASTER find only bands declared above them; otherwise the link is none.", true},
    {"link-ignored",
     "ENCABEZADO and PIE act in sub-detail bands, MASTER in sub-detail and child bands; elsewhere they do nothing."},
    {"band-clause-ignored",
     "REPITE acts on group headers only; JUNTO does nothing on page headers and footers, nor with ALPIE."},
    {"name-in-use",
     "Bands and fields share one set of names: a second band of a name is renamed, a second field dropped.", true},
    {"read-error", "A value that does not convert stops the reading; the rest of the file is not read.", true},
    {"band-never-prints",
     "Group bands print only as a sub-detail's ENCABEZADO or PIE, a child band under its parent, and only the first "
     "title and summary band.", true},
    {"band-taller-than-page", "A band taller than the space between the page's margins is cut off by the page.", true},
    {"no-room", "Margins that leave no room on the paper stop every output.", true},
    {"field-outside-band", "What reaches below or beyond its band is cut off at the band's edge."},
    {"field-outside-page",
     "What reaches beyond the printable width (a column's width, for bands that flow) is cut off."},
    {"empty-box", "A field whose width or height is 0 prints nothing."},
    {"barcode-too-narrow",
     "Bars narrower than scanners read: 0.264 mm for EAN/UPC (their 80 % size), 0.19 mm for the others."},
    {"unknown-system-word",
     "A SISTEMA field's VALOR takes a system word (FECHA, HORA, NUMPAG, ...); other text prints in front of the time."},
    {"format-fixed",
     "FORMATO is handed to the host, which formats what it stores; on system data and constants nothing applies it."},
    {"format-repeated", "Only a field's first FORMATO reaches the host (or, on a CALCULO field, prints it)."},
    {"computed-source",
     "A CALCULO field reads an item of a detail or sub-detail band (BANDA.CAMPO), or counts a band's records "
     "(CUENTA BANDA); one that names nothing it can read keeps its start value.", true},
    {"reset-never",
     "REINICIA GRUPO starts a field again with each run of the sub-detail in whose band, ENCABEZADO or PIE it is; "
     "elsewhere it never does."},
    {"reset-not-computed", "REINICIA acts on CALCULO fields only."},
    {"order-one-column", "ORDEN HORIZONTAL fills rows of columns: a report of one column prints as before."},
    {"fill-ignored",
     "RELLENO fills rectangles and ellipses; lines, barcodes and pictures have nothing to fill and print as before."},
    {"unreadable", "The definition file could not be opened.", true},
    {"message", "The reader showed a message while reading."},
};

// Restricted Damerau-Levenshtein distance: a swap of neighbours is one slip.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string_view ExplainCode(std::string_view code) {
  for (const Code& c : kCodes) {
    if (c.code == code) return c.explanation;
  }
  return {};
}

namespace check {

using namespace virelo::engine;

bool IsError(std::string_view code) {
  for (const Code& c : kCodes) {
    if (c.code == code) return c.error;
  }
  return false;
}

// A word as compared for suggestions: letters and digits only, so that EAN-13 is EAN13.
std::string Bare(std::string_view word) {
  std::string bare;
  for (char c : word) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || u >= 0x80) bare += c;
  }
  return bare;
}

Suggestion Nearest(std::string_view word, const std::vector<std::string_view>& candidates) {
  Suggestion best;
  const std::string bare = Bare(word);
  const std::size_t limit = bare.size() >= 5 ? 2 : 1;
  for (std::string_view candidate : candidates) {
    if (candidate == word) continue;
    const std::size_t d = Distance(bare, Bare(candidate));
    if (d > limit || (d > 0 && d >= bare.size())) continue;
    if (!best || d < best.distance) best = {candidate, d};
  }
  return best;
}

std::string DidYouMean(const Suggestion& s) {
  return s ? "; did you mean '" + std::string(s.word) + "'?" : std::string();
}

std::string Quoted(std::string_view word) { return "'" + platform::ToUtf8(std::string(word)) + "'"; }

// The type's word in the definition language; the engine's name for a type
// no word makes.
std::string_view BandWord(TQRBandType type) {
  const auto* row = RowOf(kBandTypeWords, type);
  return !row ? "?" : row->word.empty() ? row->name : row->word;
}

std::string_view BarWord(TBarType type) {
  const auto* row = RowOf(kBarTypeWords, type);
  return row ? row->word : "?";
}

}  // namespace check
}  // namespace virelo::library
