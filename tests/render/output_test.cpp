// The two export functions as a host sees them: encodings, paper, title,
// repeated and reproducible exports, PNG pages, and their failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "render_support.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace virelo::test {
namespace {

namespace fs = std::filesystem;

// Files a failed export may have left in the test's directory.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no set order; sorting lets callers compare the result with
  // a literal list, which must itself be in byte order.
  std::sort(names.begin(), names.end());
  return names;
}

// Stores row1 to rowN through item 0 of the band. The numbers are not padded, so "row3" is the
// third record's whole word and can be looked up as such.
void StoreRows(const char* band, int count) {
  const int32_t b = FindBand(band);
  // ASSERT returns from this helper only. With an unknown band the calling test goes on without
  // records, and its own page checks run against an empty store.
  ASSERT_GE(b, 0) << band;
  for (int i = 1; i <= count; ++i) AgrItem(b, 0, ("row" + std::to_string(i)).c_str());
}

// The encoding is decided for a value as a whole: bytes that form valid UTF-8 are kept, and
// otherwise every byte is converted from Windows-1252. The same word in either form must therefore
// print alike.
TEST(Encoding, Windows1252AndUtf8ValuesPrintTheSameText) {
  // A host title in Windows-1252 too: it becomes the PDF's title.
  InitReport(Fixture("text.rep").c_str(), "Informe del a\xF1o");
  const int32_t fila = FindBand("FILA");
  const struct {
    const char* bytes;
    const char* printed;
  } rows[] = {
      {"A\xF1o", "Año"},
      {"Ni\xF1o", "Niño"},
      {"Descripci\xF3n", "Descripción"},
      {"Año", "Año"},
      {"Niño", "Niño"},
      {"Descripción", "Descripción"},
      {"Precio \x80 5", "Precio € 5"},          // 0x80..0x9F are the code page's own, not Latin-1
      {"\xC3\xB1 y \xF1", "Ã± y ñ"},            // not valid UTF-8 as a whole: every byte is Windows-1252
      {"\xE2\x82\xAC \xE2\x80\x9C", "€ “"},     // multi-byte UTF-8 stays UTF-8
  };
  for (const auto& row : rows) AgrItem(fila, 0, row.bytes);

  const fs::path path = TestDir() / "enc.pdf";
  // The return value is the page count. One page is needed here because only the lines of page 0
  // are compared with the rows.
  ASSERT_EQ(VireloExportPdf(path.c_str()), 1);
  const Pdf pdf = ReadPdf(path);
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_EQ(pdf.title, "Informe del año");
  const std::vector<std::string> lines = pdf.pages[0].Lines();
  // Guards the indexing below. The order matters too: line i must belong to record i, with the
  // summary last.
  ASSERT_EQ(lines.size(), std::size(rows) + 1) << "one line per row and the summary";
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(lines[i], rows[i].printed) << "row " << i;
}

TEST(Encoding, DefinitionTextsInWindows1252PrintAsUtf8) {
  // The last literal is split after \xF1 because a hex escape takes every hex digit that follows
  // it, and the "a" would be read as part of the number. The "o" and "n" after the other escapes
  // are not hex digits, so those need no split.
  const std::string definition = WriteFile("cp1252.rep",
                                           "MEDIDA MILIMETROS\n"
                                           "TITULO 'Se\xF1or'\n"
                                           "BANDA CAB ENCPAGINA ALTO 10\n"
                                           "  CAMPO T SISTEMA VALOR TITREP ANCHO 80\n"
                                           "  CAMPO C CONSTANTE VALOR 'Cami\xF3n' MARGEN 100 0 ANCHO 80\n"
                                           "BANDA FILA DETALLE ALTO 6\n"
                                           "  CAMPO V VALOR 'Pi\xF1" "a' ANCHO 80\n");
  // No host title is passed, so TITULO supplies both the PDF title and the TITREP field. No
  // records are stored either, and the page header alone prints, which is why both texts looked up
  // below stand in the CAB band.
  InitReport(definition.c_str(), nullptr);
  const fs::path path = TestDir() / "def.pdf";
  ASSERT_EQ(VireloExportPdf(path.c_str()), 1);
  const Pdf pdf = ReadPdf(path);
  EXPECT_EQ(pdf.title, "Señor");
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_NE(pdf.pages[0].Find("Señor"), nullptr);
  EXPECT_NE(pdf.pages[0].Find("Camión"), nullptr);
}

