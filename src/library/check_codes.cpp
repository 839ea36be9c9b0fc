/*
 * Keeps the table of finding codes with their severity and explanation, and finds the known word
 * nearest to a mistyped one. A search goes from cheap to costly: Bare strips punctuation, WordList
 * has its words sorted by length in advance, Nearest drops candidates by length and by the letters
 * they hold, and Distance measures what is left. The functions keep no state between calls, and a
 * WordList is only read once built, so one list can serve many searches. The last functions turn
 * names and types into the text that messages carry.
 */
#include "library/check_codes.h"

#include <algorithm>
#include <cstdint>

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

// ExplainCode and IsError search these rows by exact text, so a code spelt differently from its
// row gets no explanation and counts as a warning. A row that leaves out the third value is a
// warning through the default of error.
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
    {"name-nul",
     "A name holding a NUL byte is kept whole, but a host names it through a C string, which ends at the NUL: "
     "FindBand and FindItem never find it, and AgrItem reaches it by number only.", true},
    {"unreadable", "The definition file could not be opened.", true},
    {"message", "The reader showed a message while reading."},
};

// Restricted Damerau-Levenshtein distance (a swap of neighbours is one slip),
// or limit + 1 once it is sure to exceed limit. Every unknown token of a file
// is measured against a table, so words too long or too short are not
// measured at all and rows stop as soon as none of them can come back.
std::size_t Distance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t over = limit + 1;
  // Each extra character costs an edit, so the difference in length is a floor for the distance.
  // The test adds instead of subtracting because the sizes are unsigned and a difference could
  // wrap.
  if (a.size() > b.size() + limit || b.size() > a.size() + limit) return over;
  constexpr std::size_t kRow = 64;  // table words are short; longer ones are no slip of them
  // A row needs b.size() + 1 cells, so 63 characters are the most that fit. The length of a only
  // sets the number of rounds.
  if (b.size() >= kRow) return over;
  std::size_t rows[3][kRow];
  std::size_t* before = rows[0];  // row i - 2
  std::size_t* last = rows[1];    // row i - 1
  std::size_t* row = rows[2];
  // Row 0: making the first j characters of b from nothing takes j insertions. before stays unset
  // until the second round, and the i > 1 test below keeps it from being read earlier.
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    std::size_t least = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      // A swap reaches back two rows and two columns. For BADNA against BANDA, at i = 4 and j = 4
      // the pairs DN and ND cross and before[2] is 0, so the cell becomes 1, where two
      // replacements would give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
      least = std::min(least, row[j]);
    }
    // A swap in the next row could still reach past this one, but a cell of value v in the row
    // before puts at most v + 1 right below it, so v + 1 is over the limit too.
    if (least > limit) return over;
    // The pointers rotate and no cell is copied: the old before is the row overwritten next. After
    // the loop last holds the final row, also when a is empty and no round ran.
    std::swap(before, last);
    std::swap(last, row);
  }
  return std::min(last[b.size()], over);
}

// A word as compared for suggestions: letters and digits only, so that EAN-13 is EAN13.
bool Plain(unsigned char c) {
  // Bytes from 0x80 up count as letters, so accented characters stay in the word whatever the
  // encoding.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80;
}

// Clears the lowest set bit each round and stops after n + 1 looks instead of counting them all.
// With three bits and n = 2 it sees 3, 2, then 1 left and answers true; with two bits the third
// look finds none and it answers false.
bool MoreBitsThan(std::uint64_t bits, std::size_t n) {
  for (std::size_t k = 0; k <= n; ++k, bits &= bits - 1) {
    if (bits == 0) return false;
  }
  return true;
}

// The letters and digits a word holds, as bits: a letter of one word that the
// other lacks takes an edit, so words far apart are told without measuring.
std::uint64_t LetterBits(std::string_view word) {
  std::uint64_t bits = 0;
  for (char c : word) {
    const auto u = static_cast<unsigned char>(c);
    // Letters of either case take bits 0 to 25, digits 26 to 35, other bytes share 36 to 63 by
    // remainder. Bytes that share a bit can hide a difference but not invent one, so a far word
    // may slip through to Distance, while a near one is not lost.
    bits |= std::uint64_t{1} << (u >= 'a' && u <= 'z' ? u - 'a' : u >= 'A' && u <= 'Z' ? u - 'A' : u >= '0' && u <= '9' ? 26 + u - '0' : 36 + u % 28);
  }
  return bits;
}

