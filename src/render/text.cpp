#include "render/text.h"

#include <hb.h>
#include <pango/pangocairo.h>

#include <stdexcept>

namespace virelo::render {

struct TextEngine::Face {
  FontRequest request;
  PangoFontDescription* description = nullptr;
  PangoFont* font = nullptr;
  hb_font_t* hb = nullptr;  // owned by the font
  double scale = 1;         // hb units per point
  FontMetrics metrics;
  std::array<GlyphInfo, 256> latin{};
  std::unordered_map<std::uint32_t, GlyphInfo> others;

  ~Face() {
    if (font) g_object_unref(font);
    if (description) pango_font_description_free(description);
  }
};

std::uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  int n;
  std::uint32_t cp;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    n = 1, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3, cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + n >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += n + 1;
  return cp;
}

TextEngine::TextEngine() {
  fontMap_ = pango_cairo_font_map_new();
  // One unit of user space is one point.
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap_), 72.0);
  context_ = pango_font_map_create_context(fontMap_);
  pango_context_set_round_glyph_positions(context_, FALSE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
}

TextEngine::~TextEngine() {
  faces_.clear();
  if (context_) g_object_unref(context_);
  if (fontMap_) g_object_unref(fontMap_);
}

FontId TextEngine::Font(const FontRequest& request) {
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    if (faces_[i]->request == request) return static_cast<FontId>(i);
  }
  auto face = std::make_unique<Face>();
  face->request = request;
  face->description = pango_font_description_new();
  // An empty or unknown family falls back to the default sans face.
  pango_font_description_set_family(face->description, request.family.empty() ? "Sans" : request.family.c_str());
  pango_font_description_set_size(face->description, static_cast<gint>(request.size * PANGO_SCALE));
  pango_font_description_set_weight(face->description, request.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(face->description, request.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  face->font = pango_font_map_load_font(fontMap_, context_, face->description);
  if (!face->font) throw std::runtime_error("No font available for " + request.family);
  face->hb = pango_font_get_hb_font(face->font);
  int xScale = 0, yScale = 0;
  hb_font_get_scale(face->hb, &xScale, &yScale);
  face->scale = request.size > 0 && xScale > 0 ? xScale / request.size : PANGO_SCALE;
  PangoFontMetrics* m = pango_font_get_metrics(face->font, nullptr);
  face->metrics.ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
  face->metrics.descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
  pango_font_metrics_unref(m);
  faces_.push_back(std::move(face));
  return static_cast<FontId>(faces_.size() - 1);
}

const FontMetrics& TextEngine::Metrics(FontId font) const { return faces_.at(font)->metrics; }

std::string TextEngine::FaceName(FontId font) const {
  PangoFontDescription* d = pango_font_describe(faces_.at(font)->font);
  std::string name = pango_font_description_get_family(d) ? pango_font_description_get_family(d) : "";
  pango_font_description_free(d);
  return name;
}

PangoFontDescription* TextEngine::Description(FontId font) const { return faces_.at(font)->description; }

cairo_scaled_font_t* TextEngine::ScaledFont(FontId font) const {
  return pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(faces_.at(font)->font));
}

const TextEngine::GlyphInfo& TextEngine::Lookup(Face& face, std::uint32_t cp) {
  GlyphInfo& info = cp < 256 ? face.latin[cp] : face.others[cp];
  if (!info.known) {
    info.known = true;
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(face.hb, cp, &glyph) && glyph != 0) {
      info.glyph = glyph;
      info.advance = hb_font_get_glyph_h_advance(face.hb, glyph) / face.scale;
    }
  }
  return info;
}

namespace {

// Characters whose look depends on their neighbours or that need another
// font's help go the slow way through full shaping.
bool NeedsShaping(std::uint32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return true;
  if (cp >= 0x0300 && cp <= 0x036F) return true;  // combining marks
  if (cp >= 0x0590) return true;                  // scripts from Hebrew on
  return false;
}

}  // namespace

TextRun TextEngine::ShapeLine(FontId font, std::string_view utf8) {
  TextRun run{};
  Face& face = *faces_.at(font);
  run.font = font;
  run.size = face.request.size;
  run.utf8.assign(utf8);
  run.glyphs.reserve(utf8.size());
  double x = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const std::uint32_t cp = NextCodepoint(utf8, i);
    const GlyphInfo& info = NeedsShaping(cp) ? GlyphInfo{} : Lookup(face, cp);
    if (info.glyph == 0) {
      run.glyphs.clear();
      run.width = PangoWidth(font, utf8);
      return run;
    }
    run.glyphs.push_back({info.glyph, static_cast<std::uint32_t>(start), x, 0, info.advance});
    x += info.advance;
  }
  run.width = x;
  if (!run.glyphs.empty()) run.spans.push_back({font, 0, static_cast<std::uint32_t>(run.glyphs.size())});
  return run;
}

double TextEngine::Width(FontId font, std::string_view utf8) {
  Face& face = *faces_.at(font);
  double x = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::uint32_t cp = NextCodepoint(utf8, i);
    const GlyphInfo& info = NeedsShaping(cp) ? GlyphInfo{} : Lookup(face, cp);
    if (info.glyph == 0) return PangoWidth(font, utf8);
    x += info.advance;
  }
  return x;
}

double TextEngine::PangoWidth(FontId font, std::string_view utf8) const {
  PangoLayout* layout = pango_layout_new(context_);
  pango_layout_set_font_description(layout, faces_.at(font)->description);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return logical.width / double(PANGO_SCALE);
}

std::vector<std::string> TextEngine::Wrap(FontId font, std::string_view utf8, double width) {
  PangoLayout* layout = pango_layout_new(context_);
  pango_layout_set_font_description(layout, faces_.at(font)->description);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  pango_layout_set_width(layout, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  std::vector<std::string> lines;
  const char* text = pango_layout_get_text(layout);
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    const auto* line = static_cast<PangoLayoutLine*>(l->data);
    std::string_view part(text + line->start_index, static_cast<std::size_t>(line->length));
    // The break itself and trailing blanks do not print.
    while (!part.empty() && (part.back() == '\n' || part.back() == '\r' || part.back() == ' ')) part.remove_suffix(1);
    lines.emplace_back(part);
  }
  g_object_unref(layout);
  return lines;
}

}  // namespace virelo::render
