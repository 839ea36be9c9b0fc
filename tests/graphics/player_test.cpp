// The metafile player: small metafiles written here, and the drawing records
// they become, in points from the picture's top-left corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pictures/pictures.h"

// Last: its Windows headers define min and max.
#include <libEMF/emf.h>
#undef min
#undef max

#include "metafile_writers.h"

namespace virelo::test {
namespace {

namespace fs = std::filesystem;
using pictures::PicturePath;
using pictures::PictureRecord;
using pictures::PictureText;

// One pixel of libEMF's reference device (3.2 pixels a millimetre), in points.
constexpr double kPx = 72 / 25.4 / 3.2;
// One unit of the test metafiles (1440 an inch), in points.
constexpr double kUnit = 72.0 / kWmfInch;

// Every file these tests write goes into the one "player" folder, which is created on first use
// and left alone after that. The name with its extension is the only thing that keeps files apart,
// so two tests that share both would overwrite each other's metafile; "text.emf" and "text.wmf"
// can stand side by side.
std::string PathFor(const std::string& name) {
  const fs::path dir = fs::path(VIRELO_GRAPHICS_OUT) / "player";
  fs::create_directories(dir);
  return (dir / name).string();
}

// Copies the records out, so they outlive the loaded picture. A file that loads as anything but a
// list of drawing records makes std::get throw, and the test fails there rather than on a later
// comparison.
std::vector<PictureRecord> Records(const std::string& file) {
  const auto picture = pictures::LoadPicture(file);
  return std::get<std::vector<PictureRecord>>(picture->content);
}

// Writes the metafile and loads it straight back, so a test sees only what survived the trip
// through the file. The check is EXPECT_TRUE because gtest's ASSERT macros return without a value
// and cannot be used in a function that returns one.
std::vector<PictureRecord> PlayEmf(const std::string& name, const std::function<void(HDC)>& draw) {
  const std::string file = PathFor(name + ".emf");
  EXPECT_TRUE(WriteEmf(file, draw));
  return Records(file);
}

using WmfDraw = std::function<bool(WMFTRACK*, WMFHANDLES*)>;
// The WMF counterpart of PlayEmf. The frame's width and height are in inches: 2 by 1 gives a
// picture of 144 by 72 points.
std::vector<PictureRecord> PlayWmf(const std::string& name, float w, float h, const WmfDraw& draw) {
  const std::string file = PathFor(name + ".wmf");
  EXPECT_TRUE(WriteWmf(file, w, h, draw));
  return Records(file);
}

// A solid brush and no pen.
bool Brush(WMFTRACK* wt, WMFHANDLES* h, U_COLORREF color) {
  // Each create call stores the new object's number in pen or brush, and the select that follows
  // needs it, so the order of the chain matters. The first append that fails ends the chain and
  // the caller gets false. PlayerShape expects a pen style of None, which is why the null pen is
  // selected along with the brush.
  uint32_t brush = 0, pen = 0;
  return WmfAppend(wcreatepenindirect_set(&pen, h, U_PEN_set(U_PS_NULL, 1, U_RGB(0, 0, 0))), wt) &&
         WmfAppend(wselectobject_set(pen, h), wt) &&
         WmfAppend(wcreatebrushindirect_set(&brush, h, U_WLOGBRUSH_set(U_BS_SOLID, color, 0)), wt) &&
         WmfAppend(wselectobject_set(brush, h), wt);
}

// Holds edges, not a corner and a size. A record's clip has x, y, w and h, so the test adds them
// up before comparing.
struct Box {
  double l, t, r, b;  // points
};

Box Bounds(const PicturePath& path) {
  // The box starts inside out, so the first point replaces all four edges. A path without points
  // keeps these values and fails any comparison with a real box. The result encloses the stored
  // points, which for a curve need not be the same as the box of the curve itself.
  Box box{1e9, 1e9, -1e9, -1e9};
  for (const auto& p : path.points) {
    box = {std::min(box.l, p.x), std::min(box.t, p.y), std::max(box.r, p.x), std::max(box.b, p.y)};
  }
  return box;
}

// What one filled shape must become.
struct Shape {
  const char* name;
  // A function rather than a finished list, so the metafile is written and loaded when the test
  // runs and not while the parameters are being built.
  std::function<std::vector<PictureRecord>()> play;
  Box box;
  pictures::PictureColor fill;
  bool evenOdd;
  // The clip box below is read only when this is true; a shape that leaves both out must come back
  // unclipped.
  bool clipped = false;
  Box clip{};
};

class PlayerShape : public ::testing::TestWithParam<Shape> {};

TEST_P(PlayerShape, LandsWhereTheDeviceContextPutsIt) {
  const Shape& c = GetParam();
  const std::vector<PictureRecord> records = c.play();
  // Exactly one record: mode, extent, transform, selection, save and restore records change the
  // state the shape is drawn with but must not appear as drawings themselves.
  ASSERT_EQ(records.size(), 1u);
  const auto* path = std::get_if<PicturePath>(&records[0].shape);
  ASSERT_NE(path, nullptr);
  const Box box = Bounds(*path);
  EXPECT_NEAR(box.l, c.box.l, 0.01);
  EXPECT_NEAR(box.t, c.box.t, 0.01);
  EXPECT_NEAR(box.r, c.box.r, 0.01);
  EXPECT_NEAR(box.b, c.box.b, 0.01);
  EXPECT_FALSE(path->brush.none);
  EXPECT_EQ(path->brush.color, c.fill);
  EXPECT_EQ(path->pen.style, pictures::PicturePen::Style::None);
  EXPECT_EQ(path->evenOdd, c.evenOdd);
  // An ASSERT, so the edges of a clip that was never set are not compared and one wrong flag gives
  // one failure.
  ASSERT_EQ(records[0].clipped, c.clipped);
  if (c.clipped) {
    const auto& r = records[0].clip;
    EXPECT_NEAR(r.x, c.clip.l, 0.01);
    EXPECT_NEAR(r.y, c.clip.t, 0.01);
    EXPECT_NEAR(r.x + r.w, c.clip.r, 0.01);
    EXPECT_NEAR(r.y + r.h, c.clip.b, 0.01);
  }
}

// A red brush and no pen, then the drawing.
std::function<std::vector<PictureRecord>()> Emf(const char* name, std::function<void(HDC)> draw) {
  // The returned function runs long after this call has ended, so it holds draw and the name
  // pointer by value; the name must therefore be a string literal or something else that lives as
  // long. The inner lambda is used up within PlayEmf and can refer to them.
  return [=] {
    return PlayEmf(name, [&](HDC dc) {
      SelectObject(dc, GetStockObject(NULL_PEN));
      SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
      draw(dc);
    });
  };
}

const pictures::PictureColor kRed{255, 0, 0}, kBlue{0, 0, 255};

INSTANTIATE_TEST_SUITE_P(
    Records, PlayerShape,
    ::testing::Values(
        // Logical (100, 100)-(600, 600) through window and viewport: pixels (10, 20)-(26, 52).
        Shape{"anisotropic_window_and_viewport", Emf("aniso", [](HDC dc) {
                // Extents give 32/1000 = 0.032 pixels a unit across and 64/1000 = 0.064 down.
                // Logical 600 lies 500 units from the window origin, so it lands at 10 + 16 = 26
                // across and 20 + 32 = 52 down. The fill is even-odd here, as in the other shapes
                // that leave the polygon fill mode at its default.
                SetMapMode(dc, MM_ANISOTROPIC);
                SetWindowOrgEx(dc, 100, 100, nullptr);
                SetWindowExtEx(dc, 1000, 1000, nullptr);
                SetViewportOrgEx(dc, 10, 20, nullptr);
                SetViewportExtEx(dc, 32, 64, nullptr);
                Rectangle(dc, 100, 100, 600, 600);
              }), {10 * kPx, 20 * kPx, 26 * kPx, 52 * kPx}, kRed, true},
        // Both axes take the smaller scale, 1/5.
        Shape{"isotropic_smaller_scale", Emf("iso", [](HDC dc) {
                // The axes ask for 50/100 and 20/100. With the smaller on both, 100 units become
                // 20 pixels each way; separate scales would give a box 50 pixels wide. In this
                // mode the window extent has to be set before the viewport extent, since the
                // viewport is fitted to it.
                SetMapMode(dc, MM_ISOTROPIC);
                SetWindowExtEx(dc, 100, 100, nullptr);
                SetViewportExtEx(dc, 50, 20, nullptr);
                Rectangle(dc, 0, 0, 100, 100);
              }), {0, 0, 20 * kPx, 20 * kPx}, kRed, true},
        // Tenths of a millimetre with y upwards: 10 mm is 32 pixels, downwards on the page.
        Shape{"metric_y_upwards", Emf("lometric", [](HDC dc) {
                // 100 tenths are 10 mm, at 3.2 pixels a millimetre 32 pixels. The bottom edge is
                // given as -100 because y grows upwards; without the flip the square would land
                // above the picture's top edge.
                SetMapMode(dc, MM_LOMETRIC);
                Rectangle(dc, 0, 0, 100, -100);
              }), {0, 0, 32 * kPx, 32 * kPx}, kRed, true},
        Shape{"world_transform", Emf("world", [](HDC dc) {
                // Scale 2 and offset 5 on both axes: 0 goes to 5 and 10 to 2 * 10 + 5 = 25.
                const XFORM scale{2, 0, 0, 2, 5, 5};
                SetWorldTransform(dc, &scale);
                Rectangle(dc, 0, 0, 10, 10);
              }), {5 * kPx, 5 * kPx, 25 * kPx, 25 * kPx}, kRed, true},
        // A transform that is not finite would put every point at NaN: the one before it stays.
        Shape{"world_transform_not_finite", Emf("world_nan", [](HDC dc) {
                const float nan = std::numeric_limits<float>::quiet_NaN();
                const float inf = std::numeric_limits<float>::infinity();
                // One bad value is in the scale and goes through SetWorldTransform, the other is
                // in the offset and goes through ModifyWorldTransform, so both ways of changing
                // the transform are covered. The expected box is that of the first transform
                // alone, the same as in the case before.
                const XFORM scale{2, 0, 0, 2, 5, 5}, bad{nan, 0, 0, 1, 0, 0}, worse{1, 0, 0, 1, inf, 0};
                SetWorldTransform(dc, &scale);
                SetWorldTransform(dc, &bad);
                ModifyWorldTransform(dc, &worse, MWT_LEFTMULTIPLY);
                Rectangle(dc, 0, 0, 10, 10);
              }), {5 * kPx, 5 * kPx, 25 * kPx, 25 * kPx}, kRed, true},
        // The brush and the viewport origin come back with the saved state.
        Shape{"restored_state", Emf("restore", [](HDC dc) {
                // Both changes made after the save would show: a viewport origin left at 500 would
                // move the box, and a brush left selected would turn the fill blue. The -1
                // restores the most recently saved state.
                SaveDC(dc);
                SetViewportOrgEx(dc, 500, 500, nullptr);
                SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));
                RestoreDC(dc, -1);
                Rectangle(dc, 0, 0, 10, 10);
              }), {0, 0, 10 * kPx, 10 * kPx}, kRed, true},
        Shape{"winding_fill", Emf("winding", [](HDC dc) {
                const POINT points[] = {{0, 0}, {10, 0}, {0, 10}};
                SetPolyFillMode(dc, WINDING);
                Polygon(dc, points, 3);
              }), {0, 0, 10 * kPx, 10 * kPx}, kRed, false},
        Shape{"ellipse", Emf("ellipse", [](HDC dc) { Ellipse(dc, 0, 0, 20, 10); }),
              {0, 0, 20 * kPx, 10 * kPx}, kRed, true},
        // The placeable frame is two inches by one; its window 200 by 100 units.
        Shape{"wmf_window_onto_frame",
              [] {
                // Two inches over 200 units make 144/200 = 0.72 points a unit, and the same holds
                // down the page with 72/100. The rectangle's edges 50, 0, 100, 50 thus become 36,
                // 0, 72, 36 points.
                return PlayWmf("frame", 2, 1, [](WMFTRACK* wt, WMFHANDLES* h) {
                  return WmfAppend(U_WMRSETWINDOWEXT_set(U_POINT16{200, 100}), wt) &&
                         Brush(wt, h, U_RGB(0, 0, 255)) && WmfAppend(U_WMRRECTANGLE_set(U_RECT16{50, 0, 100, 50}), wt);
                });
              },
              {36, 0, 72, 36}, kBlue, true},
        // The clip rectangle applies to what follows until the state is restored.
        Shape{"wmf_clip_until_restored",
              [] {
                return PlayWmf("clip", 1, 1, [](WMFTRACK* wt, WMFHANDLES* h) {
                  // The second clip narrows the first instead of replacing it: 0-720 and 360-1440
                  // share 360-720 across, while 0-360 stays down the page. In points that is 18, 0
                  // to 36, 18. The path keeps its full 72-point box, because the clip travels
                  // beside the shape and does not cut its points.
                  return Brush(wt, h, U_RGB(0, 0, 255)) && WmfAppend(U_WMRSAVEDC_set(), wt) &&
                         WmfAppend(U_WMRINTERSECTCLIPRECT_set(U_RECT16{0, 0, 720, 360}), wt) &&
                         WmfAppend(U_WMRINTERSECTCLIPRECT_set(U_RECT16{360, 0, 1440, 1440}), wt) &&
                         WmfAppend(U_WMRRECTANGLE_set(U_RECT16{0, 0, 1440, 1440}), wt) &&
                         WmfAppend(U_WMRRESTOREDC_set(-1), wt);
                });
              },
              {0, 0, 72, 72}, kBlue, true, true, {360 * kUnit, 0, 720 * kUnit, 360 * kUnit}}),
    [](const auto& info) { return std::string(info.param.name); });

