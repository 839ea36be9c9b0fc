// The PDF writer below the exports: number and date output, pictures and
// clips as a PDF reader draws them, and write failures with their reasons.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "render/canvas_pdf.h"
#include "render/font_source.h"
#include "render/pdf/bytes.h"
#include "render/pdf/document.h"
#include "render/text.h"

namespace virelo::test {
namespace {

namespace fs = std::filesystem;
using render::DisplayPage;
using render::PdfCanvas;
using render::Rect;

// Values are rounded to three decimals and then trimmed: 841.8897637795 becomes 841.890 and is
// written 841.89. The half cases in the table go away from zero, for negative values too.
TEST(PdfNumbers, RealsHaveThreeDecimalsAtMostAndNoTrailingZeros) {
  const struct {
    double value;
    const char* written;
  } cases[] = {
      {0, "0"},           {7, "7"},           {12.5, "12.5"},      {-0.333, "-0.333"},
      {0.1 + 0.2, "0.3"},  // binary noise does not show
      {841.8897637795, "841.89"},
      {-0.0004, "0"},  // no "-0"
      {0.0005, "0.001"},   {-2.0005, "-2.001"},  {1e9 + 0.25, "1000000000.25"},
      {1.0 / 0.0, "0"},  // never a token a reader rejects
  };
  for (const auto& c : cases) {
    // A new buffer for each row, so that view() holds this number and nothing before it.
    render::pdf::Bytes b;
    b.Real(c.value);
    EXPECT_EQ(b.view(), c.written) << c.value;
  }
}

// The same rules as for Real with six places: 7.0866141732 / 2 is 3.5433070866 and is written
// 3.543307. Real would write 0.000123 as 0.
TEST(PdfNumbers, FineRealsHaveSixDecimalsAtMost) {
  const struct {
    double value;
    const char* written;
  } cases[] = {
      {0, "0"},
      {0.05, "0.05"},
      {7.0866141732 / 2, "3.543307"},
      {-0.0000004, "0"},
      {0.0000005, "0.000001"},
      {-1234.0000015, "-1234.000002"},
      {0.000123, "0.000123"},  // the zeros after the point stay
      {1.0 / 0.0, "0"},
  };
  for (const auto& c : cases) {
    render::pdf::Bytes b;
    b.Fine(c.value);
    EXPECT_EQ(b.view(), c.written) << c.value;
  }
}

// The units climb 1, 2, 5, 10, 20 and so on, and the smallest that brings the side down to the
// limit is chosen. 28800.5 / 2 is 14400.25, still too long, so it takes 5; 2e9 needs 200000, as
// 100000 would leave 20000. Zero and negative sides take 1.
TEST(PdfNumbers, PagesPastTheLimitGetTheFirstUnitThatFitsThem) {
  const struct {
    double side, unit;
  } cases[] = {
      {14400, 1},     {14400.001, 2}, {28800, 2},      {28800.5, 5},     {72000, 5},
      {72001, 10},    {144001, 20},   {1133904, 100},  {1417456, 100},   {1440001, 200},
      {2e9, 200000},  {0, 1},         {-5, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render::pdf::PageUnit(c.side), c.unit) << c.side;
    // Checks the purpose apart from the table: whatever the unit, the scaled side must fit.
    EXPECT_LE(c.side / c.unit, render::pdf::kMaxSide) << c.side;
  }
}

// Epoch seconds are written as UTC whatever the machine's time zone, hence the closing Z. The row
// for -1 must fall on the day before the epoch, which a division rounding towards zero would miss.
TEST(PdfNumbers, DatesAreUtcCalendarDates) {
  const struct {
    std::int64_t epoch;
    const char* date;
  } cases[] = {
      {0, "D:19700101000000Z"},
      {1700000000, "D:20231114221320Z"},
      {951782400, "D:20000229000000Z"},   // a leap day of a century year
      {4102444799, "D:20991231235959Z"},  // the last second of a year
      {-1, "D:19691231235959Z"},          // before 1970
  };
  for (const auto& c : cases) EXPECT_EQ(render::pdf::PdfDate(c.epoch), c.date) << c.epoch;
}

// Runs a command; its standard output.
std::string Output(const std::string& command) {
  std::string out;
  // If the command cannot be started the result is empty. Its exit status is not looked at, so
  // callers must judge by the output or by the files it leaves.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    // Appends by length, not as a C string, so zero bytes in a PDF survive. fread gives 0 at the
    // end or on an error, which ends the loop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    // Waits for the command to end, so a file it writes is complete when Output returns; Rasterize
    // depends on that.
    pclose(p);
  }
  return out;
}

// A directory named after the running test. Each call empties it, so a second call in the same
// test would delete what the first one held; it can only be called while a test runs.
fs::path Dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::temp_directory_path() / ("virelo-pdf-" + std::string(info->name()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A page rendered by poppler at 72 dpi: one pixel per point.
struct Raster {
  // Both stay 0 when rasterizing failed, so tests assert the width before they read pixels.
  int width = 0, height = 0;
  std::string rgb;
  struct Pixel {
    int r, g, b;
  };
  // Rows run from the top, three bytes a pixel: in a page 100 wide, x 2 and y 1 start at byte 3 *
  // (100 + 2) = 306. Coordinates are not checked.
  Pixel At(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
    // char may be signed, and 255 would then come out as -1 without the cast.
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
  }
};

Raster Rasterize(const fs::path& pdf) {
  // Anti-aliasing is off so that edges give no in-between colours and pixels can be compared and
  // counted. With -singlefile the output name is the given one plus .ppm, with no page number.
  Output("pdftoppm -r 72 -aa no -aaVector no -singlefile '" + pdf.string() + "' '" + pdf.string() + "'");
  std::ifstream in(pdf.string() + ".ppm", std::ios::binary);
  std::string magic;
  int max = 0;
  Raster r;
  in >> magic >> r.width >> r.height >> max;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace with >>
  // could swallow pixel bytes that happen to look like it.
  in.get();
  r.rgb.resize(3 * static_cast<std::size_t>(r.width) * r.height);
  in.read(r.rgb.data(), static_cast<std::streamsize>(r.rgb.size()));
  // A missing tool, another format or a short file all end as the empty raster.
  if (magic != "P6" || !in) r = {};
  return r;
}

// Writes one 100 x 100 pt page through the canvas and returns the file.
fs::path WritePage(const fs::path& dir, const DisplayPage& page) {
  // Declared before the canvas that is given a reference to it, so it is destroyed after it.
  render::TextEngine text;
  const fs::path path = dir / "page.pdf";
  PdfCanvas canvas(path.string(), 100, 100, render::PdfInfo{"p", 0}, text);
  render::Replay(page, canvas);
  // An EXPECT, because ASSERT returns without a value and does not compile in a function that
  // returns a path.
  EXPECT_TRUE(canvas.Finish()) << canvas.Error();
  return path;
}

// Each channel may differ by 8, which absorbs rounding when colours are blended but still tells
// the test colours apart.
void ExpectPixel(const Raster& r, int x, int y, Raster::Pixel want, const char* what) {
  const Raster::Pixel p = r.At(x, y);
  EXPECT_NEAR(p.r, want.r, 8) << what;
  EXPECT_NEAR(p.g, want.g, 8) << what;
  EXPECT_NEAR(p.b, want.b, 8) << what;
}

constexpr Raster::Pixel kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0};

// The pixel buffer is shared, not copied: images made with the same pointer hold the same buffer,
// which is what lets the test below ask for it to be embedded once.
render::Image Picture(Rect rect, int width, int height, std::shared_ptr<const std::vector<std::uint8_t>> rgba,
                      bool opaque) {
  render::Image image;
  image.rect = rect;
  image.width = width;
  image.height = height;
  image.rgba = std::move(rgba);
  image.opaque = opaque;
  return image;
}

TEST(PdfPictures, EachBufferEmbeddedOnceAndAlphaAsSoftMask) {
  auto red = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
      255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255});
  // One blue pixel with alpha 128. Over white, red and green come out as 255 * (1 - 128 / 255) =
  // 127, the colour expected below.
  auto faint = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 0, 255, 128});
  DisplayPage page;
  page.width = page.height = 100;
  page.ops.push_back(Picture(Rect{10, 10, 20, 20}, 2, 2, red, true));
  page.ops.push_back(Picture(Rect{60, 10, 20, 20}, 2, 2, red, true));
  page.ops.push_back(Picture(Rect{10, 60, 20, 20}, 1, 1, faint, false));
  const fs::path pdf = WritePage(Dir(), page);

  const std::string bytes = Output("cat '" + pdf.string() + "'");
  std::size_t images = 0;
  // Moves one past each match, so each image dictionary counts once. Were the red buffer embedded
  // at each use, the count would be 4.
  for (std::size_t at = 0; (at = bytes.find("/Subtype/Image", at)) != std::string::npos; ++at) ++images;
  EXPECT_EQ(images, 3u) << "the red picture once, the faint one and its mask";
  const Raster r = Rasterize(pdf);
  ASSERT_EQ(r.width, 100);
  ExpectPixel(r, 20, 20, kRed, "first use");
  ExpectPixel(r, 70, 20, kRed, "second use of the same buffer");
  ExpectPixel(r, 20, 70, {127, 127, 255}, "half-transparent blue over white");
  ExpectPixel(r, 50, 50, kWhite, "between the pictures");
  ExpectPixel(r, 20, 5, kWhite, "above: the rows are not flipped out of place");
}

