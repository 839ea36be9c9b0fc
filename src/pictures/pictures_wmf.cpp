// Windows metafiles: the records are checked, then read with libUEMF's
// record accessors and played through the device context.
#include <uwmf.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/encoding.h"
#include "pictures/metafile_player.h"
#include "pictures/picture_formats.h"

namespace virelo::pictures {
namespace {

// Begins a file that has the optional placeable header in front of the standard one.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
// All in bytes, while the file states record sizes in 16-bit words. A record head is a 4-byte size
// and a 2-byte type.
constexpr std::size_t kPlaceableSize = 22, kHeaderSize = 18, kRecordHead = 6;

std::int16_t S16(const char* p) {
  std::int16_t v;
  // Copied because the fields may lie at any address. The caller must know that two bytes are
  // there.
  std::memcpy(&v, p, 2);
  return v;
}

// b holds at least the headers' bytes of a file of fileSize bytes; gives
// where the records start.
std::size_t CheckWmfHeader(const std::string& b, std::uint64_t fileSize) {
  std::size_t at = 0;
  // The length is tested before the key is read, so a very short file falls through to the error
  // below.
  if (b.size() >= kPlaceableSize && Le32(b, 0) == kPlaceableKey) at = kPlaceableSize;
  // The 9 is the standard header's own length in 16-bit words, the 18 bytes of kHeaderSize.
  if (b.size() < at + kHeaderSize || (Le16(b, at) != 1 && Le16(b, at) != 2) || Le16(b, at + 2) != 9) {
    throw BadPicture(texts::kNotAWmf);
  }
  // Writers disagree on whether the stated size counts the placeable header.
  if (std::uint64_t{Le32(b, at + 6)} * 2 > fileSize) throw BadPicture(texts::kPictureTruncated);
  if (fileSize > kMaxMetafileBytes) throw BadPicture(TooLargeMetafile(fileSize));
  // The records start at 18, or at 40 behind a placeable header.
  return at + kHeaderSize;
}

// Record sizes and the end record, checked before any record is read: a
// cut-off metafile is reported, not half drawn.
void CheckWmfRecords(const std::string& b) {
  std::size_t at = CheckWmfHeader(b, b.size());
  while (true) {
    if (at + kRecordHead > b.size()) throw BadPicture(texts::kPictureTruncated);
    // Widened before doubling, as a size of 0x80000000 words would wrap to 0 bytes in 32 bits.
    const std::uint64_t size = std::uint64_t{Le32(b, at)} * 2;
    // Anything under three words cannot hold the head, and a size of 0 would keep the loop in
    // place for ever.
    if (size < kRecordHead) throw BadPicture(texts::kMetafileRecordDamaged);
    if (at + size > b.size()) throw BadPicture(texts::kPictureTruncated);
    // What follows the end record is not looked at. FrameOf and Play walk the records without
    // bounds checks and rely on reaching this same one.
    if (Le16(b, at + 4) == 0) return;  // META_EOF
    at += size;
  }
}

// Where the metafile's units land: the placeable header's box, else the
// window the records set, else what the records cover; at the usual 1440
// units an inch unless the placeable header says otherwise.
struct Frame {
  // Width and height may be negative, which means that the axis runs the other way; Play flips it.
  // Zero means no usable size.
  double left = 0, top = 0, width = 0, height = 0, unitsPerInch = 1440;
};

std::optional<Frame> FrameOf(const std::string& b, std::size_t first) {
  Frame f;
  // The offset of the first record shows whether there is a placeable header, since only then does
  // it equal 40.
  if (first == kPlaceableSize + kHeaderSize) {
    // The box is stored as left, top, right and bottom from offset 6, followed by the units per
    // inch at 14.
    f.left = S16(b.data() + 6), f.top = S16(b.data() + 8);
    f.width = S16(b.data() + 10) - f.left, f.height = S16(b.data() + 12) - f.top;
    // A zero is ignored and 1440 kept, because this number is divided by later.
    if (Le16(b, 14) != 0) f.unitsPerInch = Le16(b, 14);
  } else {
    for (std::size_t at = first; Le16(b, at + 4) != 0; at += std::size_t{Le32(b, at)} * 2) {
      const int type = Le16(b, at + 4) & U_WMR_MASK;
      // Five words are the head and two values, so the reads at offsets 6 and 8 stay inside the
      // record.
      if (Le32(b, at) < 5) continue;
      // These records store y before x. An origin counts only if it comes before the first window
      // extent, where the search ends; otherwise it stays at 0.
      if (type == U_WMR_SETWINDOWORG) f.top = S16(b.data() + at + 6), f.left = S16(b.data() + at + 8);
      if (type == U_WMR_SETWINDOWEXT) {
        f.height = S16(b.data() + at + 6), f.width = S16(b.data() + at + 8);
        break;
      }
    }
  }
  // Only zero is refused. DecodeWmf then measures the drawing instead.
  if (f.width == 0 || f.height == 0) return std::nullopt;
  return f;
}

std::vector<PicturePoint> Points(const char* data, std::size_t count) {
  std::vector<PicturePoint> points(count);
  // Four bytes a point, x before y, the reverse of the order in the window records.
  for (std::size_t i = 0; i < count; ++i) points[i] = {double(S16(data + 4 * i)), double(S16(data + 4 * i + 2))};
  return points;
}

// Reads one record and is made anew for each by the free function Play; the state that lasts
// between records is in the player. It owns neither the bytes nor the player.
class WmfReader {
 public:
  WmfReader(const char* record, std::size_t size, MetafilePlayer& player)
      : r_(record), size_(size), player_(player) {}
  void Play(int type);

