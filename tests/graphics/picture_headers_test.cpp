// What the picture loader trusts a file's headers with: how much of the file
// it reads, the pictures it remembers, and how much a metafile may draw.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/errors.h"
#include "pictures/metafile_player.h"
#include "pictures/picture_formats.h"
#include "pictures/pictures.h"

namespace virelo::test {
namespace {

namespace fs = std::filesystem;


constexpr std::uint64_t kTwoGiB = std::uint64_t{2} << 30;

void Put(std::string& b, std::size_t at, std::uint32_t v, int bytes = 4) {
  if (b.size() < at + bytes) b.resize(at + bytes, '\0');
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// File and info header of a bitmap; its colour table (if any) and rows follow.
std::string BmpHead(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression = 0,
                    std::uint32_t sizeImage = 0) {
  std::string b = "BM";
  const std::uint32_t table = bits <= 8 ? (1u << bits) * 4 : 0;
  Put(b, 10, 54 + table), Put(b, 14, 40), Put(b, 18, static_cast<std::uint32_t>(width));
  Put(b, 22, static_cast<std::uint32_t>(height)), Put(b, 26, 1, 2), Put(b, 28, bits, 2);
  Put(b, 30, compression), Put(b, 34, sizeImage), Put(b, 50, 0);
  return b;
}

// An icon directory of count entries, each image at offset, size bytes long.
std::string IcoHead(std::uint16_t count, std::uint32_t offset, std::uint32_t size) {
  std::string b;
  Put(b, 0, 0, 2), Put(b, 2, 1, 2), Put(b, 4, count, 2);
  for (std::size_t i = 0; i < count; ++i) Put(b, 6 + 16 * i + 8, size), Put(b, 6 + 16 * i + 12, offset);
  return b;
}

std::string WmfHead(std::uint32_t words) {
  std::string b;
  Put(b, 0, 1, 2), Put(b, 2, 9, 2), Put(b, 4, 0x300, 2), Put(b, 6, words), Put(b, 16, 0, 2);
  return b;
}

std::string EmfHead(std::uint32_t bytes) {
  std::string b;
  Put(b, 0, 1), Put(b, 4, 88), Put(b, 40, 0x464D4520u), Put(b, 48, bytes), Put(b, 84, 0);
  return b;
}

// A file of these first bytes, then zeros, of size bytes; it notes the most
// of it that was asked for.
class VirtualFile {
 public:
  VirtualFile(std::string start, std::uint64_t size) : start_(std::move(start)), size_(size) {}
  pictures::FileHead Head() {
    return [this](std::size_t n) -> const std::string& {
      most_ = std::max(most_, n);
      view_ = start_.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(n, size_)));
      view_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(n, size_)), '\0');
      return view_;
    };
  }
  std::size_t Most() const { return most_; }

 private:
  std::string start_, view_;
  std::uint64_t size_;
  std::size_t most_ = 0;
};

enum class Format { Bmp, Ico, Wmf, Emf };

struct ExtentCase {
  const char* name;
  Format format;
  std::string start;
  std::uint64_t size;
  std::uint64_t extent;  // when no error
  const char* error;     // part of the reason, or empty
};

