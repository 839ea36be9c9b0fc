// PDF files as other programs read them: qpdf's structure check and
// Ghostscript find nothing to warn about, pdftotext gives the text back,
// poppler draws the page as the PNG backend does, the barcode scans, a roll
// too long for points keeps its page within the limit in a larger unit, and
// a longer one goes on in new pages.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "render_support.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace virelo::test {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string output;  // standard output and error together
};

Result Command(const std::string& command) {
  Result run;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) run.output.append(buffer, n);
    run.status = pclose(p);
  }
  return run;
}

const char* const kRows[] = {
    "Año, niño, acción: € 12,50 — “comillas”",
    "Ελληνικά και Łódź, żółć",     // outside Windows-1252
    "Flechas → y marcas ✓ ☺",      // characters the report font lacks: a fallback face
    "Windows-1252: \xF1\xE1\x80",  // bytes that are not UTF-8
};

// The writer fixture with its records.
void LoadWriterReport() {
  InitReport(Fixture("writer.rep").c_str(), nullptr);
  const int32_t fila = FindBand("FILA");
  for (const char* row : kRows) AgrItem(fila, 0, row);
  const int32_t figuras = FindBand("FIGURAS");
  AgrItem(figuras, FindItem(figuras, "B"), "VIRELO-42");
}

fs::path ExportWriterReport() {
  LoadWriterReport();
  const fs::path path = TestDir() / "writer.pdf";
  EXPECT_EQ(VireloExportPdf(path.c_str()), 1);
  return path;
}

TEST(PdfFile, QpdfAndGhostscriptFindNothingWrong) {
  const fs::path writer = ExportWriterReport();
  InitReport(Fixture("pages.rep").c_str(), nullptr);
  const int32_t fila = FindBand("FILA");
  for (int i = 0; i < 120; ++i) AgrItem(fila, 0, ("fila " + std::to_string(i)).c_str());
  const fs::path pages = TestDir() / "pages.pdf";
  ASSERT_EQ(VireloExportPdf(pages.c_str()), 3);
  for (const fs::path& pdf : {writer, pages}) {
    SCOPED_TRACE(pdf.filename().string());
    const Result qpdf = Command("qpdf --check '" + pdf.string() + "'");
    EXPECT_EQ(qpdf.status, 0) << qpdf.output;
    EXPECT_NE(qpdf.output.find("No syntax or stream encoding errors found"), std::string::npos) << qpdf.output;
    EXPECT_EQ(qpdf.output.find("WARNING"), std::string::npos) << qpdf.output;
    const Result gs = Command("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + pdf.string() + "'");
    EXPECT_EQ(gs.status, 0) << gs.output;
    EXPECT_EQ(gs.output, "") << "Ghostscript says something";
  }
}

TEST(PdfFile, PdftotextGivesTheTextBack) {
  const fs::path pdf = ExportWriterReport();
  const Result text = Command("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  ASSERT_EQ(text.status, 0) << text.output;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.output.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.output.substr(at, end - at));
  }
  const char* const expected[] = {
      "Prueba del escritor", "Subrayado", "Marcado", "Nimbus", kRows[0], kRows[1], kRows[2],
      "Windows-1252: ñá€",    "Texto cortado por el borde de la banda",
  };
  for (const char* line : expected) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " in\n" << text.output;
  }
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface LoadPng(const fs::path& path) {
  Surface s(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) s.reset();
  return s;
}

// Pixels of a that no pixel of b within one pixel matches to the threshold
// in every channel: edges smoothed differently still match. For scale, at
// 100 dpi on this page the two rasterisers leave 0 and 3 such pixels; the
// dashes of one rectangle drawn as dots and one word 0.5 pt low leave 6
// and 46.
long Unmatched(cairo_surface_t* a, cairo_surface_t* b, int threshold) {
  const int w = std::min(cairo_image_surface_get_width(a), cairo_image_surface_get_width(b));
  const int h = std::min(cairo_image_surface_get_height(a), cairo_image_surface_get_height(b));
  const unsigned char* pa = cairo_image_surface_get_data(a);
  const unsigned char* pb = cairo_image_surface_get_data(b);
  const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
  const auto close = [&](int x, int y, int bx, int by) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(pa[y * sa + 4 * x + c] - pb[by * sb + 4 * bx + c]) > threshold) return false;
    }
    return true;
  };
  long unmatched = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool found = false;
      for (int by = std::max(0, y - 1); by <= std::min(h - 1, y + 1) && !found; ++by) {
        for (int bx = std::max(0, x - 1); bx <= std::min(w - 1, x + 1) && !found; ++bx) found = close(x, y, bx, by);
      }
      if (!found) ++unmatched;
    }
  }
  return unmatched;
}

