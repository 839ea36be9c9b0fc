/*
 * Reads back the PDF and PNG files that tests produce and gives each test its own output
 * directory. ReadPdf copies what poppler extracts into plain structs and sorts each page's words,
 * and the lookups on PdfPage depend on that order. TestDir takes its name from the running gtest
 * test, so it and WriteFile must be called from inside one.
 */
#include "render_support.h"

#include <gtest/gtest.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "virelo/virelo_ext.h"

namespace virelo::test {
namespace {

std::string Utf8(const poppler::ustring& s) {
  const poppler::byte_array bytes = s.to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The pointer refers into words, so it is valid only while that vector is unchanged.
const Word* PdfPage::Find(const std::string& wanted) const {
  for (const Word& w : words) {
    if (w.text == wanted) return &w;
  }
  return nullptr;
}

std::vector<Word> PdfPage::WithPrefix(const std::string& prefix) const {
  std::vector<Word> out;
  for (const Word& w : words) {
    // Searching backwards from position 0 can match only at the start; an empty prefix matches
    // every word.
    if (w.text.rfind(prefix, 0) == 0) out.push_back(w);
  }
  return out;
}

std::vector<std::string> PdfPage::Lines() const {
  std::vector<std::string> lines;
  const Word* previous = nullptr;
  for (const Word& w : words) {
    // Compares with the preceding word, not the line's first: tops of 100.00 and 100.04 share a
    // line, 100.00 and 100.10 do not. The first word always takes the other branch, so back()
    // never meets an empty vector.
    if (previous && std::abs(previous->y - w.y) <= 0.05) {
      lines.back() += " " + w.text;
    } else {
      lines.push_back(w.text);
    }
    previous = &w;
  }
  return lines;
}

Pdf ReadPdf(const std::filesystem::path& path) {
  Pdf pdf;
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.string()));
  // A file poppler cannot open leaves loaded false and pages empty.
  if (!doc) return pdf;
  pdf.loaded = true;
  pdf.title = Utf8(doc->info_key("Title"));
  pdf.created = doc->info_date_t("CreationDate");
  pdf.modified = doc->info_date_t("ModDate");
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    PdfPage& out = pdf.pages.emplace_back();
    const poppler::rectf rect = page->page_rect();
    out.width = rect.width();
    out.height = rect.height();
    out.text = Utf8(page->text());
    for (const poppler::text_box& box : page->text_list()) {
      const poppler::rectf b = box.bbox();
      out.words.push_back({Utf8(box.text()), b.x(), b.y(), b.width(), b.height()});
    }
    // Words of one line share their top exactly; a small tolerance keeps
    // rounding from splitting a line.
    std::stable_sort(out.words.begin(), out.words.end(), [](const Word& a, const Word& b) {
      if (std::abs(a.y - b.y) > 0.05) return a.y < b.y;
      return a.x < b.x;
    });
  }
  return pdf;
}

PngSize ReadPngSize(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // Width and height end at byte 24, so the length check also covers the reads below.
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) return {};
  const auto be32 = [&](std::size_t at) {
    int v = 0;
    // The cast stops bytes from 0x80 up being sign-extended: 00 00 01 9E gives 256 + 158 = 414.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}


std::filesystem::path TestDir() {
  static std::string cleared;  // the test whose directory was emptied already
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have slashes in their names, which would otherwise nest directories.
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path dir = std::filesystem::path(VIRELO_RENDER_OUT) / name;
  // Only a test's first call empties the directory; later calls must keep the files already
  // written there.
  if (cleared != name) {
    std::filesystem::remove_all(dir);
    cleared = name;
  }
  std::filesystem::create_directories(dir);
  return dir;
}

std::string Fixture(const std::string& name) { return std::string(VIRELO_FIXTURES) + "/" + name; }

std::string WriteFile(const std::string& name, const std::string& contents) {
  const std::filesystem::path path = TestDir() / name;
  // The temporary stream closes at the end of this statement, so the contents are written out
  // before the path is returned.
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

// A file that cannot be opened yields an empty string, which ReadPngSize reports as {0, 0}.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace virelo::test
