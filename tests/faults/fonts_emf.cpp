// Writes an EMF picture of one line of text in the family given.
// Usage: fonts_emf OUT.emf FAMILY TEXT
#include <libEMF/emf.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUT.emf FAMILY TEXT\n", argv[0]);
    return 64;
  }
  const RECT frame{0, 0, 5000, 1000};  // hundredths of a millimetre
  HDC dc = CreateEnhMetaFileA(0, argv[1], &frame, "fonts\0");
  if (!dc) return 1;
  SelectObject(dc, CreateFontA(-40, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, argv[2]));
  TextOutA(dc, 10, 50, argv[3], static_cast<int>(std::strlen(argv[3])));
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  if (!metafile) return 1;
  DeleteEnhMetaFile(metafile);
  return 0;
}
