// Metafiles written for the tests: WMF through libUEMF's record builders,
// EMF through libEMF's drawing calls. Include after libEMF/emf.h.
#pragma once

#include <uwmf.h>

#include <cstdlib>
#include <string>

namespace virelo::test {

constexpr int kWmfInch = 1440;  // metafile units per inch

inline bool WmfAppend(char* record, WMFTRACK* wt) {
  return record && wmf_append(reinterpret_cast<U_METARECORD*>(record), wt, 1) == 0;
}

// A placeable metafile of w × h inches at 1440 units an inch, its window
// set to match; draw appends the records between header and end. With no
// size, a metafile of the records alone, without placeable header or window.
template <class Draw>
bool WriteWmf(const std::string& path, float w, float h, Draw draw) {
  WMFTRACK* wt = nullptr;
  WMFHANDLES* handles = nullptr;
  if (wmf_start(path.c_str(), 4096, 4096, &wt) || wmf_htable_create(64, 64, &handles)) return false;
  const bool placeable = w > 0 && h > 0;
  U_PAIRF* size = placeable ? U_PAIRF_set(w, h) : nullptr;
  bool ok = wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(size, placeable ? kWmfInch : 0)), wt,
                              1) == 0;
  std::free(size);
  const auto ext = [](float inches) { return static_cast<int16_t>(inches * kWmfInch); };
  if (placeable) {
    ok = ok && WmfAppend(U_WMRSETWINDOWORG_set(U_POINT16{0, 0}), wt) &&
         WmfAppend(U_WMRSETWINDOWEXT_set(U_POINT16{ext(w), ext(h)}), wt);
  }
  ok = ok && draw(wt, handles) && WmfAppend(U_WMREOF_set(), wt) && wmf_finish(wt) == 0;
  wmf_free(&wt);
  wmf_htable_free(&handles);
  return ok;
}

// An enhanced metafile framed at one inch square; libEMF's reference device
// is 1024 × 768 pixels on 320 × 240 mm.
template <class Draw>
bool WriteEmf(const std::string& path, Draw draw) {
  const RECT frame{0, 0, 2540, 2540};  // hundredths of a millimetre
  HDC dc = CreateEnhMetaFileA(0, path.c_str(), &frame, "test\0");
  if (!dc) return false;
  draw(dc);
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  if (!metafile) return false;
  DeleteEnhMetaFile(metafile);
  return true;
}

}  // namespace virelo::test