TEST(PdfFile, PopplerDrawsThePageAsThePngBackendDoes) {
  const fs::path pdf = ExportWriterReport();
  const fs::path dir = TestDir();
  ASSERT_EQ(VireloExportPng((dir / "png-%d.png").c_str(), 100), 1);
  const Result raster = Command("pdftoppm -r 100 -png -singlefile '" + pdf.string() + "' '" + (dir / "pdf").string() + "'");
  ASSERT_EQ(raster.status, 0) << raster.output;
  const Surface png = LoadPng(dir / "png-1.png"), fromPdf = LoadPng(dir / "pdf.png");
  ASSERT_TRUE(png && fromPdf);
  EXPECT_EQ(cairo_image_surface_get_width(png.get()), cairo_image_surface_get_width(fromPdf.get()));
  EXPECT_EQ(cairo_image_surface_get_height(png.get()), cairo_image_surface_get_height(fromPdf.get()));
  EXPECT_LE(Unmatched(png.get(), fromPdf.get(), 160), 12) << "on the PNG page, not in the PDF";
  EXPECT_LE(Unmatched(fromPdf.get(), png.get(), 160), 12) << "in the PDF, not on the PNG page";

  const Result scan = Command("zbarimg -q --raw '" + (dir / "pdf.png").string() + "'");
  EXPECT_NE(scan.output.find("VIRELO-42"), std::string::npos) << scan.output;
}

