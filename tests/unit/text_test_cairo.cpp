// The text engine: cached shaping against full shaping, the line breaker's
// rules, fallback faces, and the same breaks in every backend.
#include <cairo.h>
#include <gtest/gtest.h>

#include <poppler-document.h>
#include <poppler-page.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/layout.h"
#include "render/canvas_pdf.h"
#include "render/canvas_png.h"
#include "render/font_source.h"
#include "render/text.h"
#include "test_support.h"

namespace virelo {
namespace {

using render::FontRequest;
using render::TextEngine;
using render::TextRun;

const FontRequest kFonts[] = {
    {"ARIAL", 10, false, false},          {"ARIAL", 11, true, false}, {"TIMES NEW ROMAN", 9, false, true},
    {"COURIER NEW", 10, false, false},    {"DejaVu Sans", 8, false, false},
};

// Kerning pairs, accents, a would-be ligature, spaces, fallback characters,
// a right-to-left script and a combining mark.
const char* const kHardStrings[] = {
    "Yo Te Va LTA AWAY Pavo Yate", "AV WA Ty To P. F, r. y.", "año piñata acción €1.234,56 Ñandú",
    "fi fl ffi office",            "  two  spaces  ",         "✓ hecho → listo",
    "Ωμέγα łódź",                  "שלום עולם",               "e\xCC\x81 (e + combining acute)",
    "مرحبا 150",                   "Total: مرحبا (٣)",        "(שלום) 2024 ok",
};

TEST(TextEngine, CachedShapingGivesWhatFullShapingGives) {
  TextEngine cached(TextEngine::Shaping::Cached), full(TextEngine::Shaping::Full);
  for (const FontRequest& request : kFonts) {
    const render::FontId a = cached.Font(request), b = full.Font(request);
    for (const char* text : kHardStrings) {
      SCOPED_TRACE(request.family + " " + std::to_string(request.size) + ": " + text);
      const TextRun x = cached.ShapeLine(a, text), y = full.ShapeLine(b, text);
      ASSERT_EQ(x.glyphs.size(), y.glyphs.size());
      for (std::size_t i = 0; i < x.glyphs.size(); ++i) {
        EXPECT_EQ(x.glyphs[i].id, y.glyphs[i].id) << i;
        EXPECT_EQ(x.glyphs[i].cluster, y.glyphs[i].cluster) << i;
        EXPECT_NEAR(x.glyphs[i].x, y.glyphs[i].x, 1e-9) << i;
      }
      EXPECT_NEAR(x.width, y.width, 1e-9);
      EXPECT_NEAR(cached.Width(a, text), x.width, 1e-9);
      ASSERT_EQ(x.spans.size(), y.spans.size());
      for (std::size_t i = 0; i < x.spans.size(); ++i) {
        EXPECT_EQ(cached.Face(x.spans[i].face).path, full.Face(y.spans[i].face).path);
      }
    }
  }
}

TEST(TextEngine, RunsAreKernedAndSpansCoverEveryGlyph) {
  TextEngine text;
  const render::FontId arial = text.Font({"ARIAL", 10, false, false});
  EXPECT_LT(text.Width(arial, "AV"), text.Width(arial, "A") + text.Width(arial, "V") - 0.5);
  EXPECT_EQ(text.FaceName(arial), "Liberation Sans");

  const TextRun run = text.ShapeLine(arial, "ok ✓ ok");
  ASSERT_EQ(run.spans.size(), 3u) << "the check mark comes from another face";
  std::uint32_t next = 0;
  for (const render::GlyphSpan& span : run.spans) {
    EXPECT_EQ(span.begin, next);
    next = span.end;
  }
  EXPECT_EQ(next, run.glyphs.size());
  const render::GlyphSpan& mark = run.spans[1];
  EXPECT_NE(text.Face(mark.face).path, text.Face(run.spans[0].face).path);
  EXPECT_EQ(run.glyphs[mark.begin].cluster, 3u);
  EXPECT_NE(run.glyphs[mark.begin].id, 0u) << "drawn from a face that has it, not as a missing glyph";
  for (const render::Glyph& g : run.glyphs) EXPECT_NE(g.id, 0u);

  // A tab the font has no glyph for prints as a space.
  const TextRun tab = text.ShapeLine(arial, "a\tb"), space = text.ShapeLine(arial, "a b");
  ASSERT_EQ(tab.glyphs.size(), 3u);
  EXPECT_EQ(tab.glyphs[1].id, space.glyphs[1].id);
  EXPECT_NEAR(tab.width, space.width, 1e-9);
}

// The face for a character the font lacks does not depend on the size:
// the font source is asked once per family, style and character.
TEST(TextEngine, FallbackFacesAreFoundOncePerStyleNotPerSize) {
  struct Counting : render::FontSource {
    std::unique_ptr<render::FontSource> system = render::SystemFontSource();
    int* covering;
    explicit Counting(int* calls) : covering(calls) {}
    std::optional<render::FontFile> Match(const FontRequest& r) override { return system->Match(r); }
    std::optional<render::FontFile> Covering(const FontRequest& r, std::uint32_t cp) override {
      ++*covering;
      return system->Covering(r, cp);
    }
  };
  int calls = 0;
  TextEngine text(std::make_unique<Counting>(&calls), TextEngine::Shaping::Cached);
  const char* const line = "Pedido ✓ → 日本";  // the check mark and the CJK are not in Liberation Sans
  std::string fallbackPath;
  int perStyle = 0;
  for (const double size : {8.0, 10.0, 12.5, 14.0, 20.0}) {
    const TextRun run = text.ShapeLine(text.Font({"ARIAL", size, false, false}), line);
    ASSERT_GE(run.spans.size(), 2u);
    const std::string path = text.Face(run.spans[run.spans.size() - 1].face).path;
    if (fallbackPath.empty()) fallbackPath = path, perStyle = calls;
    EXPECT_EQ(path, fallbackPath) << "the same fallback face at " << size << " pt";
    EXPECT_NEAR(run.width, text.ShapeLine(text.Font({"ARIAL", 10, false, false}), line).width * size / 10, 1e-6);
  }
  EXPECT_GE(perStyle, 3);
  EXPECT_EQ(calls, perStyle) << "asked again at another size";
  // Another style may fall back elsewhere: it asks again, once.
  text.ShapeLine(text.Font({"ARIAL", 10, true, false}), "日本");
  EXPECT_EQ(calls, perStyle + 2);
  text.ShapeLine(text.Font({"ARIAL", 16, true, false}), "日本");
  EXPECT_EQ(calls, perStyle + 2);
}

// A family without a bold face: the bold request gets a face of its own,
// marked for emboldening, and the regular one stays plain.
TEST(TextEngine, SyntheticStylesDoNotReachThePlainFace) {
  TextEngine text;
  // One regular face and nothing else (fonts-dejavu-extra); a stand-in
  // family would have its own bold and prove nothing.
  const render::FontId regular = text.Font({"DejaVu Math TeX Gyre", 10, false, false});
  ASSERT_EQ(text.FaceName(regular), "DejaVu Math TeX Gyre") << "scripts/install-deps.sh installs it";
  const TextRun bold = text.ShapeLine(text.Font({"DejaVu Math TeX Gyre", 10, true, false}), "x");
  const TextRun plain = text.ShapeLine(regular, "x");
  ASSERT_EQ(bold.spans.size(), 1u);
  ASSERT_EQ(plain.spans.size(), 1u);
  const render::FaceInfo &b = text.Face(bold.spans[0].face), &p = text.Face(plain.spans[0].face);
  EXPECT_EQ(b.path, p.path);
  EXPECT_TRUE(b.syntheticBold);
  EXPECT_FALSE(p.syntheticBold);
  EXPECT_FALSE(p.syntheticItalic);
  const TextRun italic = text.ShapeLine(text.Font({"DejaVu Math TeX Gyre", 10, false, true}), "x");
  EXPECT_TRUE(text.Face(italic.spans.at(0).face).syntheticItalic);
  EXPECT_FALSE(text.Face(italic.spans.at(0).face).syntheticBold);
  // A family that has the style needs no synthesis.
  const TextRun real = text.ShapeLine(text.Font({"ARIAL", 10, true, true}), "x");
  EXPECT_FALSE(text.Face(real.spans.at(0).face).syntheticBold);
  EXPECT_FALSE(text.Face(real.spans.at(0).face).syntheticItalic);
}

// Lines must fit, be as long as greedy breaking makes them, and together
// hold the text less the spaces at the breaks.
TEST(TextEngine, WrapBreaksGreedilyOnTheDrawnAdvances) {
  struct Case {
    const char* text;
    double width;
    const char* why;
  } const cases[] = {
      {"Yo Te Va LTA AWAY Pavo Yate Yo Te Va LTA AWAY Pavo Yate", 142, "kerned pairs near the edge"},
      {"Supercalifragilisticoespialidoso y más", 60, "a word cut where it stops fitting, no hyphen"},
      {"año piñata acción €1.234,56 Ñandú pingüino", 70, "accents"},
      {"uno  dos   tres    cuatro", 40, "runs of spaces at the breaks"},
      {"WWWWWWWW", 3, "narrower than one character: one per line"},
      {"✓ hecho → listo ✓ hecho → listo", 50, "fallback faces"},
  };
  TextEngine text;
  for (const FontRequest& request : kFonts) {
    const render::FontId font = text.Font(request);
    for (const Case& c : cases) {
      SCOPED_TRACE(request.family + ": " + c.why);
      const std::vector<TextRun> lines = text.Wrap(font, c.text, c.width);
      ASSERT_FALSE(lines.empty());
      const std::string original = c.text;
      std::string joined, expected;
      std::size_t at = 0;  // where the line starts in the text
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextRun& line = lines[i];
        EXPECT_EQ(text.ShapeLine(font, line.utf8).width, line.width) << "the line is drawn as measured";
        if (line.utf8.size() > 1 || line.utf8.find(' ') != std::string::npos) {
          EXPECT_LE(line.width, c.width + 1e-9) << line.utf8;
        }
        EXPECT_NE(line.utf8.back(), ' ') << "no trailing spaces";
        at = original.find(line.utf8, at);
        ASSERT_NE(at, std::string::npos) << line.utf8;
        const std::size_t end = at + line.utf8.size();
        if (i + 1 < lines.size()) {
          // The next piece (the next word, or the next character of a cut
          // word) would not have fitted.
          std::size_t piece = end;
          if (original[end] == ' ') {
            while (original[piece] == ' ') ++piece;
            while (piece < original.size() && original[piece] != ' ') ++piece;
          } else {
            render::NextCodepoint(original, piece);
          }
          const std::string longer = original.substr(at, piece - at);
          EXPECT_GT(text.Width(font, longer), c.width) << "'" << longer << "' would have fitted";
        }
        for (char ch : line.utf8) {
          if (ch != ' ') joined += ch;
        }
        at = end;
      }
      for (char ch : original) {
        if (ch != ' ') expected += ch;
      }
      EXPECT_EQ(joined, expected);
    }
  }
}

// One report laid out once: the runs its display list holds (what the
// preview keeps and paints) are the lines the PDF shows and the ink the PNG
// shows, and each fits its field.
TEST(TextEngine, PdfPngAndThePreviewShowTheSameLines) {
  const std::string definition = R"(MEDIDA MILIMETROS
PAPEL A4
MARGEN 10 10 10 10
FUENTE ARIAL 10
BANDA D DETALLE
  ALTO 80
  CAMPO X MARGEN 0 70 ANCHO 10 ALTO 5
  CAMPO K CONSTANTE VALOR 'Yo Te Va LTA AWAY Pavo Yate Yo Te Va LTA AWAY Pavo Yate' MARGEN 0 0 ANCHO 50 ALTO 5 EXPANDE VERTICAL
  CAMPO L CONSTANTE VALOR 'Supercalifragilisticoespialidoso' MARGEN 60 0 ANCHO 20 ALTO 5 EXPANDE VERTICAL
  CAMPO A CONSTANTE VALOR 'pingüino acción €1.234,56 Ñandú año' MARGEN 90 0 ANCHO 25 ALTO 5 EXPANDE VERTICAL
  CAMPO F CONSTANTE VALOR 'hecho ✓ listo → ok' MARGEN 125 0 ANCHO 18 ALTO 5 EXPANDE VERTICAL
)";
  auto report = test::ReportFrom(definition);
  report->BeforePrint = [&](engine::TQuickRep& s, bool& p) { report->RepAntImp(s, p); };
  report->OnNeedData = [&](engine::TComponent& s, bool& m) { report->RepNecDatos(s, m); };
  report->AlmaceneItem(0, 0, "x");
  report->NuevoRegistro();
  report->SetCurrentDetailBand(report->SigBandaDetalle(-1));
  TextEngine text;
  struct Collect : render::PageSink {
    void Page(render::DisplayPage&& page) override { pages.push_back(std::move(page)); }
    std::vector<render::DisplayPage> pages;
  } sink;
  engine::PageLayout layout(*report, text, sink);
  ASSERT_TRUE(engine::RunGenerationPass(*report, layout, 0));
  ASSERT_EQ(sink.pages.size(), 1u);
  const render::DisplayPage& page = sink.pages[0];
  std::vector<TextRun> runs;
  for (const render::Op& op : page.ops) {
    if (const auto* run = std::get_if<TextRun>(&op)) runs.push_back(*run);
  }
  std::erase_if(runs, [](const TextRun& r) { return r.utf8 == "x"; });
  ASSERT_GE(runs.size(), 8u) << "every field wraps";
  const double mm = 72 / 25.4;
  const double fieldRight[] = {10 + 50, 10 + 80, 10 + 115, 10 + 143};
  for (const TextRun& run : runs) {
    const double right = *std::find_if(std::begin(fieldRight), std::end(fieldRight),
                                       [&](double r) { return run.x < r * mm; });
    EXPECT_LE(run.x + run.width, right * mm + 1e-9) << run.utf8;
  }

