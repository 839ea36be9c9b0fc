// gdk-pixbuf, loaded when the first bitmap is decoded, so hosts that never
// show one do not pay for mapping it (and what it pulls in) at start-up.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace virelo::pictures {

// The functions the bitmap decoder uses, resolved from the library.
struct PixbufApi {
  GdkPixbufLoader* (*loader_new_with_type)(const char*, GError**);
  gboolean (*loader_write)(GdkPixbufLoader*, const guchar*, gsize, GError**);
  gboolean (*loader_close)(GdkPixbufLoader*, GError**);
  GdkPixbuf* (*loader_get_pixbuf)(GdkPixbufLoader*);
  int (*get_width)(const GdkPixbuf*);
  int (*get_height)(const GdkPixbuf*);
  int (*get_n_channels)(const GdkPixbuf*);
  gboolean (*get_has_alpha)(const GdkPixbuf*);
  GdkColorspace (*get_colorspace)(const GdkPixbuf*);
  int (*get_bits_per_sample)(const GdkPixbuf*);
  int (*get_rowstride)(const GdkPixbuf*);
  const guint8* (*read_pixels)(const GdkPixbuf*);
  void (*object_unref)(gpointer);
  void (*error_free)(GError*);
};

// Loads the library once; throws BadPicture saying why when it cannot.
const PixbufApi& Pixbuf();

}  // namespace virelo::pictures
