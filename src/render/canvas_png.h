// One PNG file per page, at a chosen resolution. The system's backend draws
// the page (cairo, GDI); the file names, the checks and the encoder are one
// for both, so both systems write the same files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "render/canvas.h"

namespace virelo::render {

// Puts a page's encoded bytes under its file name; empty, or why not
// ("name: reason").
using PngFileWriter = std::function<std::string(const std::string& path, const std::string& png)>;

// pattern holds one "%d", replaced by the page number; "%%" is a percent
// sign. A pattern or resolution that cannot be used is the canvas's first
// error. Without a writer each page is a plain file opened for writing.
std::unique_ptr<Canvas> MakePngCanvas(const std::string& pattern, double dpi, TextEngine& text,
                                      PngFileWriter write = {});

//----- shared by the backends (png_file.cpp)

// Whether a pattern names its pages: exactly one %d (or %Nd, %0Nd), other % only as %%.
bool ValidPngPattern(const std::string& pattern);
std::string PngPathFor(const std::string& pattern, int page);
// Why a pattern or a resolution cannot be used; empty when both can.
std::string PngSettingsError(const std::string& pattern, double dpi);
// Pixels across a length of the page: a started pixel counts.
int PngPixels(double points, double dpi);

// An 8-bit RGB PNG of rows of 32-bit pixels 0x00RRGGBB in native words
// (cairo's RGB24 and a 32-bit DIB alike), stride bytes apart, top row
// first; the resolution goes in as pixels per metre.
std::string EncodePng(const std::uint8_t* pixels, int width, int height, std::ptrdiff_t stride, double dpi);
// Encodes and writes the file (through write when given); empty, or why it
// could not be written.
std::string WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                     std::ptrdiff_t stride, double dpi, const PngFileWriter& write = {});

}  // namespace virelo::render