// The clause is pasted after PAPEL in the definition. The sizes follow from 72 points to the inch:
// A4 is 210 mm wide, and 210 / 25.4 * 72 = 595.276; CARTA is 8.5 by 11 inches, so 612 by 792.
struct PaperCase {
  const char* clause;
  double width, height;  // points
};

class Paper : public ::testing::TestWithParam<PaperCase> {};

TEST_P(Paper, EveryPageHasThePaperSize) {
  const PaperCase& c = GetParam();
  const std::string definition = WriteFile("paper.rep", std::string("MEDIDA MILIMETROS\nPAPEL ") + c.clause +
                                                            "\nMARGEN 10 10 10 10\n"
                                                            "BANDA FILA DETALLE ALTO 5\n"
                                                            "  CAMPO N ANCHO 40 ALTO 5\n");
  InitReport(definition.c_str(), nullptr);
  // The rows take 60 * 5 = 300 mm. A4 has 297 - 20 = 277 mm between its margins, which holds 55
  // rows; the 150 mm paper has 130 mm, which holds 26 rows and so needs three pages.
  StoreRows("FILA", 60);  // two pages at least on every size
  const fs::path path = TestDir() / "paper.pdf";
  const int32_t pages = VireloExportPdf(path.c_str());
  const Pdf pdf = ReadPdf(path);
  ASSERT_GE(pdf.pages.size(), 2u);
  EXPECT_EQ(pages, static_cast<int32_t>(pdf.pages.size()));
  for (const PdfPage& page : pdf.pages) {
    EXPECT_NEAR(page.width, c.width, 0.01);
    EXPECT_NEAR(page.height, c.height, 0.01);
  }
}

// GoogleTest allows only letters, digits and underscores in a parameter name, and "100 150" has a
// space. The name is chosen by position, so the custom size has to stay third in the list.
INSTANTIATE_TEST_SUITE_P(Output, Paper,
                         ::testing::Values(PaperCase{"A4", 595.276, 841.890}, PaperCase{"CARTA", 612, 792},
                                           PaperCase{"100 150", 100 * kPtPerMm, 150 * kPtPerMm}),
                         [](const auto& info) { return info.index == 2 ? std::string("custom") : info.param.clause; });

// Sizes a host gives are checked as they come in: the paper stays as it was
// and the message names the paper; nothing non-finite reaches the PDF.
TEST(Output, HostSizesOutOfRangeKeepThePaperAndTheFont) {
  const double inf = std::numeric_limits<double>::infinity();
  // A refused size must leave both sides of the 100 by 150 mm paper alone, even when just one of
  // them is out of range. The last case is accepted and shows that the check does not refuse
  // everything.
  const struct {
    double width, length;
    const char* message;  // how it starts; empty: none
    double expectWidthMm, expectLengthMm;
  } cases[] = {
      {std::nan(""), std::nan(""), "ERROR: Tamano de papel fuera de rango: nan x nan", 100, 150},
      {inf, 200, "ERROR: Tamano de papel fuera de rango: inf x 200", 100, 150},
      {1e308, 1e308, "ERROR: Tamano de papel fuera de rango: 1e+308", 100, 150},
      {0, 0, "ERROR: Tamano de papel fuera de rango: 0 x 0", 100, 150},
      {-1, -1, "ERROR: Tamano de papel fuera de rango: -1 x -1", 100, 150},
      {120, 1e9, "ERROR: Tamano de papel", 100, 150},  // the width alone is not taken either
      {120, 180, "", 120, 180},
  };
  const std::string definition = WriteFile("paper.rep",
                                           "MEDIDA MILIMETROS\nPAPEL 100 150\nMARGEN 10 10 10 10\n"
                                           "BANDA FILA DETALLE ALTO 5\n  CAMPO N ANCHO 40 ALTO 5\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    InitReport(definition.c_str(), nullptr);
    // A new collector for each case keeps the messages of one case out of the exact count made for
    // the next.
    Messages messages;
    // SetPage comes before SetFont because the messages are compared in order, with the paper's
    // first.
    SetPage(c.width, c.length);
    SetFont("ARIAL", 4444405, 0);  // refused: the size stays, the name and colour are taken
    StoreRows("FILA", 3);
    const fs::path path = TestDir() / "paper.pdf";
    ASSERT_EQ(VireloExportPdf(path.c_str()), 1);
    const Pdf pdf = ReadPdf(path);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_NEAR(pdf.pages[0].width, c.expectWidthMm * kPtPerMm, 0.01);
    EXPECT_NEAR(pdf.pages[0].height, c.expectLengthMm * kPtPerMm, 0.01);
    // The text still has to print after the font size was refused, not just the page come out in
    // the right size.
    EXPECT_NE(pdf.pages[0].Find("row3"), nullptr);
    // The refused font gives a message in each case, the paper only where it was refused. The 120
    // by 180 case thus expects one message and the others two.
    std::vector<std::string> expected;
    if (*c.message) expected.push_back(c.message);
    expected.push_back("ERROR: Tamano de fuente fuera de rango: 4444405 (hasta 1000 puntos)");
    ASSERT_EQ(messages.All().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // rfind with position 0 tests for a prefix. The paper entries list only the start of the
      // message, such as "1e+308" without the length that follows.
      EXPECT_EQ(messages.All()[i].rfind(expected[i], 0), 0u) << messages.All()[i];
    }
  }
}

