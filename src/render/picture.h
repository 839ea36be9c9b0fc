// A decoded picture, drawable at any size; bitmaps and vector pictures alike.
#pragma once

typedef struct _cairo cairo_t;

namespace virelo::render {

struct Rect;

class Picture {
 public:
  virtual ~Picture() = default;
  // Natural size in points.
  virtual double Width() const = 0;
  virtual double Height() const = 0;
  // Draws the whole picture scaled into the rectangle.
  virtual void Draw(cairo_t* cr, const Rect& rect) const = 0;
};

}  // namespace virelo::render
