#include "render/pdf/content.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "render/pdf/font.h"

namespace virelo::render::pdf {
namespace {

constexpr double kKappa = 0.5522847498307936;  // control distance of a quarter circle by Béziers
constexpr double kSlant = 0.2126;             // tan 12°, the usual oblique of a face without italics
constexpr double kEmbolden = 0.03;            // outline stroke for a missing bold, per point of size
// The most one glyph can take in a TJ array: ")-123456789(" and two escaped bytes.
constexpr std::size_t kGlyphRoom = 32;

// Bytes a literal string cannot hold as they are.
constexpr auto kEscaped = [] {
  std::array<bool, 256> escaped{};
  escaped['('] = escaped[')'] = escaped['\\'] = escaped['\r'] = true;
  return escaped;
}();

void Color(Bytes& ops, const Rgb& c, std::string_view op) { ops.Reals(c.r, c.g, c.b) << op; }

}  // namespace

// The value a reader gets back from Length.
double Content::Written(double points) const {
  if (unit_ == 1) return static_cast<double>(static_cast<long long>(points * 1000.0 + (points < 0 ? -0.5 : 0.5))) / 1000.0;
  const double v = points / unit_;
  return static_cast<double>(static_cast<long long>(v * 1e6 + (v < 0 ? -0.5 : 0.5))) / 1e6 * unit_;
}

void Content::Begin(double pageHeight, double unit) {
  ops_.clear();
  unit_ = unit > 1 ? unit : 1;
  inText_ = false;
  state_ = State{};
  saved_.clear();
  ops_ << "1 0 0 -1 0 ";
  ops_.Real(pageHeight) << " cm\n";
}

void Content::BeginForm(double unit) {
  ops_.clear();
  unit_ = unit > 1 ? unit : 1;
  inText_ = false;
  saved_.clear();
  state_ = State{};
  state_.fill = state_.stroke = Rgb{-1, -1, -1};
  state_.width = -1;
  state_.dashCount = -1;
}

void Content::FillColor(const Rgb& c) {
  if (c == state_.fill) return;
  state_.fill = c;
  Color(ops_, c, "rg\n");
}

void Content::StrokeColor(const Rgb& c) {
  if (c == state_.stroke) return;
  state_.stroke = c;
  Color(ops_, c, "RG\n");
}

void Content::LineWidth(double w) {
  if (w == state_.width) return;
  state_.width = w;
  Length(w) << " w\n";
}

void Content::Dash(const double* pattern, int count) {
  count = std::min(count, 6);
  if (count == state_.dashCount && std::equal(pattern, pattern + count, state_.dash)) return;
  std::copy(pattern, pattern + count, state_.dash);
  state_.dashCount = count;
  ops_ << '[';
  for (int i = 0; i < count; ++i) {
    if (i) ops_ << ' ';
    Length(pattern[i]);
  }
  ops_ << "]0 d\n";
}

void Content::Ellipse(double x, double y, double w, double h) {
  EndText();
  const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry, kx = kKappa * rx, ky = kKappa * ry;
  MoveTo(cx + rx, cy);
  CurveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  CurveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  CurveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  CurveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  Close();
}

void Content::Paint(bool fill, bool stroke, bool evenOdd) {
  EndText();
  if (fill && stroke) {
    ops_ << (evenOdd ? "B*\n" : "B\n");
  } else if (fill) {
    ops_ << (evenOdd ? "f*\n" : "f\n");
  } else if (stroke) {
    ops_ << "S\n";
  } else {
    ops_ << "n\n";
  }
}

void Content::Save() {
  EndText();
  saved_.push_back(state_);
  ops_ << "q\n";
}

void Content::Restore() {
  if (saved_.empty()) return;
  EndText();
  state_ = saved_.back();
  saved_.pop_back();
  ops_ << "Q\n";
}

void Content::Clip(const Rect& r) {
  Rectangle(r.x, r.y, r.w, r.h);
  ops_ << "W n\n";
}

void Content::Image(int image, const Rect& r) {
  // The image's unit square, top row first, onto the rectangle in y-down space.
  EndText();
  ops_ << "q ";
  Lengths(r.w, 0.0, 0.0, -r.h, r.x, r.y + r.h) << "cm/I";
  ops_.Int(image) << " Do Q\n";
}

void Content::Form(int form, double dx, double dy) {
  EndText();
  ops_ << "q 1 0 0 1 ";
  Lengths(dx, dy) << "cm/X";
  ops_.Int(form) << " Do Q\n";
}

void Content::Font(int font, double size) {
  if (font == state_.font && size == state_.size) return;
  state_.font = font;
  state_.size = size;
  ops_ << "/F";
  ops_.Int(font) << ' ';
  Length(size) << " Tf\n";
}

void Content::Glyphs(const GlyphDraw& g) {
  const std::vector<Glyph>& glyphs = g.run->glyphs;
  const std::string& utf8 = g.run->utf8;
  if (g.begin >= g.end || g.end > glyphs.size() || !(g.size > 0)) return;
  FillColor(g.color);
  const int render = g.bold ? 2 : 0;  // fill, or fill and stroke the outlines
  if (g.bold) {
    StrokeColor(g.color);
    LineWidth(g.size * kEmbolden);
  }
  Font(g.font, g.size);
  if (render != state_.render) {
    state_.render = render;
    ops_.Int(render) << " Tr\n";
  }
  const double x0 = g.x + glyphs[g.begin].x, y0 = g.baseline;
  const double slant = g.italic ? kSlant : 0.0;
  // Positions are tracked as the reader will have them, so rounding never adds up.
  if (inText_ && slant == lineSlant_) {
    // Text space is y up under the flipped page: [1 0 slant -1] maps (tx, ty) to (tx + slant ty, -ty).
    const double ty = Written(lineY_ - y0);
    const double tx = Written(x0 - lineX_ - slant * ty);
    Lengths(tx, ty) << "Td\n[";
    lineX_ += tx + slant * ty;
    lineY_ -= ty;
  } else {
    if (!inText_) ops_ << "BT\n";
    inText_ = true;
    ops_ << "1 0 ";
    ops_.Reals(slant, -1.0);
    Lengths(x0, y0) << "Tm\n[";
    lineX_ = Written(x0), lineY_ = Written(y0), lineSlant_ = slant;
  }
  // Each glyph goes where the layout put it: where the font's own advance
  // would put it elsewhere (kerning, shaping, rounding of the widths), a
  // TJ adjustment in thousandths of the size moves it there. The glyphs are
  // written straight into room made for the worst case.
  const double toText = 1000.0 / g.size, toUser = g.size / 1000.0;
  // The characters a cluster stands for: up to where the next cluster begins.
  const auto clusterText = [&](std::uint32_t i) {
    const std::size_t at = glyphs[i].cluster;
    if (at >= utf8.size() || (i > 0 && glyphs[i - 1].cluster == at)) return std::string_view();
    std::size_t end = utf8.size();
    for (const Glyph& other : glyphs) {
      if (other.cluster > at && other.cluster < end) end = other.cluster;
    }
    return std::string_view(utf8).substr(at, end - at);
  };
  double pen = lineX_;
  bool open = false;
  std::uint8_t* p = ops_.Room(kGlyphRoom * (g.end - g.begin) + 8);
  std::uint8_t* start = p;
  float dy = static_cast<float>(-state_.rise);
  // .notdef stands for every character no face has, so it has no entry in
  // the character map: each run of it is marked with the text it replaces.
  std::uint32_t notdefEnd = g.begin;
  const auto between = [&](std::uint32_t i, std::string_view what) {
    if (open) *p++ = ')';
    open = false;
    ops_.Commit(static_cast<std::size_t>(p - start));
    ops_ << "]TJ\n" << what;
    p = start = ops_.Room(kGlyphRoom * (g.end - i) + 8);
  };
  for (std::uint32_t i = g.begin; i < g.end; ++i) {
    const Glyph& glyph = glyphs[i];
    if (i == notdefEnd && i > g.begin && g.embedded->Valid(glyphs[i - 1].id) == 0) between(i, "EMC\n[");
    if (i >= notdefEnd && g.embedded->Valid(glyph.id) == 0) {
      Bytes marked;
      marked << "/Span<</ActualText<FEFF";
      for (notdefEnd = i; notdefEnd < g.end && g.embedded->Valid(glyphs[notdefEnd].id) == 0; ++notdefEnd) {
        const std::string_view text = clusterText(notdefEnd);
        for (std::size_t at = 0; at < text.size();) Utf16Hex(marked, NextCodepoint(text, at));
      }
      marked << ">>>BDC\n[";
      between(i, marked.view());
    }
    if (glyph.dy != dy) {
      dy = glyph.dy;
      const double rise = -static_cast<double>(glyph.dy);  // text space is y up
      if (open) *p++ = ')';
      open = false;
      ops_.Commit(static_cast<std::size_t>(p - start));
      ops_ << "]TJ\n";
      Length(rise) << " Ts\n[";
      state_.rise = rise;
      p = start = ops_.Room(kGlyphRoom * (g.end - i) + 8);
    }
    const double off = (pen - (g.x + glyph.x)) * toText;
    if (!(off < 0.5 && off > -0.5)) {
      const double shift = std::clamp(off, -1e9, 1e9);
      const long long adjust = static_cast<long long>(shift + (shift < 0 ? -0.5 : 0.5));
      if (open) *p++ = ')';
      open = false;
      p = reinterpret_cast<std::uint8_t*>(
          std::to_chars(reinterpret_cast<char*>(p), reinterpret_cast<char*>(p) + 24, adjust).ptr);
      pen -= static_cast<double>(adjust) * toUser;
    }
    if (!open) *p++ = '(';
    open = true;
    // Two bytes of glyph id; a CR would be read as a line end, so it is escaped like the delimiters.
    const std::uint32_t id = g.embedded->Valid(glyph.id);
    const auto high = static_cast<std::uint8_t>(id >> 8), low = static_cast<std::uint8_t>(id);
    if (!kEscaped[high] && !kEscaped[low]) {
      p[0] = high, p[1] = low;
      p += 2;
    } else {
      for (const std::uint8_t byte : {high, low}) {
        if (kEscaped[byte]) *p++ = '\\';
        *p++ = byte == '\r' ? 'r' : byte;
      }
    }
    pen += g.embedded->Use(id) * toUser;
    // The first glyph of a cluster stands for all its characters.
    if (id != 0 && !g.embedded->Mapped(id)) {
      if (const std::string_view text = clusterText(i); !text.empty()) g.embedded->Map(id, text);
    }
  }
  if (open) *p++ = ')';
  ops_.Commit(static_cast<std::size_t>(p - start));
  ops_ << "]TJ\n";
  if (notdefEnd == g.end && g.embedded->Valid(glyphs[g.end - 1].id) == 0) ops_ << "EMC\n";
}

}  // namespace virelo::render::pdf