TEST(PdfShapes, ClipsEndWithTheirPopAndFillRulesHold) {
  // A square with a square hole drawn in the same direction: even-odd leaves
  // the hole empty, non-zero winding fills it.
  const auto holed = [](double x, bool evenOdd) {
    render::Path p;
    using V = render::Path::Verb;
    p.verbs = {V::Move, V::Line, V::Line, V::Line, V::Close, V::Move, V::Line, V::Line, V::Line, V::Close};
    // Eight points for ten verbs: each Move and Line takes one, Close takes none.
    p.points = {{x, 60}, {x + 30, 60}, {x + 30, 90}, {x, 90}, {x + 10, 70}, {x + 20, 70}, {x + 20, 80}, {x + 10, 80}};
    p.evenOdd = evenOdd;
    p.filled = true;
    return p;
  };
  DisplayPage page;
  page.width = page.height = 100;
  page.ops.push_back(render::PushClip{Rect{0, 0, 50, 50}});
  // Twice as wide as the clip, so its right half must not appear.
  page.ops.push_back(render::Box{Rect{0, 0, 100, 50}, false, false, {}, true, {}});
  page.ops.push_back(render::PopClip{});
  // Lies wholly outside the clip, so it shows only if the pop really ended it.
  page.ops.push_back(render::Bars{{Rect{60, 20, 10, 10}}, {1, 0, 0}});
  page.ops.push_back(holed(5, true));
  page.ops.push_back(holed(55, false));
  const Raster r = Rasterize(WritePage(Dir(), page));
  ASSERT_EQ(r.width, 100);
  ExpectPixel(r, 25, 25, kBlack, "inside the clip");
  ExpectPixel(r, 80, 10, kWhite, "the box outside the clip");
  ExpectPixel(r, 65, 25, kRed, "drawn after the clip ended");
  ExpectPixel(r, 20, 75, kWhite, "even-odd hole");
  ExpectPixel(r, 8, 75, kBlack, "even-odd ring");
  ExpectPixel(r, 70, 75, kBlack, "non-zero hole is filled");
}