// Rows of the picture with a dark pixel, first and last; -1 when none.
std::pair<int, int> InkRows(cairo_surface_t* s) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int first = -1, last = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* px = data + y * stride + 4 * x;
      if (px[0] < 128 && px[1] < 128 && px[2] < 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

// The ticket is 47 mm plus 5 mm a row: 1000 rows are 14,306 pt, within the
// limit; 1100 rows are 15,724 pt, drawn in a unit of 2 pt. Ghostscript keeps
// the unit, poppler (22.12) ignores it and shows the page at half size, so
// sizes are checked through Ghostscript and the file's own entries.
TEST(PdfFile, LongRollKeepsItsPageWithinTheLimitInALargerUnit) {
  const struct {
    int rows;
    double unit;
  } cases[] = {{1000, 1}, {1100, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    InitReport(Fixture("ticket.rep").c_str(), nullptr);
    const int32_t fila = FindBand("FILA");
    for (int i = 0; i < c.rows; ++i) AgrItem(fila, 0, ("fila " + std::to_string(i)).c_str());
    const fs::path pdf = TestDir() / ("roll-" + std::to_string(c.rows) + ".pdf");
    ASSERT_EQ(VireloExportPdf(pdf.c_str()), 1);
    const double widthPt = 80 * 72 / 25.4, heightPt = (47 + 5.0 * c.rows) * 72 / 25.4;

    std::ifstream in(pdf, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    std::smatch box;
    ASSERT_TRUE(std::regex_search(file, box, std::regex(R"(/MediaBox\[0 0 ([0-9.]+) ([0-9.]+)\](/UserUnit ([0-9.]+))?)")));
    const double unit = box[4].matched ? std::stod(box[4]) : 1;
    EXPECT_EQ(unit, c.unit);
    EXPECT_LE(std::stod(box[2]), 14400.0);
    EXPECT_NEAR(std::stod(box[1]) * unit, widthPt, 0.01);
    EXPECT_NEAR(std::stod(box[2]) * unit, heightPt, 0.01);

    const Result qpdf = Command("qpdf --check '" + pdf.string() + "'");
    EXPECT_EQ(qpdf.status, 0) << qpdf.output;
    EXPECT_EQ(qpdf.output.find("WARNING"), std::string::npos) << qpdf.output;

    // At 18 dpi the whole page, its ink from the header 5 mm below the top
    // to the footer's text 6 mm above the bottom margin of 6.
    const fs::path png = TestDir() / ("roll-" + std::to_string(c.rows) + ".png");
    const Result gs = Command("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r18 -sOutputFile='" + png.string() +
                              "' '" + pdf.string() + "'");
    ASSERT_EQ(gs.status, 0) << gs.output;
    EXPECT_EQ(gs.output, "") << "Ghostscript says something";
    const Surface page = LoadPng(png);
    ASSERT_TRUE(page);
    const int height = cairo_image_surface_get_height(page.get());
    EXPECT_NEAR(cairo_image_surface_get_width(page.get()), widthPt / 4, 1);
    EXPECT_NEAR(height, heightPt / 4, 1);
    const double mmPerPixel = 25.4 / 18;
    const auto [first, last] = InkRows(page.get());
    EXPECT_NEAR(first * mmPerPixel, 5 + 1.5, 2) << "the header's text";
    EXPECT_NEAR((height - 1 - last) * mmPerPixel, 6 + 3.5, 2) << "the footer's text";

    // The text comes back whole and in order.
    const Result text = Command("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
    ASSERT_EQ(text.status, 0) << text.output;
    std::size_t at = 0;
    for (int i = 0; i < c.rows; ++i) {
      at = text.output.find("fila " + std::to_string(i) + "\n", at);
      ASSERT_NE(at, std::string::npos) << "fila " << i;
    }
    EXPECT_NE(text.output.find("Gracias", at), std::string::npos);
  }
}

// 100,000 rows are 500 m of paper: the roll goes on in new pages of at most
// 10.16 m, each with its header and footer.
TEST(PdfFile, RollPastTheLongestPageGoesOnInNewPages) {
  constexpr int kRows = 100000;
  constexpr double kLongestPt = 28800, kRowPt = 5 * 72 / 25.4;
  InitReport(Fixture("ticket.rep").c_str(), nullptr);
  const int32_t fila = FindBand("FILA");
  for (int i = 0; i < kRows; ++i) AgrItem(fila, 0, ("fila " + std::to_string(i)).c_str());
  const fs::path pdf = TestDir() / "roll-long.pdf";
  const int pages = VireloExportPdf(pdf.c_str());
  ASSERT_GT(pages, 1);

  std::ifstream in(pdf, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string file = bytes.str();
  const std::regex mediaBox(R"(/MediaBox\[0 0 ([0-9.]+) ([0-9.]+)\](/UserUnit ([0-9.]+))?)");
  std::vector<double> lengths;
  for (auto m = std::sregex_iterator(file.begin(), file.end(), mediaBox); m != std::sregex_iterator(); ++m) {
    const double unit = (*m)[4].matched ? std::stod((*m)[4]) : 1;
    EXPECT_LE(std::stod((*m)[2]), 14400.0);
    EXPECT_LE(unit, 2);
    lengths.push_back(std::stod((*m)[2]) * unit);
  }
  ASSERT_EQ(lengths.size(), static_cast<std::size_t>(pages));
  double total = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_LE(lengths[i], kLongestPt + 1e-6) << "page " << i + 1;
    if (i + 1 < lengths.size()) {
      EXPECT_GT(lengths[i], kLongestPt - kRowPt) << "page " << i + 1 << " is cut only when full";
    }
    total += lengths[i];
  }
  // The first page's margins, header, title and footer, and the margins,
  // header and footer of each later page.
  EXPECT_NEAR(total * 25.4 / 72, 47 + 5.0 * kRows + (pages - 1) * (5 + 10 + 6 + 6), 0.1);

  const Result qpdf = Command("qpdf --check '" + pdf.string() + "'");
  EXPECT_EQ(qpdf.status, 0) << qpdf.output;

  // Ghostscript draws each page at its true length (2 dpi).
  const Result gs = Command("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -r2 -sOutputFile='" +
                            (TestDir() / "roll-long-%d.png").string() + "' '" + pdf.string() + "'");
  ASSERT_EQ(gs.status, 0) << gs.output;
  EXPECT_EQ(gs.output, "") << "Ghostscript says something";
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const Surface page = LoadPng(TestDir() / ("roll-long-" + std::to_string(i + 1) + ".png"));
    ASSERT_TRUE(page) << "page " << i + 1;
    EXPECT_NEAR(cairo_image_surface_get_height(page.get()), lengths[i] * 2 / 72, 1) << "page " << i + 1;
  }

  // Every row once, in order; the header and footer on every page, the total once at the end.
  const Result text = Command("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  ASSERT_EQ(text.status, 0) << text.output;
  std::size_t at = 0;
  for (int i = 0; i < kRows; ++i) {
    at = text.output.find("fila " + std::to_string(i) + "\n", at);
    ASSERT_NE(at, std::string::npos) << "fila " << i;
  }
  const auto count = [&](const std::string& word) {
    int n = 0;
    for (std::size_t p = text.output.find(word); p != std::string::npos; p = text.output.find(word, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Tienda"), pages);
  EXPECT_EQ(count("Gracias"), pages);
  EXPECT_EQ(count("Total"), 1);
  EXPECT_NE(text.output.find("Total", at), std::string::npos);
}

// The colour at a point of the page, in millimetres, as 0xRRGGBB.
std::uint32_t ColourAt(cairo_surface_t* s, double xMm, double yMm, double dpi) {
  const int x = static_cast<int>(xMm / 25.4 * dpi), y = static_cast<int>(yMm / 25.4 * dpi);
  const unsigned char* px = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x;
  return static_cast<std::uint32_t>(px[2]) << 16 | static_cast<std::uint32_t>(px[1]) << 8 | px[0];
}

// RELLENO in the PDF (drawn by poppler) and on the PNG page: the fill inside,
// the outline over it, the page outside an ellipse's curve, no fill without
// the clause, and a fill with no outline behind the heading that spans both
// columns of the labels across.
TEST(PdfFile, FilledShapesInThePdfAndOnThePngPage) {
  InitReport(Fixture("fills.rep").c_str(), nullptr);
  const int32_t band = FindBand("ETIQUETA");
  for (const char* label : {"uno", "dos", "tres"}) AgrItem(band, FindItem(band, "TEXTO"), label);
  const fs::path dir = TestDir();
  const fs::path pdf = dir / "fills.pdf";
  ASSERT_EQ(VireloExportPdf(pdf.c_str()), 1);
  constexpr double dpi = 100;
  ASSERT_EQ(VireloExportPng((dir / "png-%d.png").c_str(), static_cast<int>(dpi)), 1);
  const Result raster = Command("pdftoppm -r 100 -png -singlefile '" + pdf.string() + "' '" + (dir / "pdf").string() + "'");
  ASSERT_EQ(raster.status, 0) << raster.output;
  const Surface png = LoadPng(dir / "png-1.png"), fromPdf = LoadPng(dir / "pdf.png");
  ASSERT_TRUE(png && fromPdf);
  const struct {
    const char* what;
    double x, y;  // mm on the page
    std::uint32_t colour;
  } points[] = {
      {"inside the first label's rectangle", 9, 20, 0xFF0000},
      {"inside the second label's rectangle", 69, 20, 0xFF0000},
      {"inside the third label's rectangle, on the second row", 9, 40, 0xFF0000},
      {"the middle of the ellipse", 35, 23, 0xFFFF00},
      {"the ellipse's outline over its fill", 27, 23, 0x0000FF},
      {"inside the ellipse's box, outside its curve", 28, 16, 0xFFFFFF},
      {"inside the shape without RELLENO", 54, 23, 0xFFFFFF},
      {"the heading's band without an outline", 100, 9, 0x808080},
      {"the heading's band at its edge", 5.3, 5.3, 0x808080},
      {"outside every shape, in the empty cell", 100, 45, 0xFFFFFF},
  };
  for (const auto& [name, surface] : {std::pair{"PNG", png.get()}, std::pair{"PDF", fromPdf.get()}}) {
    for (const auto& p : points) {
      const std::uint32_t got = ColourAt(surface, p.x, p.y, dpi);
      for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(p.colour >> shift & 0xFF), 40)
            << name << ": " << p.what << std::hex << " is " << got;
      }
    }
  }
  EXPECT_LE(Unmatched(png.get(), fromPdf.get(), 160), 12) << "on the PNG page, not in the PDF";
  EXPECT_LE(Unmatched(fromPdf.get(), png.get(), 160), 12) << "in the PDF, not on the PNG page";
}

}  // namespace
}  // namespace virelo::test
