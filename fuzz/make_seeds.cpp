// Writes metafile seeds for the picture targets into a folder: one of each
// family of records the player knows (text, bitmaps, curves, paths, clipping,
// transforms, fonts), so the fuzzer starts inside every decoder branch
// rather than having to find record types byte by byte.
#include <libEMF/emf.h>
#include <uwmf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "metafile_writers.h"

namespace {

using virelo::test::kWmfInch;
using virelo::test::WriteEmf;
using virelo::test::WriteWmf;
constexpr auto Append = virelo::test::WmfAppend;

// A 2 × 2 bitmap of 24 bits a pixel, rows padded to four bytes.
struct Dib {
  // Two pixels of 3 bytes are 6, padded to 8, and two rows make the 16 given here as image size.
  // The positive height means the bottom row is stored first.
  U_BITMAPINFOHEADER header = bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 2835, 2835, 0, 0);
  // Each pixel is blue, green, red: the bottom row reads red then blue, the top row green then
  // yellow. Bytes 6, 7, 14 and 15 are padding.
  char bits[16] = {0, 0, '\xff', '\xff', 0, 0, 0, 0, 0, '\xff', 0, 0, '\xff', '\xff', '\xff', 0};
};

bool WmfText(WMFTRACK* wt, WMFHANDLES* handles) {
  uint32_t font = 0;
  U_FONT* f = U_FONT_set(-200, 0, 0, 0, 700, 1, 1, 0, 0, 0, 0, 0, 0, const_cast<char*>("Arial"));
  // The order matters: creating the font fills in the handle number that selecting it reads, and
  // && guarantees that sequence. The result is kept, not returned at once, so the font is freed on
  // failure too.
  const bool ok = Append(wcreatefontindirect_set(&font, handles, f), wt) &&
                  Append(wselectobject_set(font, handles), wt) && Append(U_WMRSETTEXTCOLOR_set(U_RGB(0, 0, 255)), wt) &&
                  Append(U_WMRSETTEXTALIGN_set(U_TA_BASELINE | U_TA_CENTER), wt) &&
                  Append(U_WMRTEXTOUT_set(U_POINT16{720, 400}, const_cast<char*>("Texto")), wt) &&
                  Append(U_WMREXTTEXTOUT_set(U_POINT16{100, 900}, 3, 0, "abc", nullptr, U_RECT16{0, 0, 0, 0}), wt);
  std::free(f);
  return ok;
}

bool WmfBitmap(WMFTRACK* wt, WMFHANDLES*) {
  Dib dib;
  // Both records below read this one block, so it is freed only after the second is built. They
  // enlarge the same 2 × 2 source to 720 × 720, side by side along the diagonal.
  U_BITMAPINFO* info = bitmapinfo_set(dib.header, nullptr);
  const bool ok =
      Append(U_WMRSTRETCHDIB_set(U_POINT16{0, 0}, U_POINT16{720, 720}, U_POINT16{0, 0}, U_POINT16{2, 2}, U_DIB_RGB_COLORS,
                                 U_SRCCOPY, info, sizeof dib.bits, dib.bits),
             wt) &&
      Append(U_WMRDIBSTRETCHBLT_set(U_POINT16{720, 720}, U_POINT16{720, 720}, U_POINT16{0, 0}, U_POINT16{2, 2},
                                    U_SRCCOPY, info, sizeof dib.bits, dib.bits),
             wt);
  std::free(info);
  return ok;
}

bool WmfShapes(WMFTRACK* wt, WMFHANDLES* handles) {
  uint32_t pen = 0, brush = 0;
  const U_POINT16 points[] = {{0, 0}, {700, 0}, {700, 700}, {800, 800}, {1400, 800}, {1400, 1400}};
  // The counts split the six points in order, three for each triangle, so their sum has to equal
  // the number of points.
  const uint16_t counts[] = {3, 3};
  // Save and restore bracket the clip rectangle: the line to (1400, 1400) is cut at (700, 700),
  // and -1 returns to the latest saved state, which ends the clipping.
  return Append(wcreatepenindirect_set(&pen, handles, U_PEN_set(U_PS_DASH, 20, U_RGB(0, 128, 0))), wt) &&
         Append(wselectobject_set(pen, handles), wt) &&
         Append(wcreatebrushindirect_set(&brush, handles, U_WLOGBRUSH_set(U_BS_SOLID, U_RGB(255, 0, 0), 0)), wt) &&
         Append(wselectobject_set(brush, handles), wt) && Append(U_WMRSETPOLYFILLMODE_set(U_WINDING), wt) &&
         Append(U_WMRPOLYPOLYGON_set(2, counts, points), wt) &&
         Append(U_WMRELLIPSE_set(U_RECT16{100, 100, 600, 400}), wt) &&
         Append(U_WMRARC_set(U_POINT16{0, 700}, U_POINT16{700, 700}, U_RECT16{0, 500, 700, 1000}), wt) &&
         Append(U_WMRPIE_set(U_POINT16{700, 0}, U_POINT16{1400, 700}, U_RECT16{700, 0, 1400, 700}), wt) &&
         Append(U_WMRROUNDRECT_set(100, 100, U_RECT16{0, 1000, 700, 1400}), wt) &&
         Append(U_WMRSAVEDC_set(), wt) && Append(U_WMRINTERSECTCLIPRECT_set(U_RECT16{0, 0, 700, 700}), wt) &&
         Append(U_WMRMOVETO_set(U_POINT16{0, 0}), wt) && Append(U_WMRLINETO_set(U_POINT16{1400, 1400}), wt) &&
         Append(U_WMRRESTOREDC_set(-1), wt) && Append(wdeleteobject_set(&pen, handles), wt);
}