  const auto dir = std::filesystem::temp_directory_path() / ("virelo-text-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string pdfPath = (dir / "lines.pdf").string(), pngPattern = (dir / "lines-%d.png").string();
  {
    render::PdfCanvas pdf(pdfPath, page.width, page.height, {}, text);
    render::Replay(page, pdf);
    ASSERT_TRUE(pdf.Finish()) << pdf.Error();
    const auto png = render::MakePngCanvas(pngPattern, 288, text);
    render::Replay(page, *png);
    ASSERT_TRUE(png->Finish()) << png->Error();
  }

  // The PDF: a line of extracted words at each run's baseline, with its text.
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdfPath));
  ASSERT_TRUE(doc);
  std::unique_ptr<poppler::page> pdfPage(doc->create_page(0));
  const auto words = pdfPage->text_list();
  for (const TextRun& run : runs) {
    std::string line;
    for (const auto& w : words) {
      const auto box = w.bbox();
      if (box.x() >= run.x - 0.5 && box.x() < run.x + run.width && std::abs(box.y() + box.height() - run.baseline) < 4) {
        const auto bytes = w.text().to_utf8();
        if (!line.empty()) line += ' ';
        line.append(bytes.begin(), bytes.end());
      }
    }
    EXPECT_EQ(line, run.utf8);
  }

  // The PNG at 4 pixels a point: ink in each run's box and none to its right inside its field.
  cairo_surface_t* image = cairo_image_surface_create_from_png((dir / "lines-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const auto inked = [&](int x, int y) {
    const auto px = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    return (px & 0xFF) < 128;
  };
  const render::FontMetrics& m = text.Metrics(runs[0].font);
  for (const TextRun& run : runs) {
    const int top = static_cast<int>((run.baseline - m.ascent) * 4), bottom = static_cast<int>((run.baseline + m.descent) * 4);
    const double right = *std::find_if(std::begin(fieldRight), std::end(fieldRight),
                                       [&](double r) { return run.x < r * mm; });
    int first = -1, last = -1;
    for (int x = static_cast<int>(run.x * 4) - 4; x < static_cast<int>(right * mm * 4); ++x) {
      for (int y = top + 1; y < bottom; ++y) {
        if (inked(x, y)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    }
    SCOPED_TRACE(run.utf8);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first / 4.0, run.x, 1.5);
    EXPECT_LE(last / 4.0, run.x + run.width + 0.5);
    EXPECT_GE(last / 4.0, run.x + run.width - 2.5);
  }
  cairo_surface_destroy(image);
  std::filesystem::remove_all(dir);
}


// The characters of a run as they stand from left to right, one per glyph.
std::string VisualText(const TextRun& run) {
  std::string out;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(run.glyphs[i].x, run.glyphs[i - 1].x - 1e-9) << "glyphs left to right";
    }
    std::size_t end = run.glyphs[i].cluster;
    render::NextCodepoint(run.utf8, end);
    out.append(run.utf8, run.glyphs[i].cluster, end - run.glyphs[i].cluster);
  }
  return out;
}