class PictureExtent : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(PictureExtent, FromTheHeadersAlone) {
  const ExtentCase& c = GetParam();
  VirtualFile file(c.start, c.size);
  const auto extent = [&] {
    switch (c.format) {
      case Format::Bmp: return pictures::BitmapExtent(file.Head(), c.size, pictures::BitmapKind::Bmp);
      case Format::Ico: return pictures::BitmapExtent(file.Head(), c.size, pictures::BitmapKind::Ico);
      case Format::Wmf: return pictures::WmfExtent(file.Head(), c.size);
      case Format::Emf: return pictures::EmfExtent(file.Head(), c.size);
    }
    return std::uint64_t{0};
  };
  if (c.error[0]) {
    try {
      extent();
      ADD_FAILURE() << "accepted";
    } catch (const pictures::BadPicture& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  } else {
    EXPECT_EQ(extent(), c.extent);
  }
  // Headers only: never the bulk of a large file.
  EXPECT_LE(file.Most(), 4096u);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, PictureExtent,
    ::testing::Values(
        // The rows, not the rest of the file.
        ExtentCase{"bmp_rows", Format::Bmp, BmpHead(100, 100, 24), kTwoGiB, 54 + 300 * 100, ""},
        ExtentCase{"bmp_top_down_rows", Format::Bmp, BmpHead(100, -100, 24), kTwoGiB, 54 + 300 * 100, ""},
        // Run-length data of no stated size: at most two bytes a pixel and an end mark a row.
        ExtentCase{"bmp_run_length_unsized", Format::Bmp, BmpHead(100, 100, 8, 1), kTwoGiB,
                   54 + 1024 + (2 * 100 + 2) * 100 + 2, ""},
        ExtentCase{"bmp_run_length_sized", Format::Bmp, BmpHead(100, 100, 8, 1, 5000), kTwoGiB, 54 + 1024 + 5000,
                   ""},
        ExtentCase{"bmp_zeros", Format::Bmp, "", kTwoGiB, 0, "no es un mapa de bits de Windows"},
        ExtentCase{"bmp_rows_beyond_file", Format::Bmp, BmpHead(100, 100, 24), 1000, 0, "truncado"},
        ExtentCase{"bmp_run_length_size_beyond_file", Format::Bmp, BmpHead(10, 10, 8, 1, 100000), 5000, 0,
                   "truncado"},
        ExtentCase{"bmp_pixels_beyond_limit", Format::Bmp, BmpHead(65536, 65536, 1), kTwoGiB, 0, "demasiado grande"},
        ExtentCase{"ico_one_image", Format::Ico, IcoHead(1, 22, 1000), kTwoGiB, 1022, ""},
        ExtentCase{"ico_image_far_into_file", Format::Ico, IcoHead(1, 1u << 30, 1000), kTwoGiB, 0,
                   "el archivo de icono es demasiado grande"},
        ExtentCase{"ico_directory_beyond_file", Format::Ico, IcoHead(200, 22, 10), 100, 0, "truncado"},
        ExtentCase{"ico_zeros", Format::Ico, std::string(6, '\0'), kTwoGiB, 0, "no es un archivo de icono"},
        ExtentCase{"wmf_fits", Format::Wmf, WmfHead(50), 1000, 1000, ""},
        ExtentCase{"wmf_beyond_limit", Format::Wmf, WmfHead(50), kTwoGiB, 0, "demasiado grande para un metarchivo"},
        ExtentCase{"wmf_stated_size_beyond_file", Format::Wmf, WmfHead(5000), 1000, 0, "truncado"},
        ExtentCase{"wmf_zeros", Format::Wmf, "", kTwoGiB, 0, "no es un metarchivo de Windows"},
        ExtentCase{"emf_fits", Format::Emf, EmfHead(1000), 1000, 1000, ""},
        ExtentCase{"emf_beyond_limit", Format::Emf, EmfHead(1000), kTwoGiB, 0, "demasiado grande para un metarchivo"},
        ExtentCase{"emf_stated_size_beyond_file", Format::Emf, EmfHead(5000), 1000, 0, "truncado"},
        ExtentCase{"emf_header_record_too_short", Format::Emf,
                   [] {
                     std::string b = EmfHead(1000);
                     Put(b, 4, 8);
                     return b;
                   }(),
                   1000, 0, "la cabecera del metarchivo esta danada"},
        ExtentCase{"emf_zeros", Format::Emf, "", kTwoGiB, 0, "no es un metarchivo mejorado"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string Dir() {
  const fs::path dir = fs::path(VIRELO_GRAPHICS_OUT) / "headers";
  fs::create_directories(dir);
  return dir.string();
}

// A 2 × 2 bitmap of one colour.
std::string SolidBmp(char blue, char green, char red) {
  std::string b = BmpHead(2, 2, 24);
  for (int row = 0; row < 2; ++row) b += std::string{blue, green, red, blue, green, red, '\0', '\0'};
  Put(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

std::uint8_t Red(const std::shared_ptr<const pictures::Picture>& p) {
  return (*std::get<pictures::PictureBitmap>(p->content).rgba)[0];
}

// The same bytes are decoded once while their picture is held, whatever the
// file is called; changed bytes are decoded again, whatever the file's times.
TEST(PictureCache, KeyedOnTheBytes) {
  const std::string a = Dir() + "/a.bmp", b = Dir() + "/b.bmp";
  std::ofstream(a, std::ios::binary | std::ios::trunc) << SolidBmp(0, 0, '\xFF');
  const auto first = pictures::LoadPicture(a);
  EXPECT_EQ(pictures::LoadPicture(a), first);
  fs::copy_file(a, b, fs::copy_options::overwrite_existing);
  EXPECT_EQ(pictures::LoadPicture(b), first);

  struct stat before {};
  ASSERT_EQ(stat(a.c_str(), &before), 0);
  std::ofstream(a, std::ios::binary | std::ios::trunc) << SolidBmp('\xFF', 0, 0);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  const auto rewritten = pictures::LoadPicture(a);
  EXPECT_NE(rewritten, first);
  EXPECT_EQ(Red(first), 255);
  EXPECT_EQ(Red(rewritten), 0);
}

// A hostile metafile is refused once its records take the budget, instead of
// growing memory many times its size.
TEST(PlayerBudget, DrawingBeyondItIsRefused) {
  constexpr std::uint64_t kBudget = 1 << 20;
  pictures::MetafilePlayer shapes(1, 1, pictures::Affine{}, kBudget);
  std::uint64_t drawn = 0;
  try {
    for (; drawn < kBudget; ++drawn) shapes.Rectangle(0, 0, 10, 10);
    ADD_FAILURE() << "no limit";
  } catch (const pictures::BadPicture& e) {
    EXPECT_NE(std::string(e.what()).find("dibuja mas de 1 MiB"), std::string::npos) << e.what();
  }
  // Each rectangle takes at least its record, and not much more.
  EXPECT_LE(drawn * sizeof(pictures::PictureRecord), kBudget);
  EXPECT_GE(drawn, kBudget / (sizeof(pictures::PictureRecord) + 128));

  pictures::MetafilePlayer bitmaps(1, 1, pictures::Affine{}, kBudget);
  const auto pixels = [](int side) {
    return pictures::PictureBitmap{side, side,
                                   std::make_shared<std::vector<std::uint8_t>>(std::size_t(side) * side * 4), true};
  };
  EXPECT_NO_THROW(bitmaps.Bitmap(0, 0, 10, 10, pixels(256)));  // a quarter of it
  EXPECT_THROW(bitmaps.Bitmap(0, 0, 10, 10, pixels(512)), pictures::BadPicture);
}

}  // namespace
}  // namespace virelo::test