// The natural size: a placeable header's box, an enhanced metafile's frame,
// else the window the records set, else what they cover.
TEST(PlayerSize, FromHeaderWindowOrDrawing) {
  struct Case {
    const char* file;
    std::function<bool(const std::string&)> write;
    double width, height;  // points
  };
  // This covers 1440 by 720 units, 72 by 36 points, a size that differs from the header's and the
  // window's in the cases below. Those two would fail if the drawing decided the size there. It
  // starts away from the origin so that the last checks can see whether the offset is taken off.
  const auto rectangle = [](WMFTRACK* wt, WMFHANDLES*) {
    return WmfAppend(U_WMRRECTANGLE_set(U_RECT16{100, 50, 1540, 770}), wt);
  };
  const Case cases[] = {
      {"placeable.wmf", [&](const std::string& f) { return WriteWmf(f, 2, 1, rectangle); }, 144, 72},
      {"frame.emf", [](const std::string& f) { return WriteEmf(f, [](HDC) {}); }, 72, 72},
      {"window.wmf",
       [&](const std::string& f) {
         return WriteWmf(f, 0, 0, [&](WMFTRACK* wt, WMFHANDLES* h) {
           return WmfAppend(U_WMRSETWINDOWEXT_set(U_POINT16{2880, 1440}), wt) && rectangle(wt, h);
         });
       },
       144, 72},
      {"drawing.wmf", [&](const std::string& f) { return WriteWmf(f, 0, 0, rectangle); }, 72, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The last of these files, "size_drawing.wmf", is read again after the loop, so its name there
    // must match what is built here.
    const std::string file = PathFor(std::string("size_") + c.file);
    ASSERT_TRUE(c.write(file));
    const auto picture = pictures::LoadPicture(file);
    EXPECT_NEAR(picture->width, c.width, 0.01);
    EXPECT_NEAR(picture->height, c.height, 0.01);
  }
  // The drawing that gave the size fills it.
  const auto records = Records(PathFor("size_drawing.wmf"));
  // The rectangle begins at (100, 50) units, 5 and 2.5 points from the origin, yet its box must
  // begin at 0, 0: a size taken from the drawing also moves the picture's corner to the drawing's.
  ASSERT_EQ(records.size(), 1u);
  const Box box = Bounds(std::get<PicturePath>(records[0].shape));
  EXPECT_NEAR(box.l, 0, 0.01);
  EXPECT_NEAR(box.t, 0, 0.01);
  EXPECT_NEAR(box.r, 72, 0.01);
  EXPECT_NEAR(box.b, 36, 0.01);
}

// Fonts keep the names, sizes and styles the metafile gave; the reference
// point is where the alignment says.
TEST(PlayerText, FontPositionAndAlignment) {
  const auto records = PlayEmf("text", [](HDC dc) {
    // The negative height asks for the size of the characters without the line's extra space, so
    // the size is 20 pixels, about 17.7 points, and cellHeight is false. The WMF test below takes
    // the other sign.
    SelectObject(dc, CreateFontA(-20, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Times New Roman"));
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkColor(dc, RGB(0, 255, 0));
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    TextOutA(dc, 40, 30, "A\xf1o", 3);
  });
  ASSERT_EQ(records.size(), 1u);
  const auto* text = std::get_if<PictureText>(&records[0].shape);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->family, "Times New Roman");
  EXPECT_NEAR(text->size, 20 * kPx, 0.01);
  EXPECT_FALSE(text->cellHeight);
  EXPECT_TRUE(text->bold);
  EXPECT_TRUE(text->italic);
  EXPECT_EQ(text->utf8, "A\xc3\xb1o");  // a Windows-1252 string
  EXPECT_EQ(text->color, kBlue);
  EXPECT_TRUE(text->opaque);  // the default background mode
  EXPECT_EQ(text->background, (pictures::PictureColor{0, 255, 0}));
  EXPECT_NEAR(text->at.x, 40 * kPx, 0.01);
  EXPECT_NEAR(text->at.y, 30 * kPx, 0.01);
  EXPECT_EQ(text->align, PictureText::Align::Center);
  EXPECT_EQ(text->anchor, PictureText::Anchor::Baseline);
}

TEST(PlayerText, WmfTextTopLeftAndTransparent) {
  const auto records = PlayWmf("text", 1, 1, [](WMFTRACK* wt, WMFHANDLES* h) {
    uint32_t font = 0;
    char face[] = "Courier New";
    // Height 150, weight 400 and the 1 for underline are what the checks below look for: 150 units
    // are 7.5 points, and 400 is normal weight, so bold must be false.
    U_FONT* logFont = U_FONT_set(150, 0, 0, 0, 400, 0, 1, 0, 0, 0, 0, 0, 0, face);
    const bool created = WmfAppend(wcreatefontindirect_set(&font, h, logFont), wt);
    // The font description is on the heap and was needed only to build the record. It is freed
    // before the result is looked at, so a failed append does not leak it.
    std::free(logFont);
    // No alignment record is written, so the text must come back with the defaults, left and top,
    // at 144 and 288 units, which are 7.2 and 14.4 points.
    return created && WmfAppend(wselectobject_set(font, h), wt) && WmfAppend(U_WMRSETBKMODE_set(U_TRANSPARENT), wt) &&
           WmfAppend(U_WMRTEXTOUT_set(U_POINT16{144, 288}, const_cast<char*>("x")), wt);
  });
  ASSERT_EQ(records.size(), 1u);
  const auto* text = std::get_if<PictureText>(&records[0].shape);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->family, "Courier New");
  EXPECT_NEAR(text->size, 150 * kUnit, 0.01);
  EXPECT_TRUE(text->cellHeight);  // a positive height is the line's
  EXPECT_TRUE(text->underline);
  EXPECT_FALSE(text->bold);
  EXPECT_FALSE(text->opaque);
  EXPECT_NEAR(text->at.x, 144 * kUnit, 0.01);
  EXPECT_NEAR(text->at.y, 288 * kUnit, 0.01);
  EXPECT_EQ(text->align, PictureText::Align::Left);
  EXPECT_EQ(text->anchor, PictureText::Anchor::Top);
}

// WMF records name no slot: each new object takes the lowest free one, and
// later records select it by that number.
bool NewBrush(WMFTRACK* wt, U_COLORREF color) {
  // Unlike Brush, this bypasses the writer's handle table and writes the bare record. The test has
  // to keep track of the slot numbers itself, which lets it check the player's own numbering.
  return WmfAppend(U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, color, 0)), wt);
}