void EmfText(HDC dc) {
  LOGFONTW font{};
  font.lfHeight = -20;
  font.lfWeight = 700;
  font.lfItalic = 1;
  const wchar_t face[] = L"Times New Roman";
  // Copied unit by unit because wchar_t can be wider than the 16-bit WCHAR. The bound includes the
  // terminator: 15 characters and the null make 16 units, within the 32 of lfFaceName.
  for (unsigned i = 0; i < sizeof face / sizeof face[0]; ++i) font.lfFaceName[i] = static_cast<WCHAR>(face[i]);
  SelectObject(dc, CreateFontIndirectW(&font));
  SetTextColor(dc, RGB(200, 0, 0));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 0));
  SetTextAlign(dc, TA_BOTTOM | TA_RIGHT);
  // There is no terminator, so the call has to pass the length 4. The euro sign, 0x20AC, does not
  // fit in one byte.
  const WCHAR text[] = {'A', 0xF1, 'o', 0x20AC};
  ExtTextOutW(dc, 60, 40, 0, nullptr, text, 4, nullptr);
  TextOutA(dc, 5, 70, "abc", 3);
}

// libEMF records no bitmaps: this one is built record by record.
bool EmfBitmap(const std::string& path) {
  EMFTRACK* et = nullptr;
  EMFHANDLES* handles = nullptr;
  if (emf_start(path.c_str(), 4096, 4096, &et) || emf_htable_create(64, 64, &handles)) return false;
  // The bounds are inclusive pixels, 0 to 95 being 96 of them; the frame is in hundredths of a
  // millimetre, 2540 being one inch.
  const U_RECTL bounds{0, 0, 95, 95}, frame{0, 0, 2540, 2540};
  // A record that could not be built counts as a failure. The final 1 makes emf_append free the
  // record, so no caller does.
  const auto add = [et](char* record) {
    return record && emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), et, 1) == 0;
  };
  Dib dib;
  U_BITMAPINFO* info = bitmapinfo_set(dib.header, nullptr);
  // The header has to come first and the end record last; emf_finish then completes the file, and
  // only if every record was added.
  const bool ok =
      add(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, U_SIZEL{96, 96}, U_SIZEL{25, 25}, 0)) &&
      add(U_EMRSTRETCHDIBITS_set(bounds, U_POINTL{0, 0}, U_POINTL{48, 48}, U_POINTL{0, 0}, U_POINTL{2, 2},
                                 U_DIB_RGB_COLORS, U_SRCCOPY, info, sizeof dib.bits, dib.bits)) &&
      add(U_EMRSETDIBITSTODEVICE_set(bounds, U_POINTL{48, 48}, U_POINTL{0, 0}, U_POINTL{2, 2}, U_DIB_RGB_COLORS, 0, 2,
                                     info, sizeof dib.bits, dib.bits)) &&
      add(U_EMREOF_set(0, nullptr, et)) && emf_finish(et, handles) == 0;
  std::free(info);
  emf_free(&et);
  emf_htable_free(&handles);
  return ok;
}

void EmfPaths(HDC dc) {
  // The mode comes first because fixed mapping modes ignore the extents. 1000 logical units then
  // span 81 device units.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportExtEx(dc, 81, 81, nullptr);
  // A rotation without scaling, as 0.64 + 0.36 = 1, and a shift of 100: (100, 0) goes to (180,
  // 60).
  XFORM rotate{0.8f, 0.6f, -0.6f, 0.8f, 100, 0};
  ModifyWorldTransform(dc, &rotate, MWT_LEFTMULTIPLY);
  LOGBRUSH brush{BS_SOLID, RGB(0, 0, 255), 0};
  SelectObject(dc, ExtCreatePen(PS_GEOMETRIC | PS_DASHDOT | PS_ENDCAP_ROUND, 15, &brush, 0, nullptr));
  SelectObject(dc, CreateSolidBrush(RGB(0, 200, 0)));
  SetPolyFillMode(dc, ALTERNATE);
  // Until EndPath the calls below only build the path. The curve runs from the current point (0,
  // 0) over two control points to (900, 300).
  BeginPath(dc);
  MoveToEx(dc, 0, 0, nullptr);
  const POINT curve[] = {{300, 0}, {600, 600}, {900, 300}};
  PolyBezierTo(dc, curve, 3);
  LineTo(dc, 0, 900);
  CloseFigure(dc);
  EndPath(dc);
  StrokeAndFillPath(dc);
  const POINT polys[] = {{0, 0}, {100, 0}, {100, 100}, {200, 200}, {300, 200}, {300, 300}};
  const INT counts[] = {3, 3};
  PolyPolygon(dc, polys, counts, 2);
  Arc(dc, 600, 0, 900, 300, 900, 150, 600, 150);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // The first file that fails ends the chain: earlier files stay, later ones are not tried.
  if (!WriteWmf(dir + "/text.wmf", 1, 1, WmfText) || !WriteWmf(dir + "/bitmap.wmf", 1, 1, WmfBitmap) ||
      !WriteWmf(dir + "/shapes.wmf", 1, 1, WmfShapes) || !WriteEmf(dir + "/text.emf", EmfText) ||
      !EmfBitmap(dir + "/bitmap.emf") || !WriteEmf(dir + "/paths.emf", EmfPaths)) {
    std::fprintf(stderr, "make_seeds: cannot write the metafiles into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
