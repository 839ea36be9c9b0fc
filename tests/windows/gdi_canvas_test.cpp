// The GDI canvas on a bitmap, read back pixel by pixel: where the transform
// puts a page, nested clips and what PopClip gives back, fill rules, dashes,
// filled shapes under their outline, pictures with and without transparency, the preview's sheet, the context
// left as it was found, and PNG pages at their resolution.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "png_read.h"
#include "platform/dib_win32.h"
#include "render/canvas_gdi.h"
#include "render/canvas_png.h"
#include "render/canvas_window.h"
#include "render/text.h"

namespace virelo::render {
namespace {

// Colours are 0xRRGGBB, the value a 32-bit DIB pixel has when read as an integer with its top byte
// masked off, so Bitmap::At compares with them directly.
constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0;

// A 32-bit top-down DIB section selected into a memory context.
class Bitmap {
 public:
  Bitmap(int w, int h, std::uint32_t background) : w_(w), h_(h), dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO bi = virelo::platform::TopDown32(w, h);
    // The bitmap owns the pixel memory that bits_ points to, so bits_ is good only until
    // DeleteObject.
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    for (int i = 0; i < w * h; ++i) bits_[i] = background;
  }
  ~Bitmap() {
    // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
    // first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  std::uint32_t At(int x, int y) const {
    // GDI may batch drawing calls; without the flush a direct read of the memory could miss the
    // latest ones.
    GdiFlush();
    // At 32 bits a row has no padding, so the stride is w_ pixels. The top byte is not part of the
    // colour and is masked off.
    return bits_[y * w_ + x] & 0xFFFFFF;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

// Shifts bind tighter than &, so each channel is moved down and then masked: 0xFFFF00 gives {1, 1,
// 0}.
Rgb Colour(std::uint32_t c) { return {(c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0}; }

// A box with no outline, so its colour ends at the rectangle's edges and the pixel checks need not
// allow for a pen's width.
Box Filled(double x, double y, double w, double h, std::uint32_t colour) {
  Box b;
  b.rect = {x, y, w, h};
  b.stroked = false;
  b.filled = true;
  b.fill = Colour(colour);
  return b;
}

DisplayPage PageOf(double w, double h, std::vector<Op> ops) {
  DisplayPage page;
  page.width = w;
  page.height = h;
  page.ops = std::move(ops);
  return page;
}

// Draws the page at (x, y) device units, scale units per point.
void Draw(const Bitmap& bitmap, const DisplayPage& page, double x, double y, double scale) {
  TextEngine text;
  GdiCanvas canvas(bitmap.Dc(), text);
  canvas.SetTransform(x, y, scale);
  Replay(page, canvas);
  // The assertion returns from Draw alone; the calling test still goes on to its pixel checks. The
  // canvas is destroyed on return, so callers look at the context after it has let go.
  ASSERT_TRUE(canvas.Ok()) << canvas.Error();
}

TEST(GdiCanvas, TransformPlacesThePageAndKeepsDrawingOnIt) {
  const struct {
    const char* why;
    double x, y, scale;
  } cases[] = {
      {"identity", 0, 0, 1},
      {"offset and enlarged", 10, 20, 2},
      {"a fraction of a device unit per point", 3, 5, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Large enough for the biggest case: 60 points at scale 2 from (10, 20) end at (130, 140).
    Bitmap b(160, 160, kBlue);
    // A red box, and a black one hanging off the page's left and top edges.
    Draw(b, PageOf(60, 60, {Filled(10, 20, 30, 10, kRed), Filled(-20, -20, 25, 25, kBlack)}), c.x, c.y, c.scale);
    // Repeats the expected mapping from page points to device pixels by hand. Point 25 lands at 10
    // + 25 * 2 = 60 in the second case and at 3 + 12.5, cut to 15, in the third.
    const auto px = [&](double pt) { return static_cast<int>(c.x + pt * c.scale); };
    const auto py = [&](double pt) { return static_cast<int>(c.y + pt * c.scale); };
    EXPECT_EQ(b.At(px(25), py(25)), kRed);
    // This point and the next sit one point inside opposite corners of the red box, which spans 10
    // to 40 across and 20 to 30 down, so a wrong offset or scale shows up.
    EXPECT_EQ(b.At(px(11), py(21)), kRed);
    EXPECT_EQ(b.At(px(39), py(29)), kRed);
    EXPECT_EQ(b.At(px(25), py(32)), kBlue) << "below the box";
    EXPECT_EQ(b.At(px(42), py(25)), kBlue) << "right of the box";
    EXPECT_EQ(b.At(px(2), py(2)), kBlack);
    // With no offset the pixel before the page's corner would be at -1, outside the bitmap's
    // memory. In the other cases the black box reaches past that corner and must be cut there.
    if (c.x >= 1 && c.y >= 1) {
      EXPECT_EQ(b.At(px(0) - 1, py(0) - 1), kBlue) << "off the page";
    }
  }
}

TEST(GdiCanvas, NestedClipsAndWhatPopClipGivesBack) {
  Bitmap b(100, 100, kWhite);
  // The two clips overlap from 25 to 50 on both axes, which is all the blue fill may reach. After
  // one PopClip the green strip is held to the outer clip's 50 units, and after the second the
  // black box is drawn unclipped.
  Draw(b,
       PageOf(100, 100,
              {PushClip{{0, 0, 50, 50}}, PushClip{{25, 25, 50, 50}}, Filled(0, 0, 100, 100, kBlue), PopClip{},
               Filled(0, 0, 100, 10, kGreen), PopClip{}, Filled(90, 90, 10, 10, kBlack),
               PushClip{{60, 0, 0, 40}}, Filled(60, 0, 40, 40, kRed), PopClip{}}),
       0, 0, 1);
  EXPECT_EQ(b.At(30, 30), kBlue) << "inside both";
  EXPECT_EQ(b.At(20, 30), kWhite) << "inside the outer only";
  EXPECT_EQ(b.At(60, 60), kWhite) << "inside the inner only";
  EXPECT_EQ(b.At(5, 5), kGreen) << "the outer clip is back after one PopClip";
  EXPECT_EQ(b.At(60, 5), kWhite) << "and still clips";
  EXPECT_EQ(b.At(95, 95), kBlack) << "no clip after the last PopClip";
  // The red box covers this point, so it would be red if a clip of zero width were taken as no
  // clip.
  EXPECT_EQ(b.At(80, 20), kWhite) << "an empty clip shows nothing";
}

TEST(GdiCanvas, FillRulesOfAPath) {
  for (const bool evenOdd : {false, true}) {
    SCOPED_TRACE(evenOdd ? "even-odd" : "non-zero");
    Path p;
    using V = Path::Verb;
    // Two squares, one inside the other, both clockwise.
    p.verbs = {V::Move, V::Line, V::Line, V::Line, V::Close, V::Move, V::Line, V::Line, V::Line, V::Close};
    // Close takes no point, so ten verbs use eight points. The centre is enclosed twice in the
    // same direction: a winding of 2 is filled under non-zero, while an even count leaves a hole
    // under even-odd.
    p.points = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 30}, {70, 30}, {70, 70}, {30, 70}};
    p.evenOdd = evenOdd;
    p.filled = true;
    p.fill = Colour(kRed);
    Bitmap b(100, 100, kWhite);
    Draw(b, PageOf(100, 100, {p}), 0, 0, 1);
    EXPECT_EQ(b.At(20, 20), kRed);
    EXPECT_EQ(b.At(50, 50), evenOdd ? kWhite : kRed);
  }
}

TEST(GdiCanvas, FilledShapesUnderTheirOutline) {
  for (const bool ellipse : {false, true}) {
    SCOPED_TRACE(ellipse ? "ellipse" : "rectangle");
    Box box = Filled(10, 10, 80, 60, ellipse ? 0xFFFF00 : kRed);
    box.ellipse = ellipse;
    box.stroked = true;
    // The outline is centred on the edge, so on the left it covers 8 to 12. That puts x = 10 in
    // the middle of it, 5 outside it, and (14, 14) just past it in the rectangle but well outside
    // the ellipse.
    box.stroke.width = 4;
    box.stroke.color = Colour(kBlue);
    Bitmap b(100, 100, kWhite);
    Draw(b, PageOf(100, 100, {box}), 0, 0, 1);
    EXPECT_EQ(b.At(50, 40), ellipse ? 0xFFFF00u : kRed) << "the fill";
    EXPECT_EQ(b.At(10, 40), kBlue) << "the outline, over the fill";
    EXPECT_EQ(b.At(50, 10), kBlue);
    EXPECT_EQ(b.At(5, 40), kWhite) << "outside";
    EXPECT_EQ(b.At(14, 14), ellipse ? kWhite : kRed) << "a corner of the box";
  }
}

TEST(GdiCanvas, DashesAtThePatternsLengths) {
  Line line{0, 10, 100, 10, {}};
  line.stroke.width = 2;
  line.stroke.dash = Dash::Dash;  // 6 pt on, 3 pt off
  line.stroke.color = Colour(kBlack);
  Bitmap b(200, 40, kWhite);
  Draw(b, PageOf(100, 20, {line}), 0, 0, 2);
  // The pattern repeats every 9 points, so dashes run from 0 to 6, 9 to 15 and 18 to 24. The
  // samples are doubled for the scale, and row 20 is the line's centre.
  for (const double on : {1.0, 5.0, 10.0, 14.0, 19.0}) EXPECT_EQ(b.At(static_cast<int>(on * 2), 20), kBlack) << on;
  // These are the middles of the gaps, 6 to 9, 15 to 18 and 24 to 27, clear of any softening at
  // the dash ends.
  for (const double off : {7.5, 16.5, 25.5}) EXPECT_EQ(b.At(static_cast<int>(off * 2), 20), kWhite) << off;
}

TEST(GdiCanvas, PicturesOpaqueAndBlended) {
  // 2 x 2: red, green / blue, white; the transparent copy has its right column clear.
  auto rgba = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
      255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  // Copies the pixels, not just the pointer, so clearing alpha bytes leaves the opaque picture
  // intact. Byte 7 is 4 * 1 + 3, the alpha of the top right pixel, and 15 that of the bottom
  // right.
  auto clear = std::make_shared<std::vector<std::uint8_t>>(*rgba);
  (*clear)[7] = (*clear)[15] = 0;
  Image opaque{{0, 0, 20, 20}, 2, 2, rgba, true};
  Image blended{{40, 0, 20, 20}, 2, 2, clear, false};
  Bitmap b(60, 20, kWhite);
  // The black box lies under the blended picture because its bottom right pixel is white: on the
  // bare white bitmap, a clear pixel there would look the same as a drawn one.
  Draw(b, PageOf(60, 20, {Filled(40, 0, 20, 20, kBlack), opaque, blended}), 0, 0, 1);
  EXPECT_EQ(b.At(5, 5), kRed);
  EXPECT_EQ(b.At(15, 5), kGreen);
  EXPECT_EQ(b.At(5, 15), kBlue);
  EXPECT_EQ(b.At(15, 15), kWhite);
  EXPECT_EQ(b.At(45, 5), kRed);
  EXPECT_EQ(b.At(55, 5), kBlack) << "a clear pixel shows what is under it";
  EXPECT_EQ(b.At(45, 15), kBlue);
  EXPECT_EQ(b.At(55, 15), kBlack);
}

TEST(GdiCanvas, LeavesTheContextAsItFoundIt) {
  Bitmap b(50, 50, kWhite);
  const HGDIOBJ pen = GetCurrentObject(b.Dc(), OBJ_PEN), brush = GetCurrentObject(b.Dc(), OBJ_BRUSH);
  const HGDIOBJ font = GetCurrentObject(b.Dc(), OBJ_FONT);
  Line line{0, 0, 50, 50, {}};
  // The PushClip has no matching PopClip on purpose: the clip is still in force when the page
  // ends, and the context must come back without it.
  Draw(b, PageOf(50, 50, {PushClip{{0, 0, 20, 20}}, Filled(0, 0, 50, 50, kRed), line}), 0, 0, 1);
  EXPECT_EQ(GetCurrentObject(b.Dc(), OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(b.Dc(), OBJ_BRUSH), brush);
  EXPECT_EQ(GetCurrentObject(b.Dc(), OBJ_FONT), font);
  // A world transform needs the advanced mode, so finding the compatible mode also rules out a
  // transform left behind.
  EXPECT_EQ(GetGraphicsMode(b.Dc()), GM_COMPATIBLE);
  // GetClipRgn copies into a region that must already exist, and returns 0 when the context has no
  // clip.
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(b.Dc(), clip), 0) << "a clip was left behind";
  DeleteObject(clip);
}

TEST(WindowCanvas, SheetShadowAndPageInTheWindow) {
  constexpr std::uint32_t kBackground = 0xBFBFBF, kShadow = 0x8C8C8C;
  Bitmap b(120, 120, kBackground);
  TextEngine text;
  WindowCanvas canvas(text);
  // A 40 x 30 pt page at (10, 20), 2 units a point; its box runs off the right edge.
  canvas.Paint(b.Dc(), PageOf(40, 30, {Filled(30, 5, 30, 5, kRed)}), 10, 20, 2);
  // At 2 units a point the sheet covers 10 to 90 across and 20 to 80 down. The shadow is shifted
  // by 4 units, to 94 and 84, so (91, 82) lies on the shadow alone.
  EXPECT_EQ(b.At(12, 22), kWhite) << "the sheet";
  EXPECT_EQ(b.At(88, 78), kWhite) << "its far corner";
  EXPECT_EQ(b.At(91, 82), kShadow) << "the shadow, 2 pt down and right";
  EXPECT_EQ(b.At(5, 5), kBackground);
  EXPECT_EQ(b.At(80, 35), kRed);
  EXPECT_EQ(b.At(89, 35), kRed);
  // Unclipped, the box would run from 70 to 130 across and colour this pixel.
  EXPECT_NE(b.At(92, 35), kRed) << "the page's box stops at its edge";
}

TEST(PngCanvas, PagesAtTheirResolutionOnWhite) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("virelo-gdi-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  const std::string pattern = (dir / "gdi-%d.png").string();
  TextEngine text;
  const auto canvas = MakePngCanvas(pattern, 144, text);  // 2 pixels a point
  Replay(PageOf(50, 25, {Filled(10, 5, 20, 10, kRed)}), *canvas);
  ASSERT_TRUE(canvas->Finish()) << canvas->Error();
  const test::Png png = test::ReadPng((dir / "gdi-1.png").string());
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 100u);
  EXPECT_EQ(png.height, 50u);
  // 144 dots per inch over 0.0254 metres is 5669.29, stored as a whole number.
  EXPECT_EQ(png.perMetreX, 5669u);
  // Packs three bytes per pixel into 0xRRGGBB, to compare with the colour constants.
  const auto at = [&](int x, int y) {
    const std::uint8_t* p = &png.rgb[3 * (static_cast<std::size_t>(y) * png.width + x)];
    return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  };
  EXPECT_EQ(at(0, 0), kWhite);
  EXPECT_EQ(at(99, 49), kWhite);
  EXPECT_EQ(at(21, 11), kRed);
  // The box covers pixels 20 to 60 across and 10 to 30 down, so this is just inside its far corner
  // and (61, 31) just outside.
  EXPECT_EQ(at(58, 28), kRed);
  EXPECT_EQ(at(61, 31), kWhite);

  // The folder "missing" is not created, so the page cannot be written. The failure must come out
  // of Finish, with the path in the error text.
  const auto bad = MakePngCanvas((dir / "missing" / "p-%d.png").string(), 72, text);
  Replay(PageOf(10, 10, {}), *bad);
  EXPECT_FALSE(bad->Finish());
  EXPECT_NE(bad->Error().find("missing"), std::string::npos) << bad->Error();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace virelo::render