TEST(Output, PdfTitleIsTheReportTitle) {
  const struct {
    const char* host;
    const char* expected;
  } cases[] = {
      {nullptr, "Paginas"},                // the definition's TITULO
      {"", "Paginas"},                     // an empty title keeps it
      {"Ventas del día", "Ventas del día"},  // a host title replaces it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host ? c.host : "(null)");
    InitReport(Fixture("pages.rep").c_str(), c.host);
    const fs::path path = TestDir() / "title.pdf";
    ASSERT_EQ(VireloExportPdf(path.c_str()), 1);
    const Pdf pdf = ReadPdf(path);
    EXPECT_EQ(pdf.title, c.expected);
    ASSERT_EQ(pdf.pages.size(), 1u);
    // A prefix is compared because the page number stands on the same line of the header, after
    // the title.
    EXPECT_EQ(pdf.pages[0].Lines().front().rfind(c.expected, 0), 0u) << "the header prints the same title";
  }
}

// On this fixture page 1 holds 47 rows and the following pages 51, so 120 rows split into 47 + 51
// + 22 and make three pages. An export that used up the records would give a different count the
// second time.
TEST(Output, SecondExportOfTheSameStoreGivesTheSameText) {
  InitReport(Fixture("pages.rep").c_str(), nullptr);
  StoreRows("FILA", 120);
  const fs::path first = TestDir() / "first.pdf", second = TestDir() / "second.pdf";
  ASSERT_EQ(VireloExportPdf(first.c_str()), 3);
  ASSERT_EQ(VireloExportPdf(second.c_str()), 3) << "the records stay in the store";
  const Pdf a = ReadPdf(first), b = ReadPdf(second);
  ASSERT_EQ(a.pages.size(), 3u);
  ASSERT_EQ(b.pages.size(), 3u);
  for (std::size_t p = 0; p < a.pages.size(); ++p) {
    EXPECT_EQ(a.pages[p].text, b.pages[p].text) << "page " << p + 1;
    // Two pages without text would also be equal, so each page must be shown to hold rows.
    EXPECT_NE(a.pages[p].text.find("row"), std::string::npos);
  }
}

TEST(Output, SourceDateEpochMakesExportsByteIdentical) {
  ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0);  // 2023-11-14 22:13:20 UTC
  InitReport(Fixture("text.rep").c_str(), "Fijo");
  StoreRows("FILA", 80);
  const fs::path first = TestDir() / "a.pdf", second = TestDir() / "b.pdf";
  ASSERT_EQ(VireloExportPdf(first.c_str()), 2);
  ASSERT_EQ(VireloExportPdf(second.c_str()), 2);
  const std::string a = ReadBytes(first), b = ReadBytes(second);
  // Rules out two empty or cut-off files, which would compare equal below.
  ASSERT_GT(a.size(), 1000u);
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not the bytes of
  // two PDFs.
  EXPECT_TRUE(a == b) << "the two files differ";
  const Pdf pdf = ReadPdf(first);
  EXPECT_EQ(pdf.created, 1700000000);
  EXPECT_EQ(pdf.modified, 1700000000);
  ASSERT_EQ(pdf.pages.size(), 2u);
  // At 22:13:20 UTC it is already the 15th in zones two hours or more to the east, so the expected
  // 14/11 is the UTC date. The line is the last one of the last page.
  EXPECT_EQ(pdf.pages[1].Lines().back(), "Fecha 14/11/2023") << "printed dates follow the same clock";
}

