/*
 * Builds a PDF file from pages, fonts, images and forms, writing numbered objects through out_ as
 * it goes. Object numbers are reserved ahead of the objects, which lets a page refer to the page
 * tree or to a font that is written much later. Drawing calls between BeginPage and EndPage append
 * to content_ and note which resources the page needs; EndPage then queues the page, and
 * WritePending writes it once its content is compressed. Finish flushes the last page, then writes
 * fonts, page tree, catalog, information and trailer, in that order.
 */
#include "render/pdf/document.h"

#include <algorithm>

#include "texts/texts.h"

namespace virelo::render::pdf {
namespace {

// Escapes parentheses and backslashes only, so callers pass printable ASCII: TextString checks for
// it, and a date contains nothing else.
void Literal(Bytes& b, std::string_view s) {
  b << '(';
  for (const char c : s) {
    if (c == '(' || c == ')' || c == '\\') b << '\\';
    b << c;
  }
  b << ')';
}

// A text string: as it is when plain ASCII, else UTF-16BE with its byte order mark.
void TextString(Bytes& b, std::string_view utf8) {
  // Control characters fail the test too, so a title with a tab goes out as hex. An "é" becomes
  // <FEFF00E9>.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    Literal(b, utf8);
    return;
  }
  b << "<FEFF";
  for (std::size_t i = 0; i < utf8.size();) Utf16Hex(b, NextCodepoint(utf8, i));
  b << '>';
}

// Takes the running value h, so several strings can be chained into one hash.
std::uint64_t Hash(std::uint64_t h, std::string_view s) {
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

}  // namespace

std::string PdfDate(std::int64_t epoch) {
  // Civil date from days since 1970 (proleptic Gregorian), without the C library's time zone.
  std::int64_t days = epoch / 86400, secs = epoch % 86400;
  // Division truncates toward zero, so times before 1970 need a borrow: epoch -1 gives day 0 and
  // second -1, corrected to day -1 and second 86399.
  if (secs < 0) secs += 86400, --days;
  // Counts days from 1 March of year 0 instead, which puts the leap day at the end of each counted
  // year. Epoch 0 becomes 719468: era 4, day of era 135080, year of era 369, day of year 306.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and every five of them from there span 153 days. Day 306 gives
  // mp 10 and day 1, so January, and the year goes up by one to 1970.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  const std::int64_t fields[] = {year, month, day, secs / 3600, secs / 60 % 60, secs % 60};
  std::string s = "D:";
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string v = std::to_string(fields[i]);
    // Pads with zeros to four digits for the year and two for the rest. The min keeps the unsigned
    // subtraction from wrapping when a year has five digits.
    s += std::string((i == 0 ? 4 : 2) - std::min<std::size_t>(v.size(), i == 0 ? 4 : 2), '0') + v;
  }
  return s + "Z";
}

double PageUnit(double side) {
  // Written as a negation so that a NaN side also gives 1.
  if (!(side > kMaxSide)) return 1;
  for (double decade = 1;; decade *= 10) {
    for (const double step : {2, 5, 10}) {
      // Tries 2, 5, 10, 20, 50 and so on, and takes the first that brings the side within
      // kMaxSide: a side 12 times the limit gets 20. The bound on decade ends the loop for an
      // infinite side.
      if (side <= kMaxSide * step * decade || !(decade < 1e12)) return step * decade;
    }
  }
}

Document::Document(Sink sink, DocumentInfo info, int level)
    : out_(std::move(sink), level), compressor_(level), info_(std::move(info)) {
  catalog_ = out_.Reserve();
  pageTree_ = out_.Reserve();
  infoObject_ = out_.Reserve();
}

int Document::AddFont(const FontFace& face) {
  // The index returned is both GlyphDraw's font number and the N in the resource name /FN.
  fonts_.push_back(std::make_unique<EmbeddedFont>(face, out_.Reserve()));
  return static_cast<int>(fonts_.size() - 1);
}

void Document::BeginPage(double width, double height) {
  // One unit, chosen by the longer side, serves both directions. An open page must be ended first,
  // as content_.Begin discards its operators.
  unit_ = PageUnit(std::max(width, height));
  width_ = width / unit_;
  height_ = height / unit_;
  pageFonts_.clear();
  pageImages_.clear();
  pageForms_.clear();
  content_.Begin(height_, unit_);
  open_ = true;
}

void Document::Glyphs(GlyphDraw draw) {
  draw.embedded = fonts_[static_cast<std::size_t>(draw.font)].get();
  // Listed once per page, however many runs use it, so the resource dictionary gets no duplicate
  // key.
  if (std::find(pageFonts_.begin(), pageFonts_.end(), draw.font) == pageFonts_.end()) pageFonts_.push_back(draw.font);
  content_.Glyphs(draw);
}

