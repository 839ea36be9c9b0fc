// Splitting a definition file into tokens.
#include <cerrno>
#include <cstring>

#include "definition/RepParser.h"
#include "platform/errors.h"
#include "texts/texts.h"

namespace virelo::definition {
namespace {

using Lector = LectorDefinicion;

bool IsWhite(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// " # ' ( ) * + , - / ; = |
bool IsSingle(unsigned char c) {
  switch (c) {
    case '"': case '#': case '\'': case '(': case ')': case '*': case '+':
    case ',': case '-': case '/': case ';': case '=': case '|':
      return true;
    default:
      return false;
  }
}

bool IsTerminator(unsigned char c) { return IsWhite(c) || IsSingle(c); }

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool IsPair(unsigned char first, unsigned char second) {
  return (first == '/' && second == '*') || (first == '-' && second == '-') ||
         (first == '*' && second == '/');
}

// The text up to the closing quote; doubled quotes stand for one.
void ReadQuoted(Lector& r, unsigned char quote) {
  std::string text;
  bool cut = false;
  for (;;) {
    const unsigned char c = r.lookahead;
    if (c == Lector::kEndMark) {  // never closed: runs to the end of the input
      if (r.observer) r.observer->UnclosedQuote(r.TokenPosition());
      break;
    }
    r.Take();
    if (c == quote) {
      if (r.lookahead != quote) break;
      r.Take();  // a doubled quote is one quote of the text
    }
    if (text.size() < Lector::kMaxQuoted) {
      text += static_cast<char>(c);
    } else {
      cut = true;
    }
  }
  if (cut && r.observer) r.observer->TokenCut(Lector::kMaxQuoted, r.TokenPosition());
  r.token = std::move(text);
}

}  // namespace

LectorDefinicion::LectorDefinicion(std::FILE* file, std::string sourceName)
    : file_(file), sourceName_(std::move(sourceName)) {}

LectorDefinicion::LectorDefinicion(std::string_view text, std::string sourceName)
    : text_(text), sourceName_(std::move(sourceName)) {}

unsigned char LectorDefinicion::ReadByte() {
  if (exhausted_) return kEndMark;
  int c;
  if (file_) {
    if (bufferPos_ == bufferLen_) {
      bufferLen_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      bufferPos_ = 0;
      if (bufferLen_ == 0) {
        if (std::ferror(file_)) {
          exhausted_ = true;
          throw platform::InOutError(texts::ReadError(std::strerror(errno)));
        }
        c = EOF;
      } else {
        c = buffer_[bufferPos_++];
      }
    } else {
      c = buffer_[bufferPos_++];
    }
  } else {
    c = textPos_ < text_.size() ? static_cast<unsigned char>(text_[textPos_++]) : EOF;
  }
  // A byte 26 ends the input like its exhaustion: nothing after it is read.
  if (c == EOF || c == kEndMark) {
    exhausted_ = true;
    return kEndMark;
  }
  return static_cast<unsigned char>(c);
}

void LectorDefinicion::Take() {
  if (lookahead == '\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
  lookahead = ReadByte();
}

// LeaPalabra: one token, comments not yet skipped.
void LeaPalabra(Lector& r) {
  r.token.clear();
  while (IsWhite(r.lookahead)) r.Take();
  r.MarkTokenStart();

  if (IsSingle(r.lookahead)) {
    const unsigned char first = r.lookahead;
    r.token = static_cast<char>(first);
    r.Take();
    if (IsPair(first, r.lookahead)) {
      r.token += static_cast<char>(r.lookahead);
      r.Take();
    } else if (first == '\'' || first == '"') {
      ReadQuoted(r, first);
    }
    return;
  }

  // A word; on an exhausted input the look-ahead is the end mark, a word
  // character, and the token becomes the one-character end-mark token.
  bool cut = false;
  do {
    if (r.token.size() < Lector::kMaxWord) {
      r.token += static_cast<char>(Upper(r.lookahead));
    } else {
      cut = true;
    }
    r.Take();
  } while (!IsTerminator(r.lookahead) && r.lookahead != Lector::kEndMark);
  if (cut && r.observer) r.observer->TokenCut(Lector::kMaxWord, r.TokenPosition());
}

// SigPalabra: the next token, with comment text skipped; a comment leaves its marker.
void SigPalabra(Lector& r) {
  LeaPalabra(r);
  if (r.token == "REM" || r.token == "--" || r.token == "#") {
    while (r.lookahead != '\n' && r.lookahead != Lector::kEndMark) r.Take();
  } else if (r.token == "/*") {
    const ReadPosition start = r.TokenPosition();
    do {
      LeaPalabra(r);
    } while (r.token != "*/" && !r.AtEnd());
    if (r.observer && r.AtEnd()) r.observer->UnclosedComment(start);
  }
}

}  // namespace virelo::definition
