// Writes the metafile fixtures of the picture tests into the folder given:
//   square.wmf, square.emf  one inch square, red, its top-left quarter blue
//   lines.wmf               one inch, an open blue polyline along the top and right edges
#include <libEMF/emf.h>
#include <uwmf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kInch = 1440;  // metafile units per inch

bool Append(char* record, WMFTRACK* wt) { return record && wmf_append(reinterpret_cast<U_METARECORD*>(record), wt, 1) == 0; }

// A placeable one-inch metafile; draw adds the records between header and end.
template <class Draw>
bool WriteWmf(const std::string& path, Draw draw) {
  WMFTRACK* wt = nullptr;
  WMFHANDLES* handles = nullptr;
  if (wmf_start(path.c_str(), 4096, 4096, &wt) || wmf_htable_create(64, 64, &handles)) return false;
  U_PAIRF* size = U_PAIRF_set(1.0f, 1.0f);
  bool ok = wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(size, kInch)), wt, 1) == 0;
  std::free(size);
  ok = ok && Append(U_WMRSETWINDOWORG_set(U_POINT16{0, 0}), wt) &&
       Append(U_WMRSETWINDOWEXT_set(U_POINT16{kInch, kInch}), wt) && draw(wt, handles) &&
       Append(U_WMREOF_set(), wt) && wmf_finish(wt) == 0;
  wmf_free(&wt);
  wmf_htable_free(&handles);
  return ok;
}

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

bool WriteEmf(const std::string& path) {
  const RECT frame{0, 0, 2540, 2540};  // hundredths of a millimetre
  HDC dc = CreateEnhMetaFileA(0, path.c_str(), &frame, "square\0");
  if (!dc) return false;
  SelectObject(dc, GetStockObject(NULL_PEN));
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportExtEx(dc, 81, 81, nullptr);  // one inch of libEMF's reference device
  SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
  Rectangle(dc, 0, 0, 1000, 1000);
  SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));
  Rectangle(dc, 0, 0, 500, 500);
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  if (!metafile) return false;
  DeleteEnhMetaFile(metafile);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (!WriteWmf(dir + "/square.wmf", Square) || !WriteWmf(dir + "/lines.wmf", Lines) ||
      !WriteEmf(dir + "/square.emf")) {
    std::fprintf(stderr, "make_pictures: cannot write the metafiles into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
