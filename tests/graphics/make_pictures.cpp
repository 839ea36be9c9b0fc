// Writes the metafile fixtures of the picture tests into the folder given:
//   square.wmf, square.emf  one inch square, red, its top-left quarter blue
//   mapped.emf              the same square, drawn in tenths of a millimetre (y upwards)
//                           around a saved and restored device context
//   lines.wmf               one inch, an open blue polyline along the top and right edges
//   star.wmf                one inch, a red five-pointed star of one polygon, its middle
//                           left empty by the default (alternate) fill mode
//   square_png.ico          the images of square.ico and, between them, square.png as a
//                           PNG image (as icons hold their large images), the largest
#include <libEMF/emf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutLe(std::string& b, std::size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

uint32_t GetLe32(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The icon's own images with the PNG file inserted after the first.
bool PngIcon(const std::string& dir) {
  const std::string ico = Read(dir + "/square.ico"), png = Read(dir + "/square.png");
  if (ico.size() < 6 || png.size() < 24) return false;
  struct Image {
    std::string entry, data;
  };
  std::vector<Image> images;
  const std::size_t count = static_cast<unsigned char>(ico[4]);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string entry = ico.substr(6 + 16 * i, 16);
    images.push_back({entry, ico.substr(GetLe32(entry, 12), GetLe32(entry, 8))});
  }
  std::string entry(16, '\0');
  entry[0] = png[19], entry[1] = png[23];  // the low bytes of the width and height, both under 256
  PutLe(entry, 4, 1, 2), PutLe(entry, 6, 32, 2), PutLe(entry, 8, static_cast<uint32_t>(png.size()), 4);
  images.insert(images.begin() + 1, Image{entry, png});
  std::string out = ico.substr(0, 4) + std::string(2, '\0');
  PutLe(out, 4, static_cast<uint32_t>(images.size()), 2);
  std::size_t at = 6 + 16 * images.size();
  for (Image& image : images) {
    PutLe(image.entry, 12, static_cast<uint32_t>(at), 4);
    out += image.entry;
    at += image.data.size();
  }
  for (const Image& image : images) out += image.data;
  std::ofstream(dir + "/square_png.ico", std::ios::binary) << out;
  return true;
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
      !WriteEmf(dir + "/mapped.emf", MappedEmf) || !PngIcon(dir)) {
    std::fprintf(stderr, "make_pictures: cannot write the pictures into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