// There is no InitReport call, so the test holds only while no report is active when it starts.
// Unlike the failures of an active report, this one is silent: the result alone tells the host.
TEST(Output, NoActiveReportGivesMinusOneAndNoMessage) {
  Messages messages;
  const fs::path dir = TestDir();
  EXPECT_EQ(VireloExportPdf((dir / "none.pdf").c_str()), -1);
  EXPECT_EQ(VireloExportPng((dir / "none-%d.png").c_str(), 50), -1);
  EXPECT_TRUE(messages.All().empty());
  EXPECT_TRUE(FilesIn(dir).empty());
}

TEST(Output, UnwritablePathGivesMinusOneAndOneMessageNamingIt) {
  const fs::path dir = TestDir();
  // A directory under the output name cannot be replaced by a file. It is also the only entry the
  // directory may hold after each failure, which shows as well that the "missing" directory was
  // not created.
  fs::create_directory(dir / "taken.pdf");
  const fs::path cases[] = {
      dir / "missing" / "out.pdf",  // no such directory
      dir / "taken.pdf",            // a directory stands there
  };
  InitReport(Fixture("text.rep").c_str(), nullptr);
  StoreRows("FILA", 3);
  for (const fs::path& path : cases) {
    SCOPED_TRACE(path.string());
    Messages messages;
    EXPECT_EQ(VireloExportPdf(path.c_str()), -1);
    ASSERT_EQ(messages.All().size(), 1u);
    EXPECT_NE(messages.All()[0].find(path.string()), std::string::npos) << messages.All()[0];
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"taken.pdf"}) << "no partial file left behind";
  }
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, which
// IsPdf then turns down.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The header must stand at the very start and the end marker somewhere after it, so a document cut
// off before its end does not pass.
bool IsPdf(const std::string& bytes) { return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF") != std::string::npos; }

// What stands at the name is kept as what it is: links stay links and their
// file gets the PDF, devices and FIFOs take it in place, anything else is refused.
TEST(Output, TheNodeANameLeadsToKeepsItsKind) {
  const fs::path dir = TestDir();
  InitReport(Fixture("text.rep").c_str(), nullptr);
  StoreRows("FILA", 3);

  // Links, followed to a file that exists or is made.
  std::ofstream(dir / "real.pdf") << "old";
  fs::create_symlink("real.pdf", dir / "link.pdf");
  fs::create_symlink(dir / "link.pdf", dir / "chain.pdf");
  fs::create_symlink("new.pdf", dir / "dangling.pdf");
  const struct {
    const char* name;
    const char* lands;  // the file that gets the PDF
  } links[] = {
      {"link.pdf", "real.pdf"},      // relative link
      {"chain.pdf", "real.pdf"},     // a link to a link, absolute
      {"dangling.pdf", "new.pdf"},   // its file is made
  };
  for (const auto& c : links) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / "real.pdf") << "old";
    Messages messages;
    EXPECT_EQ(VireloExportPdf((dir / c.name).c_str()), 1);
    EXPECT_TRUE(messages.All().empty());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / c.name))) << "the link stays a link";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.lands)));
    EXPECT_TRUE(IsPdf(Contents(dir / c.lands)));
  }
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"chain.pdf", "dangling.pdf", "link.pdf", "new.pdf", "real.pdf"}))
      << "no partial file left behind";

  // A FIFO with a reader gets the document in place.
  const fs::path fifo = dir / "fifo.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  {
    // Open before the export, so that a reader is there when it opens; read
    // until the writer has come and gone.
    const int reading = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reading, 0) << std::strerror(errno);
    auto reader = std::async(std::launch::async, [reading] {
      std::string got;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < until) {
        pollfd p{reading, POLLIN, 0};
        poll(&p, 1, 100);
        char buffer[4096];
        const ssize_t n = read(reading, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        if (n == 0 && !got.empty()) break;  // the writer closed
      }
      return got;
    });
    Messages messages;
    EXPECT_EQ(VireloExportPdf(fifo.c_str()), 1);
    EXPECT_TRUE(IsPdf(reader.get()));
    close(reading);
    EXPECT_TRUE(messages.All().empty());
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  }

  // A socket is refused.
  const fs::path socketPath = dir / "socket.pdf";
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);

  // Devices as the system has them; making them needs root.
  const fs::path null = dir / "null.pdf", full = dir / "full.pdf";
  const bool devices = mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                       mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;

  const struct {
    fs::path path;
    int result;
    const char* message;  // after "ERROR: No se puede escribir <path>: "; empty for none
  } nodes[] = {
      {fifo, -1, "No such device or address"},  // nobody reads it: refused at once, not waited on
      {socketPath, -1, "no es un archivo, un dispositivo ni una FIFO"},
      {null, 1, ""},
      {full, -1, "No space left on device"},
  };
  for (const auto& c : nodes) {
    if (!devices && (c.path == null || c.path == full)) continue;
    SCOPED_TRACE(c.path.string());
    const fs::file_type before = fs::symlink_status(c.path).type();
    Messages messages;
    EXPECT_EQ(VireloExportPdf(c.path.c_str()), c.result);
    if (*c.message) {
      EXPECT_EQ(messages.All(), std::vector<std::string>{"ERROR: No se puede escribir " + c.path.string() + ": " + c.message});
    } else {
      EXPECT_TRUE(messages.All().empty());
    }
    EXPECT_EQ(fs::symlink_status(c.path).type(), before) << "the node is not replaced";
  }
  close(sock);
  if (!devices) GTEST_SKIP() << "device nodes need root; the links, FIFO and socket were checked";
}