// Right-to-left runs are reordered line by line (the line's first strong
// character sets its direction), numbers inside them read left to right,
// brackets are mirrored, and left-to-right text is left alone.
TEST(TextEngine, RightToLeftRunsAreReorderedForTheLine) {
  struct Case {
    const char *text, *visual;
  } const cases[] = {
      {"مرحبا 150", "150 ابحرم"},
      {"שלום 2024", "2024 םולש"},
      {"Total: مرحبا", "Total: ابحرم"},
      {"(שלום)", ")םולש("},
      {"a שלום b", "a םולש b"},
      {"Pedido 150 ok", "Pedido 150 ok"},
  };
  TextEngine text;
  const render::FontId font = text.Font({"ARIAL", 10, false, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextRun run = text.ShapeLine(font, c.text);
    EXPECT_EQ(VisualText(run), c.visual);
    EXPECT_EQ(run.utf8, c.text) << "the run keeps its logical text";
    for (const render::Glyph& g : run.glyphs) EXPECT_NE(g.id, 0u);
  }
  // The mirrored bracket: the glyph of ")" stands where "(" was typed.
  const TextRun bracket = text.ShapeLine(font, "(שלום)"), close = text.ShapeLine(font, ")");
  EXPECT_EQ(bracket.glyphs.back().id, close.glyphs.at(0).id);

  // Lines break on the logical text: the first line holds the first words.
  const double oneWord = text.Width(font, "שלום עולם") - 1;
  const std::vector<TextRun> lines = text.Wrap(font, "שלום עולם", oneWord);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].utf8, "שלום");
  EXPECT_EQ(VisualText(lines[0]), "םולש");
  EXPECT_EQ(lines[1].utf8, "עולם");
}

