// Font faces through GDI: GDI's font mapper picks the face for a family and
// style, and its bytes come back through GetFontData, so the text engine
// measures with HarfBuzz on the very file GDI draws with.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <hb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "render/font_source.h"
#include "platform/win32_text.h"

namespace virelo::render {
namespace {

// GetFontData takes table tags with their first letter in the low byte.
constexpr DWORD Tag(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<unsigned char>(a)) | static_cast<DWORD>(static_cast<unsigned char>(b)) << 8 |
         static_cast<DWORD>(static_cast<unsigned char>(c)) << 16 | static_cast<DWORD>(static_cast<unsigned char>(d)) << 24;
}
constexpr DWORD kCollection = Tag('t', 't', 'c', 'f');

unsigned Be16(const std::string& b, std::size_t at) {
  return at + 2 > b.size() ? 0 : (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

// A table of the face selected into the DC (the face's own, also inside a
// collection); empty when it has none.
std::string Table(HDC dc, DWORD tag) {
  const DWORD size = GetFontData(dc, tag, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return {};
  std::string bytes(size, '\0');
  if (GetFontData(dc, tag, 0, bytes.data(), size) != size) return {};
  return bytes;
}

// Whether the selected face has outlines HarfBuzz and the PDF writer read
// (a colour face of bitmaps alone has none): sizes only, nothing is copied.
bool HasOutlines(HDC dc) {
  for (const DWORD tag : {Tag('g', 'l', 'y', 'f'), Tag('C', 'F', 'F', ' ')}) {
    const DWORD size = GetFontData(dc, tag, 0, nullptr, 0);
    if (size != GDI_ERROR && size != 0) return true;
  }
  return false;
}

std::string HbTable(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::string bytes(data ? data : "", data ? length : 0);
  hb_blob_destroy(blob);
  return bytes;
}

// A font of the family and style, selected into the DC for as long as it lives.
class Selected {
 public:
  Selected(HDC dc, const std::wstring& family, bool bold, bool italic) : dc_(dc) {
    LOGFONTW lf{};
    lf.lfHeight = -1000;  // any size: only the face and its tables are read
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Outline faces only (bitmap fonts have no tables to shape with), and a
    // family the mapper does not know falls to the sans face.
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    family.copy(lf.lfFaceName, LF_FACESIZE - 1);
    font_ = CreateFontIndirectW(&lf);
    if (font_) old_ = SelectObject(dc_, font_);
  }
  ~Selected() {
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

  bool ok() const { return old_ != nullptr && old_ != HGDI_ERROR; }
  // The face GDI chose, which may be another family than the one asked for.
  std::wstring Face() const {
    wchar_t name[LF_FACESIZE] = {};
    const int n = GetTextFaceW(dc_, LF_FACESIZE, name);
    return n > 0 ? std::wstring(name, wcsnlen(name, LF_FACESIZE)) : std::wstring();
  }

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

int CALLBACK AddFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto& families = *reinterpret_cast<std::vector<std::wstring>*>(param);
  const std::wstring name(font->lfFaceName, wcsnlen(font->lfFaceName, LF_FACESIZE));
  // Vertical variants ("@") draw rotated; one entry per family, not per character set.
  if ((type & TRUETYPE_FONTTYPE) && !name.empty() && name[0] != L'@' &&
      std::find(families.begin(), families.end(), name) == families.end()) {
    families.push_back(name);
  }
  return 1;
}

class GdiSource : public FontSource {
 public:
  GdiSource() : dc_(CreateCompatibleDC(nullptr)) {}
  ~GdiSource() override {
    for (auto& [key, set] : coverage_) hb_set_destroy(set);
    if (dc_) DeleteDC(dc_);
  }
  GdiSource(const GdiSource&) = delete;
  GdiSource& operator=(const GdiSource&) = delete;

  std::optional<FontFile> Match(const FontRequest& request) override {
    const auto key = std::make_tuple(request.family, request.bold, request.italic);
    if (auto it = matches_.find(key); it != matches_.end()) return it->second;
    std::optional<FontFile> file = Find(platform::WideFromUtf8(request.family), request.bold, request.italic);
    // A face GDI cannot give the bytes of: the default sans face instead.
    if (!file && !request.family.empty()) file = Find(std::wstring(), request.bold, request.italic);
    matches_.emplace(key, file);
    return file;
  }

  std::optional<FontFile> Covering(const FontRequest& request, std::uint32_t codepoint) override {
    if (!dc_) return std::nullopt;
    for (const std::wstring& family : Families()) {
      if (!Covers(family, request.bold, request.italic, codepoint)) continue;
      FontRequest like = request;
      like.family = platform::Utf8FromWide(family);
      if (std::optional<FontFile> file = Match(like)) return file;
    }
    return std::nullopt;
  }

 private:
  std::optional<FontFile> Find(const std::wstring& family, bool bold, bool italic) {
    if (!dc_) return std::nullopt;
    Selected selected(dc_, family, bold, italic);
    if (!selected.ok()) return std::nullopt;
    FontFile file;
    file.systemName = platform::Utf8FromWide(selected.Face());
    file.systemWeight = bold ? FW_BOLD : FW_NORMAL;
    file.systemItalic = italic;
    if (file.systemName.empty()) return std::nullopt;
    // GDI synthesises what the face itself lacks: its own weight class and
    // italic or oblique bits (OS/2; the head table's style bits without one).
    const std::string os2 = Table(dc_, Tag('O', 'S', '/', '2'));
    const std::string head = Table(dc_, Tag('h', 'e', 'a', 'd'));
    if (head.empty() || !HasOutlines(dc_)) return std::nullopt;  // not an outline face
    bool faceBold = (Be16(head, 44) & 1) != 0, faceItalic = (Be16(head, 44) & 2) != 0;
    if (os2.size() >= 64) {
      faceBold = Be16(os2, 4) >= 600;
      faceItalic = (Be16(os2, 62) & 0x0201) != 0;
    }
    file.syntheticBold = bold && !faceBold;
    file.syntheticItalic = italic && !faceItalic;
    if (!Bytes(file, head)) return std::nullopt;
    return file;
  }

  // The bytes of the selected face's file, read once per file: a face asked
  // for in several styles GDI synthesises from it shares them.
  bool Bytes(FontFile& file, const std::string& head) {
    DWORD tag = kCollection;
    DWORD size = GetFontData(dc_, tag, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) tag = 0, size = GetFontData(dc_, tag, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) return false;
    const auto key = std::make_tuple(file.systemName, head, static_cast<unsigned long>(size));
    if (auto it = files_.find(key); it != files_.end()) {
      file.data = it->second.first;
      file.index = it->second.second;
      return true;
    }
    auto bytes = std::make_shared<std::string>(size, '\0');
    if (GetFontData(dc_, tag, 0, bytes->data(), size) != size) return false;
    std::optional<unsigned> index = 0;
    if (tag == kCollection && !(index = IndexInCollection(*bytes, head))) return false;
    file.data = std::move(bytes);
    file.index = *index;
    files_.emplace(key, std::make_pair(file.data, file.index));
    return true;
  }

  // The collection's face whose tables are the selected face's (its names
  // too: faces of a collection often share the rest).
  std::optional<unsigned> IndexInCollection(const std::string& bytes, const std::string& head) {
    const std::string name = Table(dc_, Tag('n', 'a', 'm', 'e'));
    hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    const unsigned count = hb_face_count(blob);
    std::optional<unsigned> found, byHead;
    for (unsigned i = 0; i < count && !found; ++i) {
      hb_face_t* face = hb_face_create(blob, i);
      const bool sameHead = HbTable(face, HB_TAG('h', 'e', 'a', 'd')) == head;
      if (sameHead && HbTable(face, HB_TAG('n', 'a', 'm', 'e')) == name) found = i;
      if (sameHead && !byHead) byHead = i;
      hb_face_destroy(face);
    }
    hb_blob_destroy(blob);
    return found ? found : byHead;
  }

  // The outline families, in the system's order, listed once.
  const std::vector<std::wstring>& Families() {
    if (listed_) return families_;
    listed_ = true;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc_, &lf, AddFamily,
                        reinterpret_cast<LPARAM>(&families_), 0);
    return families_;
  }

  // Whether the family's face in the style maps the character, from its
  // character map (every plane, unlike GetFontUnicodeRanges); kept per face.
  bool Covers(const std::wstring& family, bool bold, bool italic, std::uint32_t codepoint) {
    const auto key = std::make_tuple(family, bold, italic);
    auto it = coverage_.find(key);
    if (it == coverage_.end()) {
      hb_set_t* set = hb_set_create();
      Selected selected(dc_, family, bold, italic);
      if (selected.ok() && HasOutlines(dc_)) {
        // A face whose tables GDI reads as HarfBuzz asks (the map, and the
        // glyph count it checks the map against), while the font is selected.
        hb_face_t* face = hb_face_create_for_tables(
            [](hb_face_t*, hb_tag_t tag, void* dc) -> hb_blob_t* {
              auto* bytes = new std::string(Table(static_cast<HDC>(dc), Tag(static_cast<char>(tag >> 24),
                                                                          static_cast<char>(tag >> 16),
                                                                          static_cast<char>(tag >> 8),
                                                                          static_cast<char>(tag))));
              return hb_blob_create(bytes->data(), static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
                                    bytes, [](void* p) { delete static_cast<std::string*>(p); });
            },
            dc_, nullptr);
        hb_face_collect_unicodes(face, set);
        hb_face_destroy(face);
      }
      it = coverage_.emplace(key, set).first;
    }
    return hb_set_has(it->second, codepoint);
  }

  HDC dc_;
  std::map<std::tuple<std::string, bool, bool>, std::optional<FontFile>> matches_;
  std::map<std::tuple<std::string, std::string, unsigned long>,
           std::pair<std::shared_ptr<const std::string>, unsigned>> files_;
  std::vector<std::wstring> families_;
  bool listed_ = false;
  std::map<std::tuple<std::wstring, bool, bool>, hb_set_t*> coverage_;
};

}  // namespace

std::unique_ptr<FontSource> SystemFontSource() { return std::make_unique<GdiSource>(); }

}  // namespace virelo::render