// Failures name the file the host gave, with the system's reason.
TEST(Output, FailuresNameTheHostsFileWithTheSystemsReason) {
  const fs::path dir = TestDir();
  InitReport(Fixture("text.rep").c_str(), nullptr);
  StoreRows("FILA", 2);
  // A name the system takes, whose partial file beside it is too long to make.
  const fs::path longName = dir / (std::string(250, 'n') + ".pdf");
  std::ofstream(longName) << "old";
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {dir / "missing" / "out.pdf", "ERROR: No se puede escribir " + (dir / "missing" / "out.pdf").string() + ": No such file or directory"},
      {longName, "ERROR: No se puede escribir " + longName.string() + ": File name too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    Messages messages;
    EXPECT_EQ(VireloExportPdf(c.path.c_str()), -1);
    EXPECT_EQ(messages.All(), std::vector<std::string>{c.message});
  }
  EXPECT_EQ(Contents(longName), "old") << "the file is left as it was";

  // No name at all says so.
  const struct {
    const char* name;
    bool png;
    const char* message;
  } unnamed[] = {
      {nullptr, false, "ERROR: Falta el nombre del archivo PDF"},
      {"", false, "ERROR: Falta el nombre del archivo PDF"},
      {nullptr, true, "ERROR: Falta el nombre de los archivos PNG de las paginas"},
      {"", true, "ERROR: Falta el nombre de los archivos PNG de las paginas"},
  };
  for (const auto& c : unnamed) {
    SCOPED_TRACE(std::string(c.png ? "PNG " : "PDF ") + (c.name ? "empty" : "NULL"));
    Messages messages;
    EXPECT_EQ(c.png ? VireloExportPng(c.name, 50) : VireloExportPdf(c.name), -1);
    EXPECT_EQ(messages.All(), std::vector<std::string>{c.message});
  }
}

class Png : public ::testing::TestWithParam<int> {};

TEST_P(Png, OnePngPerPageAtTheResolution) {
  const int dpi = GetParam();
  InitReport(Fixture("pages.rep").c_str(), nullptr);
  // Page 1 takes 47 of the rows and page 2 the remaining 13.
  StoreRows("FILA", 60);  // two pages
  const fs::path dir = TestDir();
  ASSERT_EQ(VireloExportPng((dir / "page-%d.png").c_str(), dpi), 2);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"page-1.png", "page-2.png"}));
  // Sizes are rounded up, so a partly covered pixel still counts. At 50 dpi A4 is 595.276 * 50 /
  // 72 = 413.4 by 584.6, which gives 414 by 585 pixels.
  const int width = static_cast<int>(std::ceil(595.276 * dpi / 72)), height = static_cast<int>(std::ceil(841.89 * dpi / 72));
  for (const char* name : {"page-1.png", "page-2.png"}) {
    const PngSize size = ReadPngSize(dir / name);
    EXPECT_EQ(size.width, width) << name;
    EXPECT_EQ(size.height, height) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Output, Png, ::testing::Values(50, 72, 150));

