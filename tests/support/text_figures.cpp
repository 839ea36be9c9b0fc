// Prints what the text engine makes of a fixed table of fonts and texts: the
// face it chose, the font's metrics, each text's width with its glyphs and
// their faces, and where a paragraph breaks at a few widths. Built for Linux
// and for Windows: the two outputs must be the same where both systems read
// the same font files. With a file name, the same lines go into a PDF file.
//   text_figures [OUT.pdf]
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "render/canvas_pdf.h"
#include "render/text.h"

namespace {

using virelo::render::FontRequest;
using virelo::render::TextEngine;
using virelo::render::TextRun;

// The families definitions name, in every style, at sizes reports use.
constexpr struct {
  const char* family;
  double size;
} kFonts[] = {{"ARIAL", 10}, {"Times New Roman", 12}, {"COURIER NEW", 9}, {"arial", 7.5}};

constexpr const char* kTexts[] = {
    "Total a pagar",
    "AVATAR Wa To. Yo, LT",  // kerning pairs
    "Año, acción, pingüino: ¡Sí! ¿Qué? €12.345,67",
    "0123456789 -1.234,50",
    "  spaces  inside  ",
};

constexpr const char* kParagraph =
    "Señor cliente: su pedido número 4711 fue despachado el día de hoy. "
    "Esta factura electrónica es un comprobante válido; consérvela. "
    "Supercalifragilisticoespialidoso";
constexpr double kWidths[] = {40, 95, 150, 400};

void Print(const TextEngine& engine, const TextRun& run) {
  std::printf("  %.6f |", run.width);
  for (const auto& span : run.spans) {
    std::printf(" [%s", engine.Face(span.face).family.c_str());
    for (std::uint32_t g = span.begin; g < span.end; ++g) {
      std::printf(" %u@%.4f", run.glyphs[g].id, run.glyphs[g].x);
    }
    std::printf("]");
  }
  std::printf("\n");
}

}  // namespace

// Lines set one under another, page after page.
class Pages {
 public:
  Pages(const char* path, TextEngine& engine)
      : pdf_(path ? std::make_unique<virelo::render::PdfCanvas>(path, kWidth, kHeight,
                                                                 virelo::render::PdfInfo{"text figures", 0}, engine)
                  : nullptr) {}
  void Add(TextRun run) {
    if (!pdf_) return;
    if (y_ + run.size > kHeight - 36) Flush();
    if (!open_) pdf_->BeginPage(page_), open_ = true;
    run.x = 36, run.baseline = y_ += run.size * 1.25;
    pdf_->DrawText(run);
  }
  bool Finish() {
    Flush();
    return !pdf_ || pdf_->Finish();
  }

 private:
  static constexpr double kWidth = 595, kHeight = 842;
  void Flush() {
    if (open_) pdf_->EndPage(page_), ++page_.number;
    open_ = false, y_ = 36;
  }
  std::unique_ptr<virelo::render::PdfCanvas> pdf_;
  virelo::render::DisplayPage page_{1, kWidth, kHeight, {}};
  bool open_ = false;
  double y_ = 36;
};

int main(int argc, char** argv) {
  try {
    TextEngine engine;
    Pages pages(argc > 1 ? argv[1] : nullptr, engine);
    for (const auto& font : kFonts) {
      for (int style = 0; style < 4; ++style) {
        const FontRequest request{font.family, font.size, (style & 1) != 0, (style & 2) != 0};
        const auto id = engine.Font(request);
        const auto& metrics = engine.Metrics(id);
        std::printf("font %s %.1f%s%s: %s ascent %.6f descent %.6f\n", font.family, font.size,
                    request.bold ? " bold" : "", request.italic ? " italic" : "", engine.FaceName(id).c_str(),
                    metrics.ascent, metrics.descent);
        for (const char* text : kTexts) {
          std::printf(" \"%s\"\n", text);
          const TextRun run = engine.ShapeLine(id, text);
          Print(engine, run);
          pages.Add(run);
        }
        for (double width : kWidths) {
          std::printf(" wrap %.0f:\n", width);
          for (const TextRun& line : engine.Wrap(id, kParagraph, width)) {
            std::printf("  \"%s\" %.6f\n", line.utf8.c_str(), line.width);
            pages.Add(line);
          }
        }
      }
    }
    // Where the face lacks a character, the face the system falls back to.
    const auto id = engine.Font({"ARIAL", 10, false, false});
    std::printf("fallback \"Ω≈∑ 中文\"\n");
    const TextRun run = engine.ShapeLine(id, "Ω≈∑ 中文");
    Print(engine, run);
    pages.Add(run);
    if (!pages.Finish()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "text_figures: %s\n", e.what());
    return 1;
  }
}