// Lays a one-page report out and writes it as a PDF and a PNG at 288 dpi
// into dir; gives the page's text runs (the data field's "x" left out).
std::vector<TextRun> ExportPage(const std::string& definition, TextEngine& text, const std::filesystem::path& dir) {
  auto report = test::ReportFrom(definition);
  report->BeforePrint = [&](engine::TQuickRep& s, bool& p) { report->RepAntImp(s, p); };
  report->OnNeedData = [&](engine::TComponent& s, bool& m) { report->RepNecDatos(s, m); };
  report->AlmaceneItem(0, 0, "x");
  report->NuevoRegistro();
  report->SetCurrentDetailBand(report->SigBandaDetalle(-1));
  struct Collect : render::PageSink {
    void Page(render::DisplayPage&& page) override { pages.push_back(std::move(page)); }
    std::vector<render::DisplayPage> pages;
  } sink;
  engine::PageLayout layout(*report, text, sink);
  EXPECT_TRUE(engine::RunGenerationPass(*report, layout, 0));
  if (sink.pages.size() != 1) {
    ADD_FAILURE() << sink.pages.size() << " pages";
    return {};
  }
  const render::DisplayPage& page = sink.pages[0];
  std::filesystem::create_directories(dir);
  render::PdfCanvas pdf((dir / "page.pdf").string(), page.width, page.height, {}, text);
  render::Replay(page, pdf);
  EXPECT_TRUE(pdf.Finish()) << pdf.Error();
  const auto png = render::MakePngCanvas((dir / "page-%d.png").string(), 288, text);
  render::Replay(page, *png);
  EXPECT_TRUE(png->Finish()) << png->Error();
  std::vector<TextRun> runs;
  for (const render::Op& op : page.ops) {
    if (const auto* run = std::get_if<TextRun>(&op); run && run->utf8 != "x") runs.push_back(*run);
  }
  return runs;
}