// PNG pages go to their nodes as a PDF does: a link's file is replaced, a
// FIFO nobody reads is refused at once (not waited on), no partial is left.
TEST(Output, PngPagesKeepTheNodesTheirNamesLeadTo) {
  const fs::path dir = TestDir();
  InitReport(Fixture("text.rep").c_str(), nullptr);
  StoreRows("FILA", 3);
  std::ofstream(dir / "real.png") << "old";
  // Pages are numbered from 1, so p-1.png is the name that the pattern p-%d.png gives for the only
  // page. The FIFO below is placed under q-1.png in the same way.
  fs::create_symlink("real.png", dir / "p-1.png");
  ASSERT_EQ(mkfifo((dir / "q-1.png").c_str(), 0600), 0) << std::strerror(errno);
  {
    Messages messages;
    EXPECT_EQ(VireloExportPng((dir / "p-%d.png").c_str(), 30), 1);
    EXPECT_TRUE(messages.All().empty());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "p-1.png"))) << "the link stays a link";
    // A PNG file starts with one non-text byte followed by the letters PNG. The old content would
    // give "ld" here.
    EXPECT_EQ(Contents(dir / "real.png").substr(1, 3), "PNG");
  }
  {
    Messages messages;
    // Runs on another thread so that the test can notice an export that is still waiting after 20
    // seconds; called directly, it would wait along with it.
    auto future = std::async(std::launch::async, [&] { return VireloExportPng((dir / "q-%d.png").c_str(), 30); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the export waits for a reader";
    EXPECT_EQ(future.get(), -1);
    ASSERT_EQ(messages.All().size(), 1u);
    EXPECT_NE(messages.All()[0].find("q-1.png: No such device or address"), std::string::npos) << messages.All()[0];
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "q-1.png")));
  }
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"p-1.png", "q-1.png", "real.png"})) << "no partial file left behind";
}

TEST(Output, PngPatternPercentSignsAndFailures) {
  InitReport(Fixture("text.rep").c_str(), nullptr);
  StoreRows("FILA", 2);
  const fs::path dir = TestDir();
  {
    Messages messages;
    EXPECT_EQ(VireloExportPng((dir / "100%%-%d.png").c_str(), 30), 1);
    EXPECT_TRUE(messages.All().empty());
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"100%-1.png"});
    fs::remove(dir / "100%-1.png");
  }
  // printf's widths: spaces or zeros before the number, a number wider than them kept whole.
  const struct {
    const char* pattern;
    std::vector<std::string> files;
  } widths[] = {
      {"p-%03d.png", {"p-001.png", "p-002.png"}},
      {"p-%2d.png", {"p- 1.png", "p- 2.png"}},
      {"%%%01d%%.png", {"%1%.png", "%2%.png"}},
      {"p-%012d.png", {"p-000000000001.png", "p-000000000002.png"}},
  };
  StoreRows("FILA", 60);  // a second page
  for (const auto& c : widths) {
    SCOPED_TRACE(c.pattern);
    Messages messages;
    EXPECT_EQ(VireloExportPng((dir / c.pattern).c_str(), 10), 2);
    EXPECT_TRUE(messages.All().empty());
    EXPECT_EQ(FilesIn(dir), c.files);
    for (const std::string& f : FilesIn(dir)) fs::remove(dir / f);
  }
  const struct {
    const char* pattern;
    int dpi;
    const char* named;  // what the message must name
  } invalid[] = {
      {"p-%3s.png", 50, "p-%3s.png"},            // a width on another conversion
      {"p-%100d.png", 50, "p-%100d.png"},        // wider than any name
      {"p-%-3d.png", 50, "p-%-3d.png"},          // printf's other flags
      {"p-%03d-%d.png", 50, "p-%03d-%d.png"},    // two page numbers
      {"page.png", 50, "page.png"},              // no page number
      {"p-%d-%d.png", 50, "p-%d-%d.png"},        // two
      {"p-%s-%d.png", 50, "p-%s-%d.png"},        // another conversion
      {"p-%d%", 50, "p-%d%"},                    // a lone % at the end
      {"p-%d.png", 0, "ppp"},                    // no resolution
      {"p-%d.png", 100000, "ppp"},               // beyond any printer
      {"missing/p-%d.png", 50, "missing/p-1.png"},  // no such directory
  };
  for (const auto& c : invalid) {
    SCOPED_TRACE(std::string(c.pattern) + " at " + std::to_string(c.dpi));
    Messages messages;
    EXPECT_EQ(VireloExportPng((dir / c.pattern).c_str(), c.dpi), -1);
    ASSERT_EQ(messages.All().size(), 1u);
    EXPECT_NE(messages.All()[0].find(c.named), std::string::npos) << messages.All()[0];
    EXPECT_TRUE(FilesIn(dir).empty());
  }
}

}  // namespace
}  // namespace virelo::test