 private:
  // The record holds n bytes from p.
  bool Holds(const char* p, std::size_t n) const { return p >= r_ && p <= r_ + size_ && n <= size_ - (p - r_); }
  void Blit(double x, double y, double w, double h, std::uint32_t rop, const char* dib, std::uint16_t usage);

  // The start of the whole record, so its parameters begin at offset 6, after the size and the
  // type.
  const char* r_;
  std::size_t size_;
  MetafilePlayer& player_;
};

void WmfReader::Blit(double x, double y, double w, double h, std::uint32_t rop, const char* dib,
                     std::uint16_t usage) {
  // A null pointer stands for a record without a bitmap, as PATBLT passes on purpose.
  if (!dib) {
    // Without a bitmap a blit fills with the brush or paints black or white.
    if (rop == U_PATCOPY) player_.FillRect(x, y, x + w, y + h, std::nullopt);
    if (rop == U_BLACKNESS) player_.FillRect(x, y, x + w, y + h, PictureColor{0, 0, 0});
    if (rop == U_WHITENESS) player_.FillRect(x, y, x + w, y + h, PictureColor{255, 255, 255});
    return;
  }
  // Holds with 0 bytes proves only that the pointer lies in the record. That is enough to keep the
  // subtraction below from wrapping.
  if (rop != U_SRCCOPY || usage != U_DIB_RGB_COLORS || !Holds(dib, 0)) return;
  PictureBitmap bitmap;
  // The pixels have no separate place in the record, so DecodeDib gets none and is given
  // everything up to the record's end as one block.
  if (DecodeDib(dib, size_ - (dib - r_), nullptr, 0, bitmap)) player_.Bitmap(x, y, w, h, std::move(bitmap));
}

void WmfReader::Play(int type) {
  // Shared by the cases below and filled by the accessors. An accessor that returns zero has
  // refused the record, and the case then draws nothing.
  U_POINT16 a{}, b{}, c{}, d{};
  U_RECT16 rect{};
  U_COLORREF color{};
  std::uint16_t mode = 0;
  switch (type) {
    case U_WMR_SETMAPMODE:
      if (U_WMRSETMAPMODE_get(r_, &mode)) player_.SetMapMode(mode);
      break;
    case U_WMR_SETBKMODE:
      if (U_WMRSETBKMODE_get(r_, &mode)) player_.SetBkMode(mode);
      break;
    case U_WMR_SETPOLYFILLMODE:
      if (U_WMRSETPOLYFILLMODE_get(r_, &mode)) player_.SetPolyFillMode(mode);
      break;
    case U_WMR_SETTEXTALIGN:
      if (U_WMRSETTEXTALIGN_get(r_, &mode)) player_.SetTextAlign(mode);
      break;
    case U_WMR_SETTEXTCOLOR:
      if (U_WMRSETTEXTCOLOR_get(r_, &color)) player_.SetTextColor(ColorOf(color));
      break;
    case U_WMR_SETBKCOLOR:
      if (U_WMRSETBKCOLOR_get(r_, &color)) player_.SetBkColor(ColorOf(color));
      break;
    case U_WMR_SETWINDOWORG:
      if (U_WMRSETWINDOWORG_get(r_, &a)) player_.SetWindowOrg(a.x, a.y);
      break;
    case U_WMR_SETWINDOWEXT:
      if (U_WMRSETWINDOWEXT_get(r_, &a)) player_.SetWindowExt(a.x, a.y);
      break;
    case U_WMR_SETVIEWPORTORG:
      if (U_WMRSETVIEWPORTORG_get(r_, &a)) player_.SetViewportOrg(a.x, a.y);
      break;
    case U_WMR_SETVIEWPORTEXT:
      if (U_WMRSETVIEWPORTEXT_get(r_, &a)) player_.SetViewportExt(a.x, a.y);
      break;
    case U_WMR_OFFSETWINDOWORG:
      if (U_WMROFFSETWINDOWORG_get(r_, &a)) player_.OffsetWindowOrg(a.x, a.y);
      break;
    case U_WMR_OFFSETVIEWPORTORG:
      if (U_WMROFFSETVIEWPORTORG_get(r_, &a)) player_.OffsetViewportOrg(a.x, a.y);
      break;
    // Stored as y denominator, y numerator, x denominator, x numerator.
    case U_WMR_SCALEWINDOWEXT:
      // Fourteen bytes are the head and four words. Reading them from the back gives x numerator,
      // x denominator, y numerator, y denominator, the order the player takes.
      if (size_ >= 14) player_.ScaleWindowExt(S16(r_ + 12), S16(r_ + 10), S16(r_ + 8), S16(r_ + 6));
      break;
    case U_WMR_SCALEVIEWPORTEXT:
      if (size_ >= 14) player_.ScaleViewportExt(S16(r_ + 12), S16(r_ + 10), S16(r_ + 8), S16(r_ + 6));
      break;
    case U_WMR_SAVEDC: player_.SaveDC(); break;
    case U_WMR_RESTOREDC: {
      // Signed, because Windows takes a negative number as counting back from the latest save.
      std::int16_t which = 0;
      if (U_WMRRESTOREDC_get(r_, &which)) player_.RestoreDC(which);
      break;
    }
    case U_WMR_INTERSECTCLIPRECT:
      if (U_WMRINTERSECTCLIPRECT_get(r_, &rect)) player_.IntersectClip(rect.left, rect.top, rect.right, rect.bottom);
      break;

    case U_WMR_CREATEPENINDIRECT: {
      U_PEN pen{};
      if (!U_WMRCREATEPENINDIRECT_get(r_, &pen)) break;
      // The width is the first of its two words.
      const double width = static_cast<std::int16_t>(pen.Widthw[0]);
      // The record names no slot. Handles in a WMF follow from the order of creation, so the
      // player has to choose the slot itself.
      player_.AddObject(LogPen{PenStyleOf(pen.Style), width, ColorOf(pen.Color)});
      break;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
      const char* brush = nullptr;
      // Eight bytes are the style, the colour and the hatch, of which the first two are read.
      if (!U_WMRCREATEBRUSHINDIRECT_get(r_, &brush) || !Holds(brush, 8)) break;
      std::uint16_t style;
      U_COLORREF bc;
      std::memcpy(&style, brush, 2);
      // The colour starts two bytes in and may not be aligned for a 32-bit read, so it is copied.
      std::memcpy(&bc, brush + 2, 4);
      // Hatches and patterns are drawn as no fill rather than as a wrong solid one.
      player_.AddObject(LogBrush{style != U_BS_SOLID, ColorOf(bc)});
      break;
    }
    case U_WMR_CREATEFONTINDIRECT: {
      const char* font = nullptr;
      // The 18 bytes are the fixed part of the font, with the name right behind it.
      if (!U_WMRCREATEFONTINDIRECT_get(r_, &font) || !Holds(font, 18)) break;
      LogFont f;
      f.height = S16(font);
      f.bold = S16(font + 8) >= 600;
      f.italic = font[10] != 0, f.underline = font[11] != 0, f.strikeOut = font[12] != 0;
      const char* name = font + 18;
      const std::size_t room = size_ - (name - r_);
      // The name may be cut off by the record's end without a terminator, so the search stops at
      // the end or after 32 bytes, whichever comes first.
      f.family = platform::ToUtf8(std::string_view(name, strnlen(name, std::min<std::size_t>(room, 32))));
      player_.AddObject(std::move(f));
      break;
    }
    // Patterns take a brush's slot and fill nothing; the rest take a slot only.
    case U_WMR_CREATEPATTERNBRUSH:
    case U_WMR_DIBCREATEPATTERNBRUSH: player_.AddObject(LogBrush{true, {}}); break;
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEREGION:
    case U_WMR_CREATEBITMAP:
    // Nothing is drawn with these, but leaving them out would shift the handles: if a palette
    // takes slot 0 and a pen slot 1, the file selects the pen as 1.
    case U_WMR_CREATEBITMAPINDIRECT: player_.AddObject(std::monostate{}); break;
    case U_WMR_SELECTOBJECT:
      if (U_WMRSELECTOBJECT_get(r_, &mode)) player_.SelectObject(mode);
      break;
    case U_WMR_DELETEOBJECT:
      if (U_WMRDELETEOBJECT_get(r_, &mode)) player_.DeleteObject(mode);
      break;

    case U_WMR_MOVETO:
      if (U_WMRMOVETO_get(r_, &a)) player_.MoveTo({double(a.x), double(a.y)});
      break;
    case U_WMR_LINETO:
      if (U_WMRLINETO_get(r_, &a)) player_.LineTo({double(a.x), double(a.y)});
      break;
    case U_WMR_POLYLINE:
    case U_WMR_POLYGON: {
      std::uint16_t count = 0;
      const char* data = nullptr;
      const int got = type == U_WMR_POLYGON ? U_WMRPOLYGON_get(r_, &count, &data) : U_WMRPOLYLINE_get(r_, &count, &data);
      // The count comes from the file, so the points, at four bytes each, are checked against the
      // record before they are read.
      if (!got || !Holds(data, std::size_t{count} * 4)) break;
      if (type == U_WMR_POLYGON) {
        player_.PolyPolygon({Points(data, count)});
      } else {
        player_.Polyline(Points(data, count), false);
      }
      break;
    }
    case U_WMR_POLYPOLYGON: {
      std::uint16_t polys = 0;
      const std::uint16_t* counts = nullptr;
      const char* data = nullptr;
      // The first 8 bytes hold the head and the number of polygons, which the accessor needs.
      if (size_ < 8 || !U_WMRPOLYPOLYGON_get(r_, &polys, &counts, &data)) break;
      const char* countBytes = reinterpret_cast<const char*>(counts);
      if (!Holds(countBytes, std::size_t{polys} * 2)) break;
      std::vector<std::vector<PicturePoint>> polygons;
      for (std::uint16_t i = 0; i < polys; ++i) {
        // Read by copying, as the counts may be unaligned, then turned back to unsigned: 40000
        // passes through S16 as -25536 and comes out as 40000 again.
        const std::uint16_t n = static_cast<std::uint16_t>(S16(countBytes + 2 * i));
        // Has to be a return: a break would leave only the loop and draw the polygons gathered so
        // far.
        if (!Holds(data, std::size_t{n} * 4)) return;
        polygons.push_back(Points(data, n));
        // The points of all polygons lie one after another, so the next polygon starts where this
        // one ends.
        data += std::size_t{n} * 4;
      }
      player_.PolyPolygon(polygons);
      break;
    }
    case U_WMR_RECTANGLE:
      if (U_WMRRECTANGLE_get(r_, &rect)) player_.Rectangle(rect.left, rect.top, rect.right, rect.bottom);
      break;
    case U_WMR_ROUNDRECT: {
      std::int16_t w = 0, h = 0;
      if (U_WMRROUNDRECT_get(r_, &w, &h, &rect)) player_.RoundRect(rect.left, rect.top, rect.right, rect.bottom, w, h);
      break;
    }
    case U_WMR_ELLIPSE:
      if (U_WMRELLIPSE_get(r_, &rect)) player_.Ellipse(rect.left, rect.top, rect.right, rect.bottom);
      break;
    case U_WMR_ARC:
    case U_WMR_PIE:
    case U_WMR_CHORD: {
      const int got = type == U_WMR_ARC   ? U_WMRARC_get(r_, &a, &b, &rect)
                      : type == U_WMR_PIE ? U_WMRPIE_get(r_, &a, &b, &rect)
                                          : U_WMRCHORD_get(r_, &a, &b, &rect);
      const ArcKind kind = type == U_WMR_ARC ? ArcKind::Arc : type == U_WMR_PIE ? ArcKind::Pie : ArcKind::Chord;
      if (got) {
        player_.Arc(kind, rect.left, rect.top, rect.right, rect.bottom, {double(a.x), double(a.y)},
                    {double(b.x), double(b.y)});
      }
      break;
    }
    case U_WMR_PATBLT: {
      std::uint32_t rop = 0;
      // Here and in the bitmap records below, a is the destination corner and b its size.
      if (U_WMRPATBLT_get(r_, &a, &b, &rop)) Blit(a.x, a.y, b.x, b.y, rop, nullptr, 0);
      break;
    }

    case U_WMR_TEXTOUT: {
      if (size_ < 8) break;
      const std::size_t length = static_cast<std::uint16_t>(S16(r_ + 6));
      // The string is padded to a whole word: 5 characters take 6 bytes, and the position 4 more.
      // This has to be known before the accessor looks for the position behind the string.
      if (!Holds(r_ + 8, (length + 1) / 2 * 2 + 4)) break;  // the string, then y and x
      std::int16_t n = 0;
      const char* text = nullptr;
      if (U_WMRTEXTOUT_get(r_, &a, &n, &text)) player_.Text({double(a.x), double(a.y)}, platform::ToUtf8({text, length}), nullptr);
      break;
    }
    case U_WMR_EXTTEXTOUT: {
      if (size_ < U_SIZE_WMREXTTEXTOUT) break;
      const std::uint16_t options = static_cast<std::uint16_t>(S16(r_ + 12));
      const bool hasRect = options & (U_ETO_OPAQUE | U_ETO_CLIPPED);
      // The rectangle is in the record only when one of these options is set. Its four 16-bit
      // values need 8 more bytes, checked before the accessor reads them.
      if (hasRect && size_ < U_SIZE_WMREXTTEXTOUT + 8) break;
      std::int16_t n = 0;
      std::uint16_t opts = 0;
      const char* text = nullptr;
      const std::int16_t* dx = nullptr;
      if (!U_WMREXTTEXTOUT_get(r_, &a, &n, &opts, &text, &dx, &rect)) break;
      // The accessor gives a signed count, so lengths above 32767 would be negative without the
      // cast.
      const std::size_t length = static_cast<std::uint16_t>(n);
      if (!Holds(text, length)) break;
      const double box[] = {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
      // An opaque option implies that the rectangle was present and checked above, so box holds
      // the record's own values.
      player_.Text({double(a.x), double(a.y)}, platform::ToUtf8({text, length}), (options & U_ETO_OPAQUE) ? box : nullptr);
      break;
    }

    case U_WMR_SETDIBTODEV: {
      std::uint16_t usage = 0, scans = 0, start = 0;
      const char* dib = nullptr;
      if (U_WMRSETDIBTODEV_get(r_, &a, &b, &c, &usage, &scans, &start, &dib)) {
        // The record carries no raster operation, so a plain copy is supplied.
        Blit(a.x, a.y, b.x, b.y, U_SRCCOPY, dib, usage);
      }
      break;
    }
    case U_WMR_STRETCHDIB: {
      std::uint16_t usage = 0;
      std::uint32_t rop = 0;
      const char* dib = nullptr;
      if (U_WMRSTRETCHDIB_get(r_, &a, &b, &c, &d, &usage, &rop, &dib)) Blit(a.x, a.y, b.x, b.y, rop, dib, usage);
      break;
    }
    case U_WMR_DIBSTRETCHBLT: {
      std::uint32_t rop = 0;
      const char* dib = nullptr;
      // This record does not state how its colours are given, so RGB is supplied, the only usage
      // that Blit accepts.
      if (U_WMRDIBSTRETCHBLT_get(r_, &a, &b, &c, &d, &rop, &dib)) Blit(a.x, a.y, b.x, b.y, rop, dib, U_DIB_RGB_COLORS);
      break;
    }
    case U_WMR_DIBBITBLT: {
      std::uint32_t rop = 0;
      const char* dib = nullptr;
      // If the accessor leaves dib null, Blit fills the area instead, as for PATBLT.
      if (U_WMRDIBBITBLT_get(r_, &a, &b, &c, &rop, &dib)) Blit(a.x, a.y, b.x, b.y, rop, dib, U_DIB_RGB_COLORS);
      break;
    }
    default: break;  // records that do not draw, or that we do not draw
  }
}

// Device units are the frame's; the picture is the frame at its size.
std::vector<PictureRecord> Play(const std::string& bytes, std::size_t first, const Frame& f) {
  // Points per unit: 0.05 at 1440 units an inch.
  const double k = 72.0 / f.unitsPerInch;
  // A negative extent flips its axis. With top 2000, height -2000 and 1440 units an inch, y = 2000
  // lands at -100 + 100 = 0 and y = 0 at 100, so the picture lies upright from the origin.
  const double kx = f.width < 0 ? -k : k, ky = f.height < 0 ? -k : k;
  MetafilePlayer player(f.unitsPerInch / 25.4, f.unitsPerInch / 25.4, Affine{kx, 0, 0, ky, -f.left * kx, -f.top * ky});
  // As a placeable metafile is played: its window is mapped onto the frame.
  player.SetMapMode(U_MM_ANISOTROPIC);
  // Window and viewport start out equal, so one unit is one device unit. A record that later sets
  // a window twice as wide is drawn at half the width, as the viewport stays on the frame. The
  // mapping mode has to be set first, since Windows ignores extents in its fixed modes.
  player.SetWindowOrg(f.left, f.top);
  player.SetWindowExt(f.width, f.height);
  player.SetViewportOrg(f.left, f.top);
  player.SetViewportExt(f.width, f.height);
  // Safe to walk without an end test only after CheckWmfRecords, which has found the end record
  // and ruled out sizes that do not advance.
  for (std::size_t at = first; Le16(bytes, at + 4) != 0; at += std::size_t{Le32(bytes, at)} * 2) {
    WmfReader(bytes.data() + at, std::size_t{Le32(bytes, at)} * 2, player).Play(Le16(bytes, at + 4) & U_WMR_MASK);
  }
  return player.Finish();
}

// What the records cover, for a metafile that states no size: its frame
// (the drawing was played one point a unit).
std::optional<Frame> Covered(const std::vector<PictureRecord>& records) {
  // Starts inside out, so the first point sets all four edges; with no points at all, r stays
  // below l and there is no frame.
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  const auto add = [&](double x, double y) { l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y); };
  for (const PictureRecord& record : records) {
    if (const auto* path = std::get_if<PicturePath>(&record.shape)) {
      for (const PicturePoint& p : path->points) add(p.x, p.y);
    } else if (const auto* text = std::get_if<PictureText>(&record.shape)) {
      // Only the position of a text counts, not the room it takes, so a drawing that is a single
      // text has no extent.
      add(text->at.x, text->at.y);
    } else if (const auto* image = std::get_if<PictureImage>(&record.shape)) {
      add(image->rect.x, image->rect.y);
      add(image->rect.x + image->rect.w, image->rect.y + image->rect.h);
    }
  }
  // A drawing without any width or height, such as one vertical line, gives no frame, and
  // DecodeWmf then reports that it has no size.
  if (r <= l || b <= t) return std::nullopt;
  // The units per inch stay at 1440, as the edges are in the file's own units: a width of 2880
  // becomes 144 points.
  return Frame{l, t, r - l, b - t};
}

}  // namespace

std::uint64_t WmfExtent(const FileHead& head, std::uint64_t fileSize) {
  // Asks for enough bytes for both headers. A file without the placeable one needs only 18 of them
  // to pass.
  CheckWmfHeader(head(kPlaceableSize + kHeaderSize), fileSize);
  return fileSize;
}

Picture DecodeWmf(const std::string& bytes) {
  CheckWmfRecords(bytes);
  // Repeats the test in CheckWmfHeader, whose result CheckWmfRecords does not hand on; the two
  // must stay the same.
  const std::size_t header = bytes.size() >= kPlaceableSize && Le32(bytes, 0) == kPlaceableKey ? kPlaceableSize : 0;
  const std::size_t first = header + kHeaderSize;
  std::optional<Frame> frame = FrameOf(bytes, first);
  // A trial run at 72 units an inch from the origin makes one unit one point, so the records that
  // come back are measured directly in the file's units.
  if (!frame) frame = Covered(Play(bytes, first, Frame{0, 0, 1, 1, 72}));
  if (!frame) throw BadPicture(texts::kMetafileNoSize);
  const double k = 72.0 / frame->unitsPerInch;
  // The size is positive even when the extents are not. The records are played again from the
  // start with a new player, so nothing carries over from the trial run.
  return {std::abs(frame->width) * k, std::abs(frame->height) * k, Play(bytes, first, *frame)};
}

}  // namespace virelo::pictures