bool FillWith(WMFTRACK* wt, uint16_t slot) {
  // Each call adds one filled path to the records, so the list from Fills follows the order of the
  // FillWith calls.
  return WmfAppend(U_WMRSELECTOBJECT_set(slot), wt) &&
         WmfAppend(U_WMRRECTANGLE_set(U_RECT16_set(U_POINT16{0, 0}, U_POINT16{100, 100})), wt);
}

std::vector<pictures::PictureColor> Fills(const std::vector<PictureRecord>& records) {
  std::vector<pictures::PictureColor> fills;
  for (const PictureRecord& r : records) fills.push_back(std::get<PicturePath>(r.shape).brush.color);
  return fills;
}

const pictures::PictureColor kYellow{255, 255, 0}, kCyan{0, 255, 255}, kGreen{0, 255, 0};

TEST(PlayerObjects, WmfObjectsTakeTheLowestFreeSlot) {
  // Yellow must go into 0 and cyan into 1, with blue untouched in 2. A player that reused the
  // newest free slot would put yellow into 1 and have nothing in 0 for the first fill.
  const auto records = PlayWmf("slots", 1, 1, [](WMFTRACK* wt, WMFHANDLES*) {
    // Slots 0, 1, 2; then 0 and 1 freed in that order: the newest free slot
    // is 1, the lowest 0.
    return NewBrush(wt, U_RGB(255, 0, 0)) && NewBrush(wt, U_RGB(0, 255, 0)) && NewBrush(wt, U_RGB(0, 0, 255)) &&
           WmfAppend(U_WMRDELETEOBJECT_set(0), wt) && WmfAppend(U_WMRDELETEOBJECT_set(1), wt) &&
           NewBrush(wt, U_RGB(255, 255, 0)) && FillWith(wt, 0) && NewBrush(wt, U_RGB(0, 255, 255)) && FillWith(wt, 1) &&
           FillWith(wt, 2);
  });
  EXPECT_EQ(Fills(records), (std::vector<pictures::PictureColor>{kYellow, kCyan, kBlue}));
}