// The page's text as poppler extracts it, less the embedding marks it
// writes around the runs it finds to read right to left.
std::string ExtractedText(const std::filesystem::path& pdf) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf.string()));
  if (!doc) return "(no document)";
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  const auto bytes = page->text().to_utf8();
  std::string text(bytes.begin(), bytes.end());
  for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
  }
  return text;
}

const char* const kDefinitionHead = R"(MEDIDA MILIMETROS
PAPEL A4
MARGEN 10 10 10 10
FUENTE ARIAL 10
BANDA D DETALLE
  ALTO 60
  CAMPO X MARGEN 0 50 ANCHO 10 ALTO 5
)";

// Each line extracts from the PDF in the order it was typed.
TEST(TextEngine, RightToLeftTextExtractsInLogicalOrder) {
  const auto dir = std::filesystem::temp_directory_path() / ("virelo-rtl-" + std::to_string(::getpid()));
  for (const std::string line : {"مرحبا 150", "שלום 2024", "Total: مرحبا"}) {
    SCOPED_TRACE(line);
    TextEngine text;
    const std::vector<TextRun> runs =
        ExportPage(kDefinitionHead + ("  CAMPO A CONSTANTE VALOR '" + line + "' MARGEN 0 0 ANCHO 60 ALTO 5\n"), text, dir);
    ASSERT_EQ(runs.size(), 1u);
    const std::string extracted = ExtractedText(dir / "page.pdf");
    EXPECT_NE(extracted.find(line), std::string::npos) << extracted;
  }
  std::filesystem::remove_all(dir);
}

