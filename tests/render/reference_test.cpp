// Golden pages: the first page of a few reports rendered at 50 dpi and
// compared with images checked once by eye, to catch what text extraction
// misses (shapes, clipping, spacing). Run with VIRELO_UPDATE_REFERENCE=1 to
// rewrite the references after an intended change, then look at them.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "render_support.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace virelo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 50;
// Anti-aliasing may move a channel a little; a layout change moves whole
// glyphs and lines. A pixel differs when a channel is off by more than
// kChannel; a page fails when more than kShare of its pixels differ. For
// scale, on the 414 x 585 A4 page: the three-letter footer moved by 1 mm
// changes 41 pixels (0.017 %), one line moved by 0.5 mm 0.3 %.
constexpr int kChannel = 48;
constexpr double kShare = 0.0001;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface Load(const fs::path& path) {
  Surface s(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) s.reset();
  return s;
}

struct Difference {
  long pixels = 0, total = 0;
};

// Counts differing pixels and paints them red on a copy of the actual page.
Difference Compare(cairo_surface_t* actual, cairo_surface_t* reference, cairo_surface_t* diff) {
  cairo_surface_flush(actual);
  cairo_surface_flush(reference);
  const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
  const int sa = cairo_image_surface_get_stride(actual), sr = cairo_image_surface_get_stride(reference);
  const int sd = cairo_image_surface_get_stride(diff);
  const unsigned char* a = cairo_image_surface_get_data(actual);
  const unsigned char* r = cairo_image_surface_get_data(reference);
  unsigned char* d = cairo_image_surface_get_data(diff);
  Difference result;
  result.total = static_cast<long>(w) * h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* pa = a + y * sa + 4 * x;
      const unsigned char* pr = r + y * sr + 4 * x;
      unsigned char* pd = d + y * sd + 4 * x;
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(pa[c] - pr[c]));
      // Faded page with the differences in red (ARGB32 is B, G, R, A in memory here).
      for (int c = 0; c < 3; ++c) pd[c] = static_cast<unsigned char>(191 + pa[c] / 4);
      pd[3] = 255;
      if (worst > kChannel) {
        ++result.pixels;
        pd[0] = 0, pd[1] = 0, pd[2] = 255;
      }
    }
  }
  cairo_surface_mark_dirty(diff);
  return result;
}

void RowsOfPages() {
  const int32_t fila = FindBand("FILA");
  for (int i = 1; i <= 60; ++i) {
    AgrItem(fila, 0, ("C" + std::to_string(1000 + i)).c_str());
    AgrItem(fila, 1, ("Articulo " + std::to_string(i)).c_str());
    AgrItem(fila, 2, (std::to_string(i * 7 % 100) + ".25").c_str());
  }
}

void RowsOfColumns() {
  const int32_t fila = FindBand("FILA");
  for (int i = 1; i <= 70; ++i) AgrItem(fila, 0, ("N" + std::to_string(i)).c_str());
}

void RowsOfStretch() {
  const int32_t fila = FindBand("FILA");
  const char* texts[] = {"corto", "un texto largo que ocupa varias lineas del campo", "otra vez corto",
                         "Año y Niño con Descripción larga que también se parte"};
  for (int i = 0; i < 4; ++i) {
    AgrItem(fila, 0, ("K" + std::to_string(i + 1)).c_str());
    AgrItem(fila, 1, texts[i]);
  }
}

void RowsOfClip() {
  const int32_t fila = FindBand("FILA");
  for (int i = 1; i <= 3; ++i) {
    AgrItem(fila, 0, ("K" + std::to_string(i)).c_str());
    AgrItem(fila, 1, "un texto largo que no cabe en su banda");
    AgrItem(fila, 3, "texto que sale por la derecha");
  }
}

struct ReferenceCase {
  const char* name;
  const char* fixture;
  void (*store)();
};

class Reference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(Reference, FirstPageMatchesItsReferenceImage) {
  const ReferenceCase& c = GetParam();
  InitReport(Fixture(c.fixture).c_str(), nullptr);
  c.store();
  const fs::path dir = TestDir();
  ASSERT_GE(VireloExportPng((dir / "page-%d.png").c_str(), kDpi), 1);
  const fs::path actualPath = dir / "page-1.png";
  const fs::path referencePath = fs::path(VIRELO_REFERENCE) / (std::string(c.name) + ".png");

  if (std::getenv("VIRELO_UPDATE_REFERENCE")) {
    fs::copy_file(actualPath, referencePath, fs::copy_options::overwrite_existing);
    GTEST_SKIP() << "wrote " << referencePath;
  }

  const Surface actual = Load(actualPath);
  const Surface reference = Load(referencePath);
  ASSERT_TRUE(actual) << "cannot read " << actualPath;
  ASSERT_TRUE(reference) << "no reference image " << referencePath;
  const int w = cairo_image_surface_get_width(actual.get()), h = cairo_image_surface_get_height(actual.get());
  ASSERT_EQ(w, cairo_image_surface_get_width(reference.get()));
  ASSERT_EQ(h, cairo_image_surface_get_height(reference.get()));

  const Surface diff(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy);
  const Difference d = Compare(actual.get(), reference.get(), diff.get());
  const double share = static_cast<double>(d.pixels) / static_cast<double>(d.total);
  if (share > kShare) {
    const fs::path keep = fs::path(VIRELO_REFERENCE_ACTUAL);
    fs::create_directories(keep);
    const fs::path actualCopy = keep / (std::string(c.name) + ".png");
    const fs::path diffPath = keep / (std::string(c.name) + "-diff.png");
    fs::copy_file(actualPath, actualCopy, fs::copy_options::overwrite_existing);
    cairo_surface_write_to_png(diff.get(), diffPath.c_str());
    ADD_FAILURE() << d.pixels << " of " << d.total << " pixels differ (" << share * 100 << " %, at most "
                  << kShare * 100 << " % allowed) from " << referencePath << "\n  actual page: " << actualCopy
                  << "\n  differences in red: " << diffPath;
  }
}

INSTANTIATE_TEST_SUITE_P(Render, Reference,
                         ::testing::Values(ReferenceCase{"pages", "pages.rep", RowsOfPages},
                                           ReferenceCase{"columns", "columns.rep", RowsOfColumns},
                                           ReferenceCase{"stretch", "stretch.rep", RowsOfStretch},
                                           ReferenceCase{"clip", "clip.rep", RowsOfClip}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace virelo::test