// A table of every slot taken still draws, and a slot freed in it is the
// next one taken; one object more than the table holds refuses the file
// rather than overwrite an object in use.
TEST(PlayerObjects, FullWmfTable) {
  // As many slots as a 16-bit number can name, 0 to 65535.
  constexpr int kSlots = 0x10000;
  const auto full = [](bool oneMore) {
    return [=](WMFTRACK* wt, WMFHANDLES*) {
      bool ok = true;
      // Blue everywhere but red in the last slot, so a fill from slot 65535 can be told from one
      // taken anywhere else.
      for (int i = 0; ok && i < kSlots; ++i) ok = NewBrush(wt, i == kSlots - 1 ? U_RGB(255, 0, 0) : U_RGB(0, 0, 255));
      // Slot 7 is the only free one when the green brush is made, so it must land there. The fills
      // then give green from 7, red from the last slot and blue from 8, the last showing that the
      // neighbour was not disturbed. The table is full again afterwards.
      ok = ok && WmfAppend(U_WMRDELETEOBJECT_set(7), wt) && NewBrush(wt, U_RGB(0, 255, 0)) && FillWith(wt, 7) &&
           FillWith(wt, kSlots - 1) && FillWith(wt, 8);
      // Without oneMore nothing further is written. With it, the extra brush has no free slot; the
      // writer still has to succeed, as the refusal is expected from LoadPicture.
      return ok && (!oneMore || NewBrush(wt, U_RGB(255, 255, 0)));
    };
  };
  EXPECT_EQ(Fills(PlayWmf("table_full", 1, 1, full(false))),
            (std::vector<pictures::PictureColor>{kGreen, kRed, kBlue}));

  // Written directly and not through PlayWmf, which would load the file at once and throw outside
  // the try block.
  const std::string file = PathFor("table_overflow.wmf");
  ASSERT_TRUE(WriteWmf(file, 1, 1, full(true)));
  try {
    pictures::LoadPicture(file);
    ADD_FAILURE() << "a metafile of more objects than its table holds was loaded";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("mantiene mas de 65536 objetos a la vez"), std::string::npos) << e.what();
  }
}