void Document::Image(const std::shared_ptr<const std::vector<std::uint8_t>>& rgba, int width, int height,
                     bool opaque, const Rect& rect, const std::shared_ptr<const std::string>& jpeg,
                     int jpegComponents) {
  if (!rgba || width <= 0 || height <= 0 || rgba->size() < std::size_t(width) * std::size_t(height) * 4) return;
  // Images are recognised by the address of their pixels, so a buffer shown on many pages is
  // written once. The first call settles its size, opacity and encoding; later ones only place it.
  auto it = imageNumbers_.find(rgba.get());
  if (it == imageNumbers_.end()) {
    // Written at once, ahead of the page that shows it.
    const bool asJpeg = jpeg && opaque && (jpegComponents == 1 || jpegComponents == 3);
    // Keeping rgba here holds the buffer alive, so its address cannot come back as the key of a
    // different image. JPEG data has no alpha, hence the opaque condition.
    images_.push_back({rgba, asJpeg ? WriteJpeg(*jpeg, width, height, jpegComponents)
                                    : WriteImage(*rgba, width, height, opaque)});
    it = imageNumbers_.emplace(rgba.get(), static_cast<int>(images_.size() - 1)).first;
  }
  const int number = it->second;
  if (std::find(pageImages_.begin(), pageImages_.end(), number) == pageImages_.end()) pageImages_.push_back(number);
  content_.Image(number, rect);
}

std::uint32_t Document::WriteImage(const std::vector<std::uint8_t>& rgba, int width, int height, bool opaque) {
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  std::vector<std::uint8_t> rgb(pixels * 3), alpha(opaque ? 0 : pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    rgb[3 * i] = rgba[4 * i];
    rgb[3 * i + 1] = rgba[4 * i + 1];
    rgb[3 * i + 2] = rgba[4 * i + 2];
    if (!opaque) alpha[i] = rgba[4 * i + 3];
  }
  Bytes dict;
  dict << "/Type/XObject/Subtype/Image/Width ";
  dict.Int(width) << "/Height ";
  dict.Int(height) << "/BitsPerComponent 8";
  if (!opaque) {
    const std::uint32_t mask = out_.Reserve();
    Bytes maskDict;
    // The mask shares the size and depth entries written so far, so this copy has to be taken
    // before /SMask and the colour space are added to dict.
    maskDict.Append(dict.data(), dict.size()) << "/ColorSpace/DeviceGray";
    out_.Stream(mask, maskDict.view(), alpha.data(), alpha.size());
    dict << "/SMask ";
    dict.Int(mask) << " 0 R";
  }
  dict << "/ColorSpace/DeviceRGB";
  const std::uint32_t object = out_.Reserve();
  out_.Stream(object, dict.view(), rgb.data(), rgb.size());
  return object;
}

// Compressed already: deflating it again gains nothing, and decoding it
// would lose the file's own quality.
std::uint32_t Document::WriteJpeg(const std::string& jpeg, int width, int height, int components) {
  Bytes dict;
  dict << "/Type/XObject/Subtype/Image/Width ";
  dict.Int(width) << "/Height ";
  dict.Int(height) << "/BitsPerComponent 8/ColorSpace" << (components == 1 ? "/DeviceGray" : "/DeviceRGB")
                   << "/Filter/DCTDecode";
  // The JPEG data is not parsed here: width, height and components must already agree with it.
  const std::uint32_t object = out_.Reserve();
  out_.Stream(object, dict.view(), reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), false);
  return object;
}

int Document::AddForm(const Bytes& content, const Rect& r) {
  Bytes dict;
  dict << "/Type/XObject/Subtype/Form/BBox[";
  // In the unit of the page that made it, as its content is.
  if (unit_ == 1) {
    dict.Reals(r.x, r.y, r.x + r.w, r.y + r.h);
  } else {
    for (const double v : {r.x, r.y, r.x + r.w, r.y + r.h}) dict.Fine(v / unit_) << ' ';
  }
  // With empty resources, a form's content can hold paths and colours but no fonts, images or
  // other forms.
  dict << "]/Resources<<>>";
  const std::uint32_t object = out_.Reserve();
  out_.Stream(object, dict.view(), content);
  forms_.push_back(object);
  return static_cast<int>(forms_.size() - 1);
}

void Document::DrawForm(int form, double dx, double dy) {
  if (std::find(pageForms_.begin(), pageForms_.end(), form) == pageForms_.end()) pageForms_.push_back(form);
  content_.Form(form, dx, dy);
}

// The page's objects are written when the next page ends (or at Finish):
// meanwhile its content is compressed on the second thread.
void Document::EndPage() {
  if (!open_) return;
  open_ = false;
  const Bytes& ops = content_.End();
  // The compressor takes one job at a time, so the previous page has to be collected and written
  // before Start below.
  WritePending();
  Pending& p = pending_.emplace(Pending{});  // clang 14 cannot default-construct a nested aggregate here
  p.contents = out_.Reserve();
  p.page = out_.Reserve();
  p.width = width_;
  p.height = height_;
  p.unit = unit_;
  p.fonts = pageFonts_;
  p.images = pageImages_;
  p.forms = pageForms_;
  pages_.push_back(p.page);
  // The worker gets its own copy, leaving content_ free for the next page.
  compressor_.Start(std::vector<std::uint8_t>(ops.data(), ops.data() + ops.size()));
}