// Every face is the regular one, marked as lacking the style asked for.
class RegularOnly : public render::FontSource {
 public:
  // Looks up the face with both styles off, then flags the styles that were asked for, so the
  // writer must imitate them even where the system has a real bold or italic. No match is passed
  // on as none.
  std::optional<render::FontFile> Match(const render::FontRequest& request) override {
    render::FontRequest regular = request;
    regular.bold = regular.italic = false;
    std::optional<render::FontFile> file = system_->Match(regular);
    if (file) file->syntheticBold = request.bold, file->syntheticItalic = request.italic;
    return file;
  }
  // Fonts found for a single character pass through unmarked.
  std::optional<render::FontFile> Covering(const render::FontRequest& request, std::uint32_t cp) override {
    return system_->Covering(request, cp);
  }

 private:
  std::unique_ptr<render::FontSource> system_ = render::SystemFontSource();
};

// Ink of the rectangle: dark pixels, and the mean column of those in its
// top and bottom halves.
struct Ink {
  int pixels = 0;
  // Their difference measures the slant: near 0 for upright strokes, positive when the tops lean
  // right.
  double topX = 0, bottomX = 0;
};
// The right and lower bounds are excluded. While the loop runs, topX and bottomX hold sums of
// columns; they become means at the end.
Ink InkIn(const Raster& r, int x0, int y0, int x1, int y1) {
  Ink ink;
  int top = 0, bottom = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // The red channel alone decides, which is enough for black text on white.
      if (r.At(x, y).r > 128) continue;
      ++ink.pixels;
      (y < (y0 + y1) / 2 ? (++top, ink.topX) : (++bottom, ink.bottomX)) += x;
    }
  }
  // A half without ink keeps 0 instead of dividing by zero.
  if (top) ink.topX /= top;
  if (bottom) ink.bottomX /= bottom;
  return ink;
}

