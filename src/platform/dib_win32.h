// The bitmap every GDI drawing and picture decoding goes through, for the
// Windows files only. Include after windows.h.
#pragma once

namespace virelo::platform {

// A 32-bit DIB, blue-green-red-x, top row first.
inline BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace virelo::platform
