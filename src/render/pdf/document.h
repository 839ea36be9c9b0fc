// A PDF document written as it is drawn. Each page's content stream is
// compressed while the next page is drawn, and written with its page object
// when that one ends; fonts,
// the page tree, the document information and the cross-reference table
// follow at Finish. What stays in memory between pages is the fonts' glyph
// tables, one object offset per object and one number per page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/pdf/compressor.h"
#include "render/pdf/content.h"
#include "render/pdf/font.h"
#include "render/pdf/objects.h"

namespace virelo::render::pdf {

struct DocumentInfo {
  std::string title;     // UTF-8
  std::int64_t epoch = 0;  // the document's dates, seconds since 1970 (UTC)
};

// Deflate level for every stream, by measurement on the list report of
// 100,000 records (18.7 MB of page content, libdeflate): level 1 packs it
// to 2.17 MB in 0.09 s, level 3 to 2.10 MB in 0.14 s, level 6 to 1.87 MB in
// 0.19 s. Speed is what the report programs need; the size barely moves.
constexpr int kDeflateLevel = 1;

class Document {
 public:
  Document(Sink sink, DocumentInfo info, int level = kDeflateLevel);

  // A face the pages will draw with; returns its font number.
  int AddFont(const FontFace& face);
  EmbeddedFont& Font(int font) { return *fonts_[static_cast<std::size_t>(font)]; }

  // Sizes in points. A page with a side over kMaxSide points gets a larger
  // unit (UserUnit), so its MediaBox stays within the limit readers keep to.
  void BeginPage(double width, double height);
  Content& Page() { return content_; }
  // Text of a font, marking it used by the page.
  void Glyphs(GlyphDraw draw);
  // An RGBA picture (straight alpha, top row first); one image object per
  // distinct buffer, which is kept alive so its address stays its own. With
  // JPEG data of the same picture (1 or 3 components), that is embedded as
  // it is instead.
  void Image(const std::shared_ptr<const std::vector<std::uint8_t>>& rgba, int width, int height, bool opaque,
             const Rect& rect, const std::shared_ptr<const std::string>& jpeg = nullptr, int jpegComponents = 0);
  // A form of the given content, drawn by the pages that name its number.
  int AddForm(const Bytes& content, const Rect& bounds);
  void DrawForm(int form, double dx, double dy);
  void EndPage();

  // Writes what is left; false on failure (see Error).
  bool Finish();
  bool Ok() const { return out_.Ok(); }
  const std::string& Error() const { return out_.Error(); }
  int Pages() const { return static_cast<int>(pages_.size()); }
  // Points per unit of the open page's space (its UserUnit times 72).
  double Unit() const { return unit_; }

 private:
  std::uint32_t WriteImage(const std::vector<std::uint8_t>& rgba, int width, int height, bool opaque);
  std::uint32_t WriteJpeg(const std::string& jpeg, int width, int height, int components);
  void WritePending();

  ObjectWriter out_;
  Compressor compressor_;
  // The page that ended last, its content being compressed.
  struct Pending {
    std::uint32_t contents = 0, page = 0;
    double width = 0, height = 0;  // in the page's unit
    double unit = 1;               // points per unit
    std::vector<int> fonts, images, forms;
  };
  std::optional<Pending> pending_;
  std::vector<std::uint8_t> packed_;
  DocumentInfo info_;
  std::uint32_t catalog_, pageTree_, infoObject_;
  std::vector<std::unique_ptr<EmbeddedFont>> fonts_;
  struct Picture {
    std::shared_ptr<const std::vector<std::uint8_t>> rgba;
    std::uint32_t object;
  };
  std::vector<Picture> images_;                 // by image number
  std::map<const void*, int> imageNumbers_;     // by buffer address
  std::vector<std::uint32_t> pages_;
  // The page being drawn.
  Content content_;
  double width_ = 0, height_ = 0, unit_ = 1;
  std::vector<int> pageFonts_, pageImages_, pageForms_;
  std::vector<std::uint32_t> forms_;  // objects by form number
  bool open_ = false, finished_ = false;
};

// The largest side a page may have in its own unit.
constexpr double kMaxSide = 14400;
// Points per unit for a page whose larger side is that many points: 1 while
// it fits, else the first of 2, 5, 10, 20, 50, ... that makes it fit, whose
// inverses have few decimals and whose MediaBox reads easily.
double PageUnit(double side);

// "D:YYYYMMDDHHmmSSZ" of the moment, UTC.
std::string PdfDate(std::int64_t epoch);

}  // namespace virelo::render::pdf