// A right-to-left field aligned right and wrapped: it breaks on the typed
// order, every line ends at the field's right edge, and the PNG inks each
// line where the layout put it.
TEST(TextEngine, RightToLeftLinesWrapAlignAndDrawWhereLaidOut) {
  const auto dir = std::filesystem::temp_directory_path() / ("virelo-rtl-wrap-" + std::to_string(::getpid()));
  TextEngine text;
  const std::vector<TextRun> runs = ExportPage(
      kDefinitionHead + std::string("  CAMPO W CONSTANTE VALOR 'שלום עולם מרחבא' MARGEN 100 0 ANCHO 15 ALTO 5 "
                                    "EXPANDE VERTICAL JUSTIFICACION DERECHA\n"
                                    "  CAMPO A CONSTANTE VALOR 'مرحبا 150' MARGEN 0 0 ANCHO 60 ALTO 5\n"),
      text, dir);
  const double mm = 72 / 25.4;
  std::vector<std::string> wrapped;
  for (const TextRun& run : runs) {
    if (run.x < 100 * mm) continue;
    wrapped.push_back(run.utf8);
    EXPECT_NEAR(run.x + run.width, (10 + 100 + 15) * mm, 0.5) << "aligned right: " << run.utf8;
  }
  EXPECT_EQ(wrapped, (std::vector<std::string>{"שלום", "עולם", "מרחבא"}));

  cairo_surface_t* image = cairo_image_surface_create_from_png((dir / "page-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  ASSERT_FALSE(runs.empty());
  const render::FontMetrics& m = text.Metrics(runs[0].font);
  for (const TextRun& run : runs) {
    SCOPED_TRACE(run.utf8);
    const int top = static_cast<int>((run.baseline - m.ascent) * 4), bottom = static_cast<int>((run.baseline + m.descent) * 4);
    int first = -1, last = -1;
    for (int x = static_cast<int>(run.x * 4) - 8; x < static_cast<int>((run.x + run.width) * 4) + 8; ++x) {
      for (int y = top + 1; y < bottom; ++y) {
        if ((*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFF) < 128) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    }
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first / 4.0, run.x, 1.5);
    EXPECT_NEAR(last / 4.0, run.x + run.width, 2.5);
  }
  cairo_surface_destroy(image);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace virelo