// One document per style: the text engine keeps one record per font file.
TEST(PdfText, MissingBoldAndItalicAreDrawnStrongerAndSlanted) {
  const fs::path dir = Dir();
  const struct {
    const char* name;
    bool bold, italic;
  } styles[] = {{"regular", false, false}, {"bold", true, false}, {"italic", false, true}};
  Ink ink[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(styles[i].name);
    render::TextEngine text(std::make_unique<RegularOnly>(), render::TextEngine::Shaping::Cached);
    DisplayPage page;
    page.width = 300, page.height = 100;
    render::TextRun run = text.ShapeLine(text.Font({"Liberation Sans", 48, styles[i].bold, styles[i].italic}), "IIIIII");
    run.x = 10, run.baseline = 70;
    page.ops.push_back(std::move(run));
    const fs::path path = dir / (std::string(styles[i].name) + ".pdf");
    {
      // The inner scope destroys the canvas before the file is rasterized and read.
      PdfCanvas canvas(path.string(), 300, 100, render::PdfInfo{}, text);
      render::Replay(page, canvas);
      ASSERT_TRUE(canvas.Finish()) << canvas.Error();
    }
    const Raster r = Rasterize(path);
    ASSERT_EQ(r.width, 300);
    ink[i] = InkIn(r, 0, 36, 300, 70);  // the capitals, baseline to cap height
    // pdftotext ends the page with a form feed. Bold and slant must change only the drawing: a
    // letter drawn twice, for instance, could be extracted twice.
    EXPECT_EQ(Output("pdftotext '" + path.string() + "' -"), "IIIIII\n\n\f") << "the text still extracts";
  }
  const Ink &regular = ink[0], &bold = ink[1], &italic = ink[2];
  // Guards the ratios below, which would mean nothing on an almost blank page.
  ASSERT_GT(regular.pixels, 500);
  EXPECT_GT(bold.pixels, regular.pixels * 1.15) << "outlines stroked as well as filled";
  EXPECT_NEAR(italic.pixels, regular.pixels, regular.pixels * 0.12) << "slanting keeps the weight";
  EXPECT_NEAR(regular.topX, regular.bottomX, 0.5) << "upright";
  // The halves are rows 36 to 53 and 53 to 70, with centres 17 rows apart, so more than 3 columns
  // means a slope above 3 / 17, about 0.18.
  EXPECT_GT(italic.topX - italic.bottomX, 3) << "tops lean right";
}

TEST(PdfFailures, WriteErrorsCarryTheSystemsReason) {
  render::TextEngine text;
  DisplayPage page;
  page.width = page.height = 100;
  page.ops.push_back(render::Line{0, 0, 100, 100, {}});
  const struct {
    const char* name;
    int error;  // errno the writer leaves, 0 for none
    const char* reason;
  } cases[] = {
      {"disk full", ENOSPC, std::strerror(ENOSPC)},
      {"broken pipe", EPIPE, std::strerror(EPIPE)},
      {"no reason given", 0, "el receptor no acepto mas datos"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    PdfCanvas canvas(
        [&](const unsigned char*, unsigned int) {
          ++calls;
          // Set last before returning, so nothing in the callback can overwrite the reason the
          // canvas is to report. With 0 there is no system reason and the writer's own text is
          // expected.
          errno = c.error;
          return false;
        },
        100, 100, render::PdfInfo{}, text);
    render::Replay(page, canvas);
    EXPECT_FALSE(canvas.Finish());
    EXPECT_EQ(canvas.Error(), c.reason);
    EXPECT_EQ(calls, 1) << "nothing is written after the first failure";
    EXPECT_FALSE(canvas.Finish()) << "finishing again keeps the failure";
  }
  {
    SCOPED_TRACE("a device that is full");
    // On Linux /dev/full opens normally and fails each write with ENOSPC. The canvas therefore
    // starts out Ok, and the error has to surface by Finish.
    PdfCanvas canvas("/dev/full", 100, 100, render::PdfInfo{}, text);
    ASSERT_TRUE(canvas.Ok());
    render::Replay(page, canvas);
    EXPECT_FALSE(canvas.Finish());
    EXPECT_EQ(canvas.Error(), std::strerror(ENOSPC));
  }
  {
    SCOPED_TRACE("a directory that does not exist");
    // Dir() creates only the parent, so opening the file fails and the canvas is not Ok from the
    // start, with the reason already set before anything is drawn.
    PdfCanvas canvas((Dir() / "missing" / "x.pdf").string(), 100, 100, render::PdfInfo{}, text);
    EXPECT_FALSE(canvas.Ok());
    EXPECT_EQ(canvas.Error(), std::strerror(ENOENT));
  }
}

}  // namespace
}  // namespace virelo::test
