// Writes the metafile fixtures of the picture tests into the folder given:
//   square.wmf, square.emf  one inch square, red, its top-left quarter blue
//   mapped.emf              the same square, drawn in tenths of a millimetre (y upwards)
//                           around a saved and restored device context
//   lines.wmf               one inch, an open blue polyline along the top and right edges
//   star.wmf                one inch, a red five-pointed star of one polygon, its middle
//                           left empty by the default (alternate) fill mode
#include <libEMF/emf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "metafile_writers.h"

namespace {

constexpr int kInch = virelo::test::kWmfInch;

bool Append(char* record, WMFTRACK* wt) { return virelo::test::WmfAppend(record, wt); }

bool Select(WMFTRACK* wt, WMFHANDLES* handles, uint32_t object) {
  return Append(wselectobject_set(object, handles), wt);
}

bool Fill(WMFTRACK* wt, WMFHANDLES* handles, U_COLORREF color, int16_t right, int16_t bottom) {
  uint32_t brush = 0;
  return Append(wcreatebrushindirect_set(&brush, handles, U_WLOGBRUSH_set(U_BS_SOLID, color, 0)), wt) &&
         Select(wt, handles, brush) && Append(U_WMRRECTANGLE_set(U_RECT16{0, 0, right, bottom}), wt);
}

bool Square(WMFTRACK* wt, WMFHANDLES* handles) {
  uint32_t pen = 0;
  return Append(wcreatepenindirect_set(&pen, handles, U_PEN_set(U_PS_NULL, 1, U_RGB(0, 0, 0))), wt) &&
         Select(wt, handles, pen) && Fill(wt, handles, U_RGB(255, 0, 0), kInch, kInch) &&
         Fill(wt, handles, U_RGB(0, 0, 255), kInch / 2, kInch / 2);
}

bool Lines(WMFTRACK* wt, WMFHANDLES* handles) {
  uint32_t pen = 0;
  const U_POINT16 points[] = {{0, 60}, {kInch - 60, 60}, {kInch - 60, kInch}};
  return Append(wcreatepenindirect_set(&pen, handles, U_PEN_set(U_PS_SOLID, 120, U_RGB(0, 0, 255))), wt) &&
         Select(wt, handles, pen) && Append(U_WMRPOLYLINE_set(3, points), wt);
}

bool Star(WMFTRACK* wt, WMFHANDLES* handles) {
  uint32_t pen = 0, brush = 0;
  U_POINT16 points[5];
  for (int i = 0; i < 5; ++i) {  // every second corner of a pentagon, from the top
    const double a = (-90 + 144 * i) * 3.14159265358979 / 180;
    points[i] = {static_cast<int16_t>(kInch / 2 + 700 * std::cos(a)), static_cast<int16_t>(kInch / 2 + 700 * std::sin(a))};
  }
  return Append(wcreatepenindirect_set(&pen, handles, U_PEN_set(U_PS_NULL, 1, U_RGB(0, 0, 0))), wt) &&
         Select(wt, handles, pen) &&
         Append(wcreatebrushindirect_set(&brush, handles, U_WLOGBRUSH_set(U_BS_SOLID, U_RGB(255, 0, 0), 0)), wt) &&
         Select(wt, handles, brush) && Append(U_WMRPOLYGON_set(5, points), wt);
}

void SquareEmf(HDC dc) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportExtEx(dc, 81, 81, nullptr);  // one inch of libEMF's reference device
  SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
  Rectangle(dc, 0, 0, 1000, 1000);
  SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));
  Rectangle(dc, 0, 0, 500, 500);
}

void MappedEmf(HDC dc) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  SetMapMode(dc, MM_LOMETRIC);
  SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
  SaveDC(dc);
  SetViewportOrgEx(dc, 40, 40, nullptr);
  SelectObject(dc, CreateSolidBrush(RGB(0, 255, 0)));
  RestoreDC(dc, -1);  // back to the red brush and no offset
  Rectangle(dc, 0, 0, 254, -254);
  SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));
  Rectangle(dc, 0, 0, 127, -127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  using virelo::test::WriteEmf;
  using virelo::test::WriteWmf;
  if (!WriteWmf(dir + "/square.wmf", 1, 1, Square) || !WriteWmf(dir + "/lines.wmf", 1, 1, Lines) ||
      !WriteWmf(dir + "/star.wmf", 1, 1, Star) || !WriteEmf(dir + "/square.emf", SquareEmf) ||
      !WriteEmf(dir + "/mapped.emf", MappedEmf)) {
    std::fprintf(stderr, "make_pictures: cannot write the metafiles into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
