// Metafiles become SVG in memory (WMF through libwmf, EMF through libemf2svg)
// and are drawn by librsvg, so they stay vector drawings in a PDF.
#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <uemf.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>

#include "platform/picture_formats.h"
#include "render/display_list.h"

namespace virelo::platform::pictures {
namespace {

std::int32_t LeI32(const std::string& b, std::size_t at) { return static_cast<std::int32_t>(Le32(b, at)); }

class SvgPicture : public render::Picture {
 public:
  SvgPicture(RsvgHandle* handle, double svgWidth, double svgHeight, double width, double height)
      : handle_(handle), svgWidth_(svgWidth), svgHeight_(svgHeight), width_(width), height_(height) {}
  ~SvgPicture() override { g_object_unref(handle_); }
  SvgPicture(const SvgPicture&) = delete;
  SvgPicture& operator=(const SvgPicture&) = delete;

  double Width() const override { return width_; }
  double Height() const override { return height_; }

  void Draw(cairo_t* cr, const render::Rect& rect) const override {
    if (rect.w <= 0 || rect.h <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.w, rect.h);
    cairo_clip(cr);
    // Scaled on each axis on its own: a stretched picture fills its field.
    cairo_translate(cr, rect.x, rect.y);
    cairo_scale(cr, rect.w / svgWidth_, rect.h / svgHeight_);
    const RsvgRectangle viewport{0, 0, svgWidth_, svgHeight_};
    rsvg_handle_render_document(handle_, cr, &viewport, nullptr);
    cairo_restore(cr);
  }

 private:
  RsvgHandle* handle_;
  double svgWidth_, svgHeight_;  // the document's own size
  double width_, height_;        // points
};

// width and height in points; 0 takes the document's own size at 96 pixels an inch.
std::shared_ptr<const render::Picture> FromSvg(const std::string& svg, double width, double height) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!handle) {
    const std::string reason = error ? error->message : "unreadable drawing";
    if (error) g_error_free(error);
    throw BadPicture("the drawing cannot be read (" + reason + ")");
  }
  double w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
    g_object_unref(handle);
    throw BadPicture("the drawing has no size");
  }
  if (width <= 0 || height <= 0) width = w * 0.75, height = h * 0.75;
  try {
    return std::make_shared<SvgPicture>(handle, w, h, width, height);
  } catch (...) {
    g_object_unref(handle);
    throw;
  }
}

// Record sizes and the end record, checked before any decoder reads the
// file: a cut-off metafile is reported, not half drawn.
void CheckWmfRecords(const std::string& b) {
  std::size_t at = 0;
  if (b.size() >= 22 && Le32(b, 0) == 0x9AC6CDD7u) at = 22;  // placeable header
  if (b.size() < at + 18 || (Le16(b, at) != 1 && Le16(b, at) != 2) || Le16(b, at + 2) != 9) {
    throw BadPicture("not a Windows metafile");
  }
  // Writers disagree on whether the stated size counts the placeable header.
  if (std::uint64_t{Le32(b, at + 6)} * 2 > b.size()) throw BadPicture("the file is truncated");
  at += 18;
  while (true) {
    if (at + 6 > b.size()) throw BadPicture("the file is truncated");
    const std::uint64_t size = std::uint64_t{Le32(b, at)} * 2;
    if (size < 6) throw BadPicture("a record of the metafile is damaged");
    if (at + size > b.size()) throw BadPicture("the file is truncated");
    if (Le16(b, at + 4) == 0) return;  // META_EOF
    at += size;
  }
}

constexpr std::uint32_t kEmrHeader = 1, kEmrEof = 14;

// libuemf checks the records it knows; the others it passes with a warning on
// standard error, so they are not handed to it (emf2svg skips them too).
bool Checkable(std::uint32_t type) {
  static constexpr std::uint32_t kUnchecked[] = {69, 96, 97, 102, 103, 105, 106, 107, 109,
                                                 110, 111, 112, 113, 117, 119, 120, 121};
  return std::find(std::begin(kUnchecked), std::end(kUnchecked), type) == std::end(kUnchecked);
}