// Embedded bitmaps of each pixel size, 2 × 2 pixels of four colours (two for
// one bit a pixel), rows stored bottom-up unless the height is negative.
struct Dib {
  // Serves as both the metafile's name and the end of the test's name, so it must be unique and
  // made of letters, digits and underscores only.
  const char* name;
  int bits;
  bool topDown;
};

class PlayerBitmap : public ::testing::TestWithParam<Dib> {};

TEST_P(PlayerBitmap, RowsColoursAndPlace) {
  const Dib& c = GetParam();
  const pictures::PictureColor colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  const int top[] = {0, 1};
  // Indices into colours. The bottom row is blue and white, or with one bit green and red, the top
  // row reversed. The two rows always differ, so an image turned upside down is noticed.
  const int bottom[] = {c.bits == 1 ? 1 : 2, c.bits == 1 ? 0 : 3};
  const auto encode = [&](const int* row) {
    // Rows are padded to a multiple of four bytes: two 24-bit pixels take 6 bytes and are stored
    // in 8.
    std::vector<unsigned char> bytes(c.bits == 24 ? 8 : c.bits == 32 ? 8 : 4, 0);  // whole words
    for (int x = 0; x < 2; ++x) {
      const pictures::PictureColor& p = colours[row[x]];
      switch (c.bits) {
        // The left pixel sits in the highest bits. Indices 0, 1 give 0x40 here, and in the
        // four-bit case below 2, 3 give 0x23.
        case 1: bytes[0] |= static_cast<unsigned char>(row[x] << (7 - x)); break;
        case 4: bytes[0] |= static_cast<unsigned char>(row[x] << (4 - 4 * x)); break;
        case 8: bytes[x] = static_cast<unsigned char>(row[x]); break;
        default: {  // blue, green, red
          // The second pixel starts at byte 3 with 24 bits and at byte 4 with 32. The fourth byte
          // of a 32-bit pixel stays zero, and the picture must still come out opaque.
          const int at = x * c.bits / 8;
          bytes[at] = p.b, bytes[at + 1] = p.g, bytes[at + 2] = p.r;
        }
      }
    }
    return bytes;
  };
  std::vector<unsigned char> pixels = encode(c.topDown ? top : bottom), second = encode(c.topDown ? bottom : top);
  pixels.insert(pixels.end(), second.begin(), second.end());

  // The four- and eight-bit tables hold just the four colours used. The count therefore has to be
  // stated at offset 32, since zero there means a full table of 16 or 256 entries and the pixels
  // would be looked for too far on.
  const int tableSize = c.bits == 1 ? 2 : c.bits <= 8 ? 4 : 0;
  std::vector<unsigned char> info(40 + 4 * tableSize);
  const auto put32 = [&](std::size_t at, uint32_t v) { std::memcpy(&info[at], &v, 4); };
  // Only the sign of the height tells the reader which row comes first, so it must agree with the
  // order in which the rows were joined above.
  put32(0, 40), put32(4, 2), put32(8, c.topDown ? static_cast<uint32_t>(-2) : 2);
  info[12] = 1, info[14] = static_cast<unsigned char>(c.bits);
  put32(32, tableSize);
  for (int i = 0; i < tableSize; ++i) {
    info[40 + 4 * i] = colours[i].b, info[41 + 4 * i] = colours[i].g, info[42 + 4 * i] = colours[i].r;
  }

  const auto records = PlayWmf(c.name, 1, 1, [&](WMFTRACK* wt, WMFHANDLES*) {
    return WmfAppend(U_WMRSTRETCHDIB_set(U_POINT16{10, 20}, U_POINT16{40, 30}, U_POINT16{0, 0}, U_POINT16{2, 2},
                                         U_DIB_RGB_COLORS, U_SRCCOPY, reinterpret_cast<const U_BITMAPINFO*>(info.data()),
                                         static_cast<uint32_t>(pixels.size()), reinterpret_cast<const char*>(pixels.data())),
                     wt);
  });
  ASSERT_EQ(records.size(), 1u);
  const auto* image = std::get_if<pictures::PictureImage>(&records[0].shape);
  ASSERT_NE(image, nullptr);
  EXPECT_NEAR(image->rect.x, 10 * kUnit, 0.01);
  EXPECT_NEAR(image->rect.y, 20 * kUnit, 0.01);
  EXPECT_NEAR(image->rect.w, 40 * kUnit, 0.01);
  EXPECT_NEAR(image->rect.h, 30 * kUnit, 0.01);
  ASSERT_EQ(image->bitmap.width, 2);
  ASSERT_EQ(image->bitmap.height, 2);
  const std::vector<uint8_t>& rgba = *image->bitmap.rgba;
  // The decoded pixels are expected top row first, however the file stored them, so one list
  // serves both row orders.
  const int expected[] = {top[0], top[1], bottom[0], bottom[1]};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const pictures::PictureColor& p = colours[expected[i]];
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into separate macro arguments.
    EXPECT_EQ((pictures::PictureColor{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]}), p);
    EXPECT_EQ(rgba[4 * i + 3], 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Dibs, PlayerBitmap,
                         ::testing::Values(Dib{"one_bit", 1, false}, Dib{"four_bits", 4, false},
                                           Dib{"eight_bits", 8, false}, Dib{"true_colour", 24, false},
                                           Dib{"true_colour_top_down", 24, true}, Dib{"thirty_two_bits", 32, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace virelo::test
