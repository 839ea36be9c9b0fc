#include <dlfcn.h>

#include <mutex>
#include <string>

#include "pictures/picture_formats.h"
#include "pictures/pixbuf_loader.h"

namespace virelo::pictures {
namespace {

constexpr const char* kLibrary = "libgdk_pixbuf-2.0.so.0";

struct Loaded {
  PixbufApi api{};
  std::string error;  // empty once every function is found
};

template <class F>
void Resolve(void* library, const char* name, F& slot, std::string& error) {
  slot = reinterpret_cast<F>(dlsym(library, name));
  if (!slot && error.empty()) error = texts::DecoderLacks(name);
}

Loaded Load() {
  Loaded l;
  // Never closed: the decoded pictures outlive any one call.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    l.error = why ? why : texts::kDecoderNotFound;
    return l;
  }
  PixbufApi& a = l.api;
  Resolve(library, "gdk_pixbuf_loader_new_with_type", a.loader_new_with_type, l.error);
  Resolve(library, "gdk_pixbuf_loader_write", a.loader_write, l.error);
  Resolve(library, "gdk_pixbuf_loader_close", a.loader_close, l.error);
  Resolve(library, "gdk_pixbuf_loader_get_pixbuf", a.loader_get_pixbuf, l.error);
  Resolve(library, "gdk_pixbuf_get_width", a.get_width, l.error);
  Resolve(library, "gdk_pixbuf_get_height", a.get_height, l.error);
  Resolve(library, "gdk_pixbuf_get_n_channels", a.get_n_channels, l.error);
  Resolve(library, "gdk_pixbuf_get_has_alpha", a.get_has_alpha, l.error);
  Resolve(library, "gdk_pixbuf_get_colorspace", a.get_colorspace, l.error);
  Resolve(library, "gdk_pixbuf_get_bits_per_sample", a.get_bits_per_sample, l.error);
  Resolve(library, "gdk_pixbuf_get_rowstride", a.get_rowstride, l.error);
  Resolve(library, "gdk_pixbuf_read_pixels", a.read_pixels, l.error);
  // GObject and GLib come with it.
  Resolve(library, "g_object_unref", a.object_unref, l.error);
  Resolve(library, "g_error_free", a.error_free, l.error);
  return l;
}

}  // namespace

const PixbufApi& Pixbuf() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = Load(); });
  if (!loaded.error.empty()) {
    throw BadPicture(texts::BitmapDecoderMissing(kLibrary, loaded.error));
  }
  return loaded.api;
}

}  // namespace virelo::pictures