// The result views word itself when nothing has to go, otherwise storage, so it holds only while
// both live and storage is not reused.
std::string_view Bare(std::string_view word, std::string& storage) {
  if (std::all_of(word.begin(), word.end(), [](char c) { return Plain(static_cast<unsigned char>(c)); })) return word;
  storage.clear();
  for (char c : word) {
    if (Plain(static_cast<unsigned char>(c))) storage += c;
  }
  return storage;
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

// Views are kept, not characters: the text behind words must outlive the list and the suggestions
// taken from it. bare_ owns its strings because storage is reused for each word.
WordList::WordList(std::vector<std::string_view> words) : words_(std::move(words)) {
  std::string storage;
  std::size_t longest = 0;
  for (std::string_view w : words_) {
    bare_.emplace_back(Bare(w, storage));
    longest = std::max(longest, bare_.back().size());
  }
  // Two edits reach at most longest + 2, and length 0 needs a place as well. With a longest word
  // of 4 there are seven lists, for lengths 0 to 6, and that word stands in those from 2 to 6.
  byLength_.resize(longest + 3);
  for (std::size_t length = 0; length < byLength_.size(); ++length) {
    for (std::size_t i = 0; i < bare_.size(); ++i) {
      const std::size_t size = bare_[i].size();
      if (size + 2 >= length && length + 2 >= size) {
        byLength_[length].push_back(
            {LetterBits(bare_[i]), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(size)});
      }
    }
  }
}

Suggestion Nearest(std::string_view word, const WordList& candidates) {
  Suggestion best;
  std::string storage;
  const std::string_view bare = Bare(word, storage);
  const std::size_t limit = bare.size() >= 5 ? 2 : 1;
  // No candidate is within two edits of so long a word, and byLength_ has no list for it.
  if (bare.size() >= candidates.byLength_.size()) return best;
  const std::uint64_t bits = LetterBits(bare);
  for (const WordList::Entry& e : candidates.byLength_[bare.size()]) {
    // Nothing beats distance 0, and stopping here also keeps best.distance - 1 below from
    // wrapping.
    if (best && best.distance == 0) break;
    // Only a nearer word than the best so far changes the answer.
    const std::size_t within = best ? best.distance - 1 : limit;
    if (e.size > bare.size() + within || bare.size() > e.size + within) continue;
    // One edit can account for at most one letter that the other word lacks, so more unmatched
    // letters than edits allowed, on either side, rule the candidate out.
    if (MoreBitsThan(e.letters & ~bits, within) || MoreBitsThan(bits & ~e.letters, within)) continue;
    const std::size_t i = e.index;
    const std::size_t d = Distance(bare, candidates.bare_[i], within);
    // Refused are a distance over the limit, one that would rewrite the whole word (one letter for
    // another is 1 edit in 1), and the word itself, which is no correction. A word that differs in
    // punctuation alone is kept, with distance 0.
    if (d > limit || (d > 0 && d >= bare.size()) || (d == 0 && candidates.words_[i] == word)) continue;
    // A later word must be strictly nearer, so on a tie the first in the list wins.
    if (!best || d < best.distance) best = {candidates.words_[i], d};
  }
  return best;
}

// Builds a whole list for one search; for repeated searches hold a WordList. The suggestion views
// the text behind candidates, not the temporary list, so it outlives this call.
Suggestion Nearest(std::string_view word, const std::vector<std::string_view>& candidates) {
  return Nearest(word, WordList(candidates));
}

std::string DidYouMean(const Suggestion& s) {
  return s ? "; did you mean '" + std::string(s.word) + "'?" : std::string();
}

std::string Shown(std::string_view name) {
  std::string shown;
  // Converted first, then escaped: in UTF-8 the bytes of longer characters are all 0x80 or above,
  // so the test below meets real control characters only. A line feed, 0x0a, comes out as \x0a.
  for (char c : platform::ToUtf8(std::string(name))) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string Quoted(std::string_view word) { return "'" + Shown(word) + "'"; }

// The type's word in the definition language; the engine's name for a type
// no word makes.
std::string_view BandWord(TQRBandType type) {
  const auto* row = RowOf(kBandTypeWords, type);
  return !row ? "?" : row->word.empty() ? row->name : row->word;
}

// An empty word is handed back as it is; there is no falling back on the name as in BandWord.
std::string_view BarWord(TBarType type) {
  const auto* row = RowOf(kBarTypeWords, type);
  return row ? row->word : "?";
}

}  // namespace check
}  // namespace virelo::library
