/*
 * Matches a name in two steps: the pattern is compiled into a list of elements, then the name is
 * walked byte by byte against that list. Both sides are folded to upper case on the way, so
 * literals and set members are held in upper case. A pattern that fails to compile matches no
 * name.
 */
#include "platform/mask.h"

#include <cstddef>
#include <string>
#include <vector>

namespace virelo::platform {
namespace {

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// One element of a compiled pattern.
struct Element {
  enum Kind { Literal, AnyOne, AnyRun, Set } kind;
  unsigned char ch = 0;     // Literal
  bool members[256] = {};   // Set
  bool negate = false;      // Set
};

// Returns false for a malformed pattern (a set without its "]"), which then matches nothing.
bool Compile(std::string_view pattern, std::vector<Element>& out) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const unsigned char c = Upper(static_cast<unsigned char>(pattern[i]));
    Element e{};
    if (c == '*') {
      if (!out.empty() && out.back().kind == Element::AnyRun) continue;  // ** is *
      e.kind = Element::AnyRun;
    } else if (c == '?') {
      // A ? directly after a * adds nothing.
      if (i > 0 && pattern[i - 1] == '*') continue;
      e.kind = Element::AnyOne;
    } else if (c == '[') {
      e.kind = Element::Set;
      std::size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == '!') {
        e.negate = true;
        ++j;
      }
      bool closed = false;
      while (j < pattern.size()) {
        const unsigned char a = Upper(static_cast<unsigned char>(pattern[j]));
        if (a == ']') {
          closed = true;
          break;
        }
        // A hyphen makes a range only between two members: [A-C] sets A, B and C, while in [A-] it
        // stands before the bracket and is a member itself.
        if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          const unsigned char b = Upper(static_cast<unsigned char>(pattern[j + 2]));
          // The counter is wider than a byte, so a range ending at 255 still terminates; a
          // reversed range such as C-A adds nothing.
          for (unsigned v = a; v <= b; ++v) e.members[v] = true;
          j += 3;
        } else {
          e.members[a] = true;
          ++j;
        }
      }
      if (!closed) return false;
      i = j;
    } else {
      e.kind = Element::Literal;
      e.ch = c;
    }
    out.push_back(e);
  }
  return true;
}

bool MatchesOne(const Element& e, unsigned char c) {
  switch (e.kind) {
    case Element::Literal: return e.ch == c;
    case Element::AnyOne: return true;
    case Element::Set: return e.members[c] != e.negate;
    case Element::AnyRun: break;
  }
  return false;
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view pattern) {
  std::vector<Element> elements;
  if (!Compile(pattern, elements)) return false;
  // Greedy matching with one back-track point: the last * seen. Linear in
  // practice and free of the recursion depth of naive matchers.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string::npos, starName = 0;
  while (n < name.size()) {
    const unsigned char c = Upper(static_cast<unsigned char>(name[n]));
    if (p < elements.size() && elements[p].kind == Element::AnyRun) {
      star = p++;
      starName = n;
    } else if (p < elements.size() && MatchesOne(elements[p], c)) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      // Let the last * swallow one more byte and retry what follows it. For AAB against *AB, B
      // fails on the second A, so matching resumes at A with n = 1 and succeeds.
      p = star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < elements.size() && elements[p].kind == Element::AnyRun) ++p;
  // Elements left over here need a byte the name no longer has.
  return p == elements.size();
}

}  // namespace virelo::platform
