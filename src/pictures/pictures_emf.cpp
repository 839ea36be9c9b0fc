// Enhanced metafiles: the records are checked, then read through libUEMF's
// record structures and played through the device context.
#include <uemf.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/encoding.h"
#include "pictures/metafile_player.h"
#include "pictures/picture_formats.h"

namespace virelo::pictures {
namespace {

constexpr std::uint32_t kSignature = 0x464D4520u;  // " EMF"
// Set in a handle that names a stock object instead of a slot the file filled; Play tests the bit
// to pick SelectStock or SelectObject, and Stock strips it.
constexpr std::uint32_t kStock = 0x80000000u;
constexpr std::size_t kHeaderSize = 88;  // the header record up to its description

// libuemf checks the records it knows; the others it passes with a warning on
// standard error, so they are not handed to it (none of them is drawn).
bool Checkable(std::uint32_t type) {
  // A type listed here still has its size and range checked by CheckEmfRecords, but its fields are
  // not, so a case added for it in Play would have to do all its own bounds checks.
  static constexpr std::uint32_t kUnchecked[] = {69, 96, 97, 102, 103, 105, 106, 107, 109,
                                                 110, 111, 112, 113, 117, 119, 120, 121};
  return std::find(std::begin(kUnchecked), std::end(kUnchecked), type) == std::end(kUnchecked);
}

// b holds at least the header record's fixed part of a file of fileSize bytes.
void CheckEmfHeader(const std::string& b, std::uint64_t fileSize) {
  // The length test has to stay first: it is what lets the two Le32 calls read offsets 0 and 40.
  if (b.size() < kHeaderSize || Le32(b, 0) != U_EMR_HEADER || Le32(b, 40) != kSignature) {
    throw BadPicture(texts::kNotAnEmf);
  }
  // The header record and the whole metafile, as the header states them.
  if (Le32(b, 4) < kHeaderSize) throw BadPicture(texts::kMetafileHeaderDamaged);
  // Compared with fileSize and not b.size(), because EmfExtent passes only the head of the file.
  // Stated sizes smaller than the file pass, so bytes after the metafile are tolerated.
  if (Le32(b, 4) > fileSize || Le32(b, 48) > fileSize) throw BadPicture(texts::kPictureTruncated);
  if (fileSize > kMaxMetafileBytes) throw BadPicture(TooLargeMetafile(fileSize));
}

// Record sizes, counts and offsets, checked before any record is read: a
// cut-off or damaged metafile is reported, not half drawn.
void CheckEmfRecords(const std::string& b) {
  CheckEmfHeader(b, b.size());
  std::size_t at = 0;
  while (true) {
    // Eight bytes are the type and size words that start a record. A file that runs out without an
    // end record fails here.
    if (at + 8 > b.size()) throw BadPicture(texts::kPictureTruncated);
    const std::uint32_t type = Le32(b, at), size = Le32(b, at + 4);
    // A size of 0 would keep the loop on the same record for ever, and a size that is no multiple
    // of 4 would shift the records after it off their 4-byte steps.
    if (size < 8 || size % 4 != 0) throw BadPicture(texts::kMetafileRecordDamaged);
    // Must come before U_emf_record_safe, which is given only the record's start and so relies on
    // the stated size lying inside b.
    if (at + size > b.size()) throw BadPicture(texts::kPictureTruncated);
    // The comparison of the two conditions fails both ways: a first record that is not the header,
    // and a header anywhere later.
    if (type < U_EMR_MIN || type > U_EMR_MAX || (at == 0) != (type == U_EMR_HEADER) ||
        (Checkable(type) && !U_emf_record_safe(b.data() + at))) {
      throw BadPicture(texts::kMetafileRecordDamaged);
    }
    // Bytes after the end record are not looked at. DecodeEmf stops at the same record, so it
    // walks nothing that was not checked here.
    if (type == U_EMR_EOF) return;
    at += size;
  }
}

StockObject Stock(std::uint32_t index) {
  // With the flag masked off the rest is the index: 0x80000005 becomes 5, the null brush.
  switch (index & ~kStock) {
    case 0: return StockObject::WhiteBrush;
    case 1: return StockObject::LtGrayBrush;
    case 2: return StockObject::GrayBrush;
    case 3: return StockObject::DkGrayBrush;
    case 4: return StockObject::BlackBrush;
    case 5: return StockObject::NullBrush;
    case 6: return StockObject::WhitePen;
    case 7: return StockObject::BlackPen;
    case 8: return StockObject::NullPen;
    // The stock fonts are not told apart. The gaps at 9 and 15, and whatever lies above 17, end up
    // as Other.
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: return StockObject::Font;
  }
  return StockObject::Other;
}

// UTF-16LE, as the wide records and face names hold it.
std::string FromUtf16(const char* p, std::size_t units) {
  // Reads 2 * units bytes from p without a bounds check, so the caller must have proved that they
  // are there.
  std::string out;
  for (std::size_t i = 0; i < units; ++i) {
    // Put together from single bytes, so p needs no alignment. The casts to unsigned char stop
    // sign extension, which would turn the byte 0xE9 into 0xFFFFFFE9.
    std::uint32_t c = static_cast<unsigned char>(p[2 * i]) | static_cast<unsigned char>(p[2 * i + 1]) << 8;
    // A high surrogate in the last place has no partner to read; it skips this block and is
    // replaced below.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const std::uint32_t low = static_cast<unsigned char>(p[2 * i + 2]) | static_cast<unsigned char>(p[2 * i + 3]) << 8;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i belongs to
      // the if, so the second unit is consumed only when it really completes a pair.
      if (low >= 0xDC00 && low < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), ++i;
    }
    // A surrogate still left here is unpaired and would make invalid UTF-8, so it becomes the
    // replacement character. The unit after it is decoded on its own in the next pass.
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Shifts bind tighter than |, so U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
      out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // U+1F600 comes out as F0 9F 98 80.
      out += static_cast<char>(0xF0 | c >> 18), out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Serves both the 32-bit and the 16-bit point structures. It trusts count, so the callers check
// with Holds first that the record really has that many points.
template <class Point>
std::vector<PicturePoint> Points(const Point* p, std::size_t count) {
  std::vector<PicturePoint> points(count);
  for (std::size_t i = 0; i < count; ++i) points[i] = {double(p[i].x), double(p[i].y)};
  return points;
}

// Reads a single record. DecodeEmf makes a new reader for each one, and whatever must last from
// record to record, such as selected objects or the current position, is kept in the player. The
// reader owns nothing: the file's bytes and the player must outlive it.
class EmfReader {
 public:
  EmfReader(const char* record, std::size_t size, MetafilePlayer& player) : r_(record), size_(size), player_(player) {}
  void Play(std::uint32_t type);

 private:
  // Views the record as a T, or gives null when it is shorter than min, which makes the callers
  // skip it. Where min is less than sizeof(T), only fields within the first min bytes may be read
  // without a further Holds.
  template <class T>
  const T* As(std::size_t min = sizeof(T)) const {
    return size_ >= min ? reinterpret_cast<const T*>(r_) : nullptr;
  }
  // Written as a subtraction so that no sum can overflow, and the first test keeps the subtraction
  // from wrapping. In a record of 100 bytes, offset 90 leaves 10, so a length of 11 is refused.
  bool Holds(std::uint64_t offset, std::uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
  template <class Point>
  void Poly(std::uint32_t type, const Point* points, std::size_t count);
  template <class Record, class Point>
  void PolyPoly(std::uint32_t type, const Record* rec, std::size_t pointCount);
  // The three records that carry a destination size and a raster operation.
  template <class Record>
  void BlitRecord(const Record* b) {
    // Null here means that As found the record too short. The template needs the record types to
    // share these field names, not their layout.
    if (b) Blit(b->Dest, b->cDest, b->dwRop, b->iUsageSrc, b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc);
  }
  void Blit(const U_POINTL& dest, const U_POINTL& size, std::uint32_t rop, std::uint32_t usage, std::uint32_t offBmi,
            std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits);
  void Text(const U_EMREXTTEXTOUTW* rec, bool wide);

  // The start of the whole record, its type and size words included, since the offsets stored in
  // records count from there.
  const char* r_;
  // The size the record states, which CheckEmfRecords has already held against the end of the
  // file.
  std::size_t size_;
  MetafilePlayer& player_;
};

template <class Point>
void EmfReader::Poly(std::uint32_t type, const Point* points, std::size_t count) {
  // Once converted to doubles, the 32-bit and 16-bit forms of a record are the same and share
  // their cases below.
  std::vector<PicturePoint> p = Points(points, count);
  switch (type) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYBEZIER16: player_.PolyBezier(p, false); break;
    case U_EMR_POLYBEZIERTO:
    // True marks the forms that carry on from the current position instead of starting at their
    // own first point.
    case U_EMR_POLYBEZIERTO16: player_.PolyBezier(p, true); break;
    case U_EMR_POLYGON:
    // A single polygon is passed as a list of one figure, so polygons of either kind go through
    // the same player call.
    case U_EMR_POLYGON16: player_.PolyPolygon({std::move(p)}); break;
    case U_EMR_POLYLINE:
    case U_EMR_POLYLINE16: player_.Polyline(p, false); break;
    case U_EMR_POLYLINETO:
    case U_EMR_POLYLINETO16: player_.Polyline(p, true); break;
  }
}

// The counts, then the points of every figure one after another.
template <class Record, class Point>
void EmfReader::PolyPoly(std::uint32_t type, const Record* rec, std::size_t pointCount) {
  // Sizes are worked out in 64 bits: 0x40000000 polygons times 4 bytes would wrap to 0 in 32 bits
  // and pass the check.
  const std::uint64_t countsAt = offsetof(Record, aPolyCounts);
  if (!Holds(countsAt, std::uint64_t{rec->nPolys} * 4)) return;
  // The points have no fixed place, as they follow however many counts there are: with two figures
  // they start 8 bytes after aPolyCounts.
  const std::uint64_t pointsAt = countsAt + std::uint64_t{rec->nPolys} * 4;
  if (!Holds(pointsAt, std::uint64_t{pointCount} * sizeof(Point))) return;
  const auto* points = reinterpret_cast<const Point*>(r_ + pointsAt);
  std::vector<std::vector<PicturePoint>> figures;
  std::size_t used = 0;
  for (std::uint32_t i = 0; i < rec->nPolys; ++i) {
    const std::uint32_t n = rec->aPolyCounts[i];
    // The figures used so far never exceed pointCount, so the subtraction cannot wrap. With 6
    // points and counts of 3 and 4, the second figure asks for 4 where 3 are left, and the record
    // is dropped before anything is drawn.
    if (n > pointCount - used) return;
    figures.push_back(Points(points + used, n));
    used += n;
  }
  // Both kinds are laid out alike, so the type matters only here, when choosing between closed
  // figures and open lines.
  const bool polygon = type == U_EMR_POLYPOLYGON || type == U_EMR_POLYPOLYGON16;
  polygon ? player_.PolyPolygon(figures) : player_.PolyPolyline(figures);
}

void EmfReader::Blit(const U_POINTL& dest, const U_POINTL& size, std::uint32_t rop, std::uint32_t usage,
                     std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits) {
  // In doubles, so that x + w and y + h cannot overflow for coordinates near the 32-bit limits.
  const double x = dest.x, y = dest.y, w = size.x, h = size.y;
  if (cbBmi == 0) {
    // Without a bitmap a blit fills with the brush or paints black or white.
    if (rop == U_PATCOPY) player_.FillRect(x, y, x + w, y + h, std::nullopt);
    if (rop == U_BLACKNESS) player_.FillRect(x, y, x + w, y + h, PictureColor{0, 0, 0});
    if (rop == U_WHITENESS) player_.FillRect(x, y, x + w, y + h, PictureColor{255, 255, 255});
    // Other raster operations without a bitmap draw nothing.
    return;
  }
  // Only a plain copy of a bitmap with its own RGB colours is drawn. Both ranges must lie in the
  // record before the pointers to them are formed and handed to DecodeDib.
  if (rop != U_SRCCOPY || usage != U_DIB_RGB_COLORS || !Holds(offBmi, cbBmi) || !Holds(offBits, cbBits)) return;
  PictureBitmap bitmap;
  if (DecodeDib(r_ + offBmi, cbBmi, r_ + offBits, cbBits, bitmap)) player_.Bitmap(x, y, w, h, std::move(bitmap));
}

void EmfReader::Text(const U_EMREXTTEXTOUTW* rec, bool wide) {
  const U_EMRTEXT& t = rec->emrtext;
  if (t.fOptions & U_ETO_GLYPH_INDEX) return;  // glyphs of a font we do not have
  // Widened first, since 0x80000000 wide characters would wrap to 0 bytes in 32 bits.
  const std::uint64_t bytes = std::uint64_t{t.nChars} * (wide ? 2 : 1);
  if (!Holds(t.offString, bytes)) return;
  const char* s = r_ + t.offString;
  // nChars counts 16-bit units in a wide record and bytes in a narrow one, which is why the two
  // conversions take different lengths.
  std::string utf8 = wide ? FromUtf16(s, t.nChars) : platform::ToUtf8({s, static_cast<std::size_t>(bytes)});
  double box[4];
  const bool hasRect = !(t.fOptions & U_ETO_NO_RECT);
  if (hasRect) {
    // U_EMRTEXT has no member for the rectangle, which follows its fixed part. It lies beyond what
    // As has checked, so it needs its own Holds before it is copied.
    const std::uint64_t at = offsetof(U_EMREXTTEXTOUTW, emrtext) + sizeof(U_EMRTEXT);
    if (!Holds(at, sizeof(U_RECTL))) return;
    U_RECTL rc;
    std::memcpy(&rc, r_ + at, sizeof rc);
    box[0] = rc.left, box[1] = rc.top, box[2] = rc.right, box[3] = rc.bottom;
  }
  // Opaque counts only together with a rectangle; otherwise box was never filled in and must not
  // be passed.
  const bool opaque = hasRect && (t.fOptions & U_ETO_OPAQUE);
  player_.Text({double(t.ptlReference.x), double(t.ptlReference.y)}, std::move(utf8), opaque ? box : nullptr);
}

void EmfReader::Play(std::uint32_t type) {
  // In the cases below, As returns null for a record too short for its structure, and the record
  // is then skipped without ending the picture. Fields may be read only inside that test.
  switch (type) {
    case U_EMR_SETMAPMODE:
      if (auto* m = As<U_EMRSETMAPMODE>()) player_.SetMapMode(static_cast<int>(m->iMode));
      break;
    case U_EMR_SETBKMODE:
      if (auto* m = As<U_EMRSETBKMODE>()) player_.SetBkMode(m->iMode);
      break;
    case U_EMR_SETPOLYFILLMODE:
      if (auto* m = As<U_EMRSETPOLYFILLMODE>()) player_.SetPolyFillMode(m->iMode);
      break;
    case U_EMR_SETTEXTALIGN:
      if (auto* m = As<U_EMRSETTEXTALIGN>()) player_.SetTextAlign(m->iMode);
      break;
    case U_EMR_SETTEXTCOLOR:
      if (auto* c = As<U_EMRSETTEXTCOLOR>()) player_.SetTextColor(ColorOf(c->crColor));
      break;
    case U_EMR_SETBKCOLOR:
      if (auto* c = As<U_EMRSETBKCOLOR>()) player_.SetBkColor(ColorOf(c->crColor));
      break;
    case U_EMR_SETWINDOWEXTEX:
      if (auto* e = As<U_EMRSETWINDOWEXTEX>()) player_.SetWindowExt(e->szlExtent.cx, e->szlExtent.cy);
      break;
    case U_EMR_SETWINDOWORGEX:
      if (auto* o = As<U_EMRSETWINDOWORGEX>()) player_.SetWindowOrg(o->ptlOrigin.x, o->ptlOrigin.y);
      break;
    case U_EMR_SETVIEWPORTEXTEX:
      if (auto* e = As<U_EMRSETVIEWPORTEXTEX>()) player_.SetViewportExt(e->szlExtent.cx, e->szlExtent.cy);
      break;
    case U_EMR_SETVIEWPORTORGEX:
      if (auto* o = As<U_EMRSETVIEWPORTORGEX>()) player_.SetViewportOrg(o->ptlOrigin.x, o->ptlOrigin.y);
      break;
    case U_EMR_SCALEVIEWPORTEXTEX:
      if (auto* s = As<U_EMRSCALEVIEWPORTEXTEX>()) player_.ScaleViewportExt(s->xNum, s->xDenom, s->yNum, s->yDenom);
      break;
    case U_EMR_SCALEWINDOWEXTEX:
      if (auto* s = As<U_EMRSCALEWINDOWEXTEX>()) player_.ScaleWindowExt(s->xNum, s->xDenom, s->yNum, s->yDenom);
      break;
    case U_EMR_SETWORLDTRANSFORM:
      if (auto* w = As<U_EMRSETWORLDTRANSFORM>()) {
        const U_XFORM& x = w->xform;
        player_.SetWorldTransform({x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy});
      }
      break;
    case U_EMR_MODIFYWORLDTRANSFORM:
      if (auto* w = As<U_EMRMODIFYWORLDTRANSFORM>()) {
        const U_XFORM& x = w->xform;
        // The mode tells whether the matrix replaces the current transform with the identity or is
        // multiplied in from the left or the right, so it has to travel with the matrix.
        player_.ModifyWorldTransform({x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}, static_cast<int>(w->iMode));
      }
      break;
    case U_EMR_SAVEDC: player_.SaveDC(); break;
    case U_EMR_RESTOREDC:
      // In Windows a negative number counts back from the latest save, so the sign has to be kept.
      if (auto* r = As<U_EMRRESTOREDC>()) player_.RestoreDC(r->iRelative);
      break;
    case U_EMR_INTERSECTCLIPRECT:
      if (auto* c = As<U_EMRINTERSECTCLIPRECT>()) {
        player_.IntersectClip(c->rclClip.left, c->rclClip.top, c->rclClip.right, c->rclClip.bottom);
      }
      break;
    case U_EMR_EXTSELECTCLIPRGN:
      // Only the reset to no clipping: a region of nothing, copied.
      if (auto* c = As<U_EMREXTSELECTCLIPRGN>(16); c && c->cbRgnData == 0 && c->iMode == U_RGN_COPY) {
        // The 16 bytes asked for are the record head, cbRgnData and iMode, all that is read here.
        // Any other region leaves the clipping as it was.
        player_.ResetClip();
      }
      break;

    case U_EMR_CREATEPEN:
      if (auto* p = As<U_EMRCREATEPEN>()) {
        // The file chooses the slot itself through the handle, unlike in a WMF. The width is
        // stored as a point, of which only x counts.
        player_.PutObject(p->ihPen, LogPen{PenStyleOf(p->lopn.lopnStyle), double(p->lopn.lopnWidth.x),
                                           ColorOf(p->lopn.lopnColor)});
      }
      break;
    case U_EMR_EXTCREATEPEN:
      if (auto* p = As<U_EMREXTCREATEPEN>(U_SIZE_EMREXTCREATEPEN)) {
        // Cosmetic pens are one pixel wide, whatever they say.
        const bool geometric = (p->elp.elpPenStyle & U_PS_TYPE_MASK) == U_PS_GEOMETRIC;
        // A cosmetic pen gets width 0 here, so its stated width is not scaled with the drawing.
        player_.PutObject(p->ihPen, LogPen{PenStyleOf(p->elp.elpPenStyle), geometric ? double(p->elp.elpWidth) : 0,
                                           ColorOf(p->elp.elpColor)});
      }
      break;
    case U_EMR_CREATEBRUSHINDIRECT:
      // The first field of LogBrush means no fill. It is set for every style but solid, so a null
      // brush comes out right as well.
      if (auto* b = As<U_EMRCREATEBRUSHINDIRECT>()) {
        // Hatches and patterns are drawn as no fill rather than as a wrong solid one.
        player_.PutObject(b->ihBrush, LogBrush{b->lb.lbStyle != U_BS_SOLID, ColorOf(b->lb.lbColor)});
      }
      break;
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
      // Twelve bytes are the record head and the handle, the only field read, so one view serves
      // both types. The slot is filled even though the pattern is dropped; otherwise a later
      // select would find whatever was in it before.
      if (auto* b = As<U_EMRCREATEMONOBRUSH>(12)) player_.PutObject(b->ihBrush, LogBrush{true, {}});
      break;
    case U_EMR_CREATEPALETTE:
      // The handle directly follows the record head here too, so the select record's structure is
      // borrowed to read it. An empty object then replaces anything older in the slot.
      if (size_ >= 12) player_.PutObject(reinterpret_cast<const U_EMRSELECTOBJECT*>(r_)->ihObject, std::monostate{});
      break;
    case U_EMR_EXTCREATEFONTINDIRECTW:
      if (auto* f = As<U_EMREXTCREATEFONTINDIRECTW>(U_SIZE_EMREXTCREATEFONTINDIRECTW_LOGFONT)) {
        const U_LOGFONT& lf = f->elfw.elfLogFont;
        // A face name that fills its whole array has no terminator, so the count stops at
        // U_LF_FACESIZE as well as at a zero.
        std::size_t n = 0;
        while (n < U_LF_FACESIZE && lf.lfFaceName[n]) ++n;
        LogFont font;
        font.family = FromUtf16(reinterpret_cast<const char*>(lf.lfFaceName), n);
        // The sign is kept: Windows takes a negative height as that of the characters and a
        // positive one as that of the cell.
        font.height = lf.lfHeight;
        // Semibold, 600, already counts as bold, while the regular weight of 400 does not.
        font.bold = lf.lfWeight >= 600;
        font.italic = lf.lfItalic, font.underline = lf.lfUnderline, font.strikeOut = lf.lfStrikeOut;
        player_.PutObject(f->ihFont, std::move(font));
      }
      break;
    case U_EMR_SELECTOBJECT:
      // A handle of 0x80000007 selects the stock black pen, and a handle of 3 whatever was last
      // put in slot 3.
      if (auto* s = As<U_EMRSELECTOBJECT>()) {
        (s->ihObject & kStock) ? player_.SelectStock(Stock(s->ihObject)) : player_.SelectObject(s->ihObject);
      }
      break;
    case U_EMR_DELETEOBJECT:
      if (auto* s = As<U_EMRDELETEOBJECT>()) player_.DeleteObject(s->ihObject);
      break;

    case U_EMR_MOVETOEX:
      if (auto* m = As<U_EMRMOVETOEX>()) player_.MoveTo({double(m->ptl.x), double(m->ptl.y)});
      break;
    case U_EMR_LINETO:
      if (auto* l = As<U_EMRLINETO>()) player_.LineTo({double(l->ptl.x), double(l->ptl.y)});
      break;
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO:
      // Checked in two steps: As proves the fixed part, so that cptl may be read, and Holds then
      // proves the points it promises. The five types share one layout.
      if (auto* p = As<U_EMRPOLYLINE>(U_SIZE_EMRPOLYLINE);
          p && Holds(offsetof(U_EMRPOLYLINE, aptl), std::uint64_t{p->cptl} * sizeof(U_POINTL))) {
        Poly(type, p->aptl, p->cptl);
      }
      break;
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16:
      // The minimum is where the points begin, not the size of the structure, so the count can be
      // read even when no points follow.
      if (auto* p = As<U_EMRPOLYLINE16>(offsetof(U_EMRPOLYLINE16, apts));
          p && Holds(offsetof(U_EMRPOLYLINE16, apts), std::uint64_t{p->cpts} * sizeof(U_POINT16))) {
        Poly(type, p->apts, p->cpts);
      }
      break;
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON:
      // This proves only the fixed part with the two counts; PolyPoly checks the arrays behind it.
      if (auto* p = As<U_EMRPOLYPOLYLINE>(U_SIZE_EMRPOLYPOLYLINE)) PolyPoly<U_EMRPOLYPOLYLINE, U_POINTL>(type, p, p->cptl);
      break;
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16:
      if (auto* p = As<U_EMRPOLYPOLYLINE16>(offsetof(U_EMRPOLYPOLYLINE16, aPolyCounts))) {
        PolyPoly<U_EMRPOLYPOLYLINE16, U_POINT16>(type, p, p->cpts);
      }
      break;
    case U_EMR_RECTANGLE:
      if (auto* r = As<U_EMRRECTANGLE>()) player_.Rectangle(r->rclBox.left, r->rclBox.top, r->rclBox.right, r->rclBox.bottom);
      break;
    case U_EMR_ROUNDRECT:
      if (auto* r = As<U_EMRROUNDRECT>()) {
        player_.RoundRect(r->rclBox.left, r->rclBox.top, r->rclBox.right, r->rclBox.bottom, r->szlCorner.cx,
                          r->szlCorner.cy);
      }
      break;
    case U_EMR_ELLIPSE:
      if (auto* e = As<U_EMRELLIPSE>()) player_.Ellipse(e->rclBox.left, e->rclBox.top, e->rclBox.right, e->rclBox.bottom);
      break;
    case U_EMR_ARC:
    case U_EMR_ARCTO:
    case U_EMR_CHORD:
    case U_EMR_PIE:
      if (auto* a = As<U_EMRARC>()) {
        // Only the four types labelled above get here, so the last branch can be nothing but a
        // pie.
        const ArcKind kind = type == U_EMR_ARC     ? ArcKind::Arc
                             : type == U_EMR_ARCTO ? ArcKind::ArcTo
                             : type == U_EMR_CHORD ? ArcKind::Chord
                                                   : ArcKind::Pie;
        // The start and end points need not lie on the ellipse; in Windows they only give the
        // directions from its centre.
        player_.Arc(kind, a->rclBox.left, a->rclBox.top, a->rclBox.right, a->rclBox.bottom,
                    {double(a->ptlStart.x), double(a->ptlStart.y)}, {double(a->ptlEnd.x), double(a->ptlEnd.y)});
      }
      break;

    // The path is gathered in the player, so these records are played by type alone and need no
    // size check.
    case U_EMR_BEGINPATH: player_.BeginPath(); break;
    case U_EMR_ENDPATH: player_.EndPath(); break;
    case U_EMR_ABORTPATH: player_.AbortPath(); break;
    case U_EMR_CLOSEFIGURE: player_.CloseFigure(); break;
    case U_EMR_FILLPATH: player_.FillPath(); break;
    case U_EMR_STROKEPATH: player_.StrokePath(); break;
    case U_EMR_STROKEANDFILLPATH: player_.StrokeAndFillPath(); break;

    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
      // The narrow and the wide record have the same layout; the flag changes only how the string
      // is read.
      if (auto* t = As<U_EMREXTTEXTOUTW>()) Text(t, type == U_EMR_EXTTEXTOUTW);
      break;

    case U_EMR_BITBLT: BlitRecord(As<U_EMRBITBLT>()); break;
    case U_EMR_STRETCHBLT: BlitRecord(As<U_EMRSTRETCHBLT>()); break;
    case U_EMR_STRETCHDIBITS: BlitRecord(As<U_EMRSTRETCHDIBITS>()); break;
    case U_EMR_SETDIBITSTODEVICE:
      if (auto* b = As<U_EMRSETDIBITSTODEVICE>()) {
        // This record has neither a destination size nor a raster operation, so the source size
        // and a plain copy are supplied.
        Blit(b->Dest, b->cSrc, U_SRCCOPY, b->iUsageSrc, b->offBmiSrc, b->cbBmiSrc, b->offBitsSrc, b->cbBitsSrc);
      }
      break;
    default: break;  // records that do not draw, or that we do not draw
  }
}

}  // namespace

std::uint64_t EmfExtent(const FileHead& head, std::uint64_t fileSize) {
  // Only the head of the file is read. If it comes back shorter than asked for, the length test in
  // CheckEmfHeader rejects it.
  CheckEmfHeader(head(kHeaderSize), fileSize);
  return fileSize;
}

Picture DecodeEmf(const std::string& bytes) {
  // Must run first: the reads and the record loop below do no bounds checks of their own and
  // depend on it.
  CheckEmfRecords(bytes);
  // Copied out of the file: records are only 4-byte aligned in the string's storage.
  U_EMRHEADER h{};
  // Header records differ in length. A short one fills only the front of h and leaves the later
  // fields zero; a long one is cut to the structure.
  std::memcpy(&h, bytes.data(), std::min(sizeof h, std::size_t{Le32(bytes, 4)}));
  // The reference device's pixels per millimetre; the frame, in hundredths
  // of a millimetre, is the size the picture was drawn for.
  const double pxPerMmX = h.szlMillimeters.cx > 0 && h.szlDevice.cx > 0 ? double(h.szlDevice.cx) / h.szlMillimeters.cx
                                                                          : 96 / 25.4;
  // Both values must be positive, as a zero would give an infinite or zero scale. The fallback is
  // 96 pixels an inch, about 3.78 per millimetre.
  const double pxPerMmY = h.szlMillimeters.cy > 0 && h.szlDevice.cy > 0 ? double(h.szlDevice.cy) / h.szlMillimeters.cy
                                                                          : 96 / 25.4;
  constexpr double kPointsPerMm = 72 / 25.4;
  double left = h.rclFrame.left / 100.0, top = h.rclFrame.top / 100.0;  // millimetres
  // Converted before subtracting, so that extreme 32-bit edges cannot overflow. A frame from 0 to
  // 2540 is 25.4 mm wide, which makes 72 points.
  double width = (double(h.rclFrame.right) - h.rclFrame.left) / 100.0;
  double height = (double(h.rclFrame.bottom) - h.rclFrame.top) / 100.0;
  if (width <= 0 || height <= 0) {  // no frame: the bounds, in device pixels
    left = h.rclBounds.left / pxPerMmX, top = h.rclBounds.top / pxPerMmY;
    // The bounds include their last pixel, hence the 1: from 0 to 95 is 96 pixels, or 25.4 mm at
    // 96 pixels an inch.
    width = (double(h.rclBounds.right) - h.rclBounds.left + 1) / pxPerMmX;
    height = (double(h.rclBounds.bottom) - h.rclBounds.top + 1) / pxPerMmY;
  }
  // Reached when neither the frame nor the bounds enclose anything, such as bounds that run from 0
  // to -1.
  if (width <= 0 || height <= 0) throw BadPicture(texts::kMetafileNoSize);
  // Points per device pixel: 0.75 at 96 pixels an inch.
  const double kx = kPointsPerMm / pxPerMmX, ky = kPointsPerMm / pxPerMmY;
  // Takes device pixels to points and moves the top left corner of the frame to the origin, so a
  // frame that starts at 10 mm is shifted back by about 28.3 points.
  MetafilePlayer player(pxPerMmX, pxPerMmY, Affine{kx, 0, 0, ky, -left * kPointsPerMm, -top * kPointsPerMm});
  // Needs no end test, because CheckEmfRecords returned only after finding the end record. The
  // header record is played too and falls into the default case.
  for (std::size_t at = 0;; at += Le32(bytes, at + 4)) {
    const std::uint32_t type = Le32(bytes, at);
    if (type == U_EMR_EOF) break;
    EmfReader(bytes.data() + at, Le32(bytes, at + 4), player).Play(type);
  }
  return {width * kPointsPerMm, height * kPointsPerMm, player.Finish()};
}

}  // namespace virelo::pictures