void CheckEmfRecords(const std::string& b) {
  if (b.size() < 88 || Le32(b, 0) != kEmrHeader || Le32(b, 40) != 0x464D4520u) {
    throw BadPicture("not an enhanced metafile");
  }
  if (Le32(b, 48) > b.size()) throw BadPicture("the file is truncated");
  std::size_t at = 0;
  while (true) {
    if (at + 8 > b.size()) throw BadPicture("the file is truncated");
    const std::uint32_t type = Le32(b, at), size = Le32(b, at + 4);
    if (size < 8 || size % 4 != 0) throw BadPicture("a record of the metafile is damaged");
    if (at + size > b.size()) throw BadPicture("the file is truncated");
    if (type < U_EMR_MIN || type > U_EMR_MAX || (at == 0) != (type == kEmrHeader) ||
        (Checkable(type) && !U_emf_record_safe(b.data() + at))) {
      throw BadPicture("a record of the metafile is damaged");
    }
    if (type == kEmrEof) return;
    at += size;
  }
}

// libwmf leaves polylines without a fill, which SVG fills black.
void UnfillPolylines(std::string& svg) {
  static constexpr std::string_view kTag = "<polyline";
  for (std::size_t at = svg.find(kTag); at != std::string::npos; at = svg.find(kTag, at + kTag.size())) {
    svg.insert(at + kTag.size(), " fill=\"none\"");
  }
}

struct WmfApi {
  wmfAPI* api = nullptr;
  ~WmfApi() {
    if (api) wmf_api_destroy(api);  // frees everything the API allocated
  }
};

}  // namespace

std::shared_ptr<const render::Picture> DecodeWmf(const std::string& bytes) {
  CheckWmfRecords(bytes);
  // libwmf only reads the buffer, whatever its signature says.
  std::string copy = bytes;
  WmfApi w;
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&w.api, flags, &options) != wmf_E_None) throw BadPicture("the metafile reader cannot start");
  if (wmf_mem_open(w.api, reinterpret_cast<unsigned char*>(copy.data()), static_cast<long>(copy.size())) !=
      wmf_E_None) {
    throw BadPicture("not a Windows metafile");
  }
  wmfD_Rect bbox{};
  if (wmf_scan(w.api, 0, &bbox) != wmf_E_None) throw BadPicture("the metafile is damaged");
  // Sizes at 7200 dpi keep a hundredth of a point.
  unsigned int fineW = 0, fineH = 0;
  if (wmf_display_size(w.api, &fineW, &fineH, 7200, 7200) != wmf_E_None || fineW == 0 || fineH == 0) {
    throw BadPicture("the metafile has no size");
  }
  wmf_svg_t* svgDevice = WMF_SVG_GetData(w.api);
  svgDevice->out = wmf_stream_create(w.api, nullptr);
  svgDevice->bbox = bbox;
  svgDevice->width = std::max(1u, fineW / 75);  // 96 dpi
  svgDevice->height = std::max(1u, fineH / 75);
  svgDevice->flags |= WMF_SVG_INLINE_IMAGES;  // never image files beside the document
  const wmf_error_t played = wmf_play(w.api, 0, &bbox);
  char* buffer = nullptr;
  unsigned long length = 0;
  wmf_stream_destroy(w.api, svgDevice->out, &buffer, &length);
  if (played != wmf_E_None || !buffer) throw BadPicture("the metafile is damaged");
  std::string svg(buffer, length);
  wmf_free(w.api, buffer);
  UnfillPolylines(svg);
  return FromSvg(svg, fineW / 100.0, fineH / 100.0);
}

std::shared_ptr<const render::Picture> DecodeEmf(const std::string& bytes) {
  CheckEmfRecords(bytes);
  // The frame, in hundredths of a millimetre, is the size the picture was drawn for.
  const double frameW = static_cast<double>(LeI32(bytes, 32)) - LeI32(bytes, 24);
  const double frameH = static_cast<double>(LeI32(bytes, 36)) - LeI32(bytes, 28);
  constexpr double kPointsPerFrameUnit = 72.0 / 2540.0;

  generatorOptions options{};
  char noPrefix[] = "";  // a prefix leaves closing tags that librsvg refuses
  options.nameSpace = noPrefix;
  options.svgDelimiter = true;
  char* out = nullptr;
  std::size_t length = 0;
  std::string copy = bytes;  // emf2svg reads only, but takes a mutable buffer
  const int ok = emf2svg(copy.data(), copy.size(), &out, &length, &options);
  std::unique_ptr<char, decltype(&std::free)> owned(out, std::free);
  if (ok != 1 || !out) throw BadPicture("the metafile is damaged");
  const std::string svg(out, length);
  if (frameW > 0 && frameH > 0) return FromSvg(svg, frameW * kPointsPerFrameUnit, frameH * kPointsPerFrameUnit);
  return FromSvg(svg, 0, 0);
}

}  // namespace virelo::platform::pictures