void Document::WritePending() {
  if (!pending_) return;
  const Pending p = std::move(*pending_);
  pending_.reset();
  if (!compressor_.Wait(packed_)) {
    out_.Fail(std::string(texts::kCompressionOutOfMemory));
    // Keeps leftover bytes from being passed on as this page's content.
    packed_.clear();
  }
  out_.Packed(p.contents, "", packed_);
  Bytes& b = out_.Begin(p.page);
  b << "<</Type/Page/Parent ";
  b.Int(pageTree_) << " 0 R/MediaBox[0 0 ";
  b.Real(p.width) << ' ';
  // Already divided by the unit in BeginPage: a side of 30000 points with unit 5 is written as
  // 6000, and /UserUnit 5 restores it.
  b.Real(p.height) << ']';
  if (p.unit != 1) {
    // In 1/72 inch; the header's version (1.7) already has the entry.
    b << "/UserUnit ";
    b.Real(p.unit);
  }
  b << "/Resources<<";
  if (!p.fonts.empty()) {
    b << "/Font<<";
    for (const int f : p.fonts) {
      b << "/F";
      b.Int(f) << ' ';
      b.Int(fonts_[static_cast<std::size_t>(f)]->Object()) << " 0 R";
    }
    b << ">>";
  }
  if (!p.images.empty() || !p.forms.empty()) {
    b << "/XObject<<";
    for (const int i : p.images) {
      b << "/I";
      b.Int(i) << ' ';
      b.Int(images_[static_cast<std::size_t>(i)].object) << " 0 R";
    }
    for (const int f : p.forms) {
      b << "/X";
      b.Int(f) << ' ';
      b.Int(forms_[static_cast<std::size_t>(f)]) << " 0 R";
    }
    b << ">>";
  }
  b << ">>/Contents ";
  b.Int(p.contents) << " 0 R>>";
  out_.End();
}

bool Document::Finish() {
  // A second call writes nothing and just reports the state.
  if (finished_) return Ok();
  finished_ = true;
  if (open_) EndPage();
  WritePending();
  // Fonts wait until here because drawing glyphs records which ones are used and the text they
  // stand for, up to the last page.
  for (const auto& font : fonts_) font->Write(out_);

  Bytes& tree = out_.Begin(pageTree_);
  tree << "<</Type/Pages/Count ";
  tree.Int(static_cast<long long>(pages_.size())) << "/Kids[";
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    // Starts a new line after every ten pages to keep lines short.
    if (i) tree << (i % 10 ? " " : "\n");
    tree.Int(pages_[i]) << " 0 R";
  }
  tree << "]>>";
  out_.End();

  Bytes& catalog = out_.Begin(catalog_);
  catalog << "<</Type/Catalog/Pages ";
  catalog.Int(pageTree_) << " 0 R>>";
  out_.End();

  const std::string date = PdfDate(info_.epoch);
  Bytes& info = out_.Begin(infoObject_);
  info << "<<";
  if (!info_.title.empty()) {
    info << "/Title";
    TextString(info, info_.title);
  }
  info << "/Creator(Virelo)/Producer(Virelo)/CreationDate";
  Literal(info, date);
  info << "/ModDate";
  Literal(info, date);
  info << ">>";
  out_.End();

  // The same document gives the same identifier; another one almost surely not.
  std::uint64_t h1 = Hash(1469598103934665603ull, info_.title);
  h1 = Hash(h1, date);
  h1 = Hash(h1, std::to_string(pages_.size()) + "/" + std::to_string(out_.Offset()));
  const std::uint64_t h2 = Hash(h1 ^ 0x9E3779B97F4A7C15ull, "Virelo");
  Bytes trailer;
  trailer << "/Root ";
  trailer.Int(catalog_) << " 0 R/Info ";
  trailer.Int(infoObject_) << " 0 R/ID[<";
  // The identifier is a pair, for the original file and its current revision; both are the same in
  // a newly written file.
  for (int twice = 0; twice < 2; ++twice) {
    if (twice) trailer << "><";
    for (const std::uint64_t h : {h1, h2}) {
      // Four groups of four digits per hash, highest first, so the two hashes make 32 digits, or
      // 16 bytes.
      for (int s = 48; s >= 0; s -= 16) trailer.Hex4(static_cast<unsigned>(h >> s) & 0xFFFF);
    }
  }
  trailer << ">]";
  return out_.Close(trailer.view());
}

}  // namespace virelo::render::pdf
