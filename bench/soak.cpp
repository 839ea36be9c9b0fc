// A till's day in one process, through the exports: receipt after receipt
// exported to PDF files, or printed to a queue. Every EVERY receipts one line
// of the process's figures (RSS, open descriptors, mapped shared libraries,
// threads, elapsed time); at the end whether each stayed flat, and whether the
// receipts hold their own text.
//
//   virelo_soak receipts DEFINITION N EVERY OUTDIR
//   virelo_soak print DEFINITION N EVERY PRINTER SPOOLDIR
//
// receipts: exports N receipts into OUTDIR (most into a few files replaced
// over and over, a sample kept under names of their own) and reads the sample
// back with pdftotext. print: prints N receipts on PRINTER, follows every job
// to its end, then reads each document the server kept in SPOOLDIR (cupsd with
// PreserveJobFiles) and counts the receipts that arrived exactly once.
// Exit status 1 when a receipt is missing, doubled or holds other text, when
// the library showed a message, or when descriptors, mapped libraries or
// threads grew.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace {

int g_messages = 0;

void VIRELO_CALL count_message(const char* text, void*) {
  if (++g_messages <= 5) std::fprintf(stderr, "message: %s\n", text);
}

// --- the receipts: each one's content follows from its number ---------------

std::string receipt_number(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "Recibo %06d", n);
  return text;
}

int line_count(int n) { return 1 + n % 5; }

std::string article(int n, int line) {
  char text[32];
  std::snprintf(text, sizeof text, "Art %06d-%d", n, line);
  return text;
}

int quantity(int n, int line) { return (n + line) % 9 + 1; }
double price(int n, int line) { return static_cast<double>((n * 37 + line * 11) % 10000) / 100.0; }

std::string total_text(int n) {
  double total = 0;
  for (int k = 1; k <= line_count(n); ++k) total += quantity(n, k) * price(n, k);
  char text[48];
  std::snprintf(text, sizeof text, "Total %.2f", total);
  return text;
}

struct Bands {
  int32_t header = -1, line = -1, summary = -1;
  int32_t number = -1, article = -1, quantity = -1, price = -1, total = -1;
};

// A till reads its definition now and then and starts afresh in between.
bool fill(const char* definition, int n, Bands& b) {
  if (n % 5 == 1 || b.header < 0) {
    InitReport(definition, nullptr);
    b.header = FindBand("CAB");
    b.line = FindBand("LINEA");
    b.summary = FindBand("TOT");
    b.number = FindItem(b.header, "NUMERO");
    b.article = FindItem(b.line, "ARTICULO");
    b.quantity = FindItem(b.line, "CANTIDAD");
    b.price = FindItem(b.line, "IMPORTE");
    b.total = FindItem(b.summary, "TOTAL");
    if (std::min({b.number, b.article, b.quantity, b.price, b.total}) < 0) {
      std::fprintf(stderr, "%s lacks the bands or items of a receipt\n", definition);
      return false;
    }
  } else {
    NewRep();
  }
  AgrItem(b.header, b.number, receipt_number(n).c_str());
  char text[32];
  for (int k = 1; k <= line_count(n); ++k) {
    AgrItem(b.line, b.article, article(n, k).c_str());
    std::snprintf(text, sizeof text, "%d", quantity(n, k));
    AgrItem(b.line, b.quantity, text);
    std::snprintf(text, sizeof text, "%.2f", price(n, k));
    AgrItem(b.line, b.price, text);
  }
  AgrItem(b.summary, b.total, total_text(n).c_str());
  return true;
}

std::string pdf_text(const std::string& path) {
  const std::string command = "pdftotext -layout '" + path + "' - 2>/dev/null";
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, got);
    pclose(p);
  }
  return text;
}

// The receipt numbers a text names, in order.
std::vector<int> numbers_in(const std::string& text) {
  std::vector<int> found;
  const std::string key = "Recibo ";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const char* digits = text.c_str() + at + key.size();
    if (*digits >= '0' && *digits <= '9') found.push_back(std::atoi(digits));
  }
  return found;
}

// "" when the text is receipt n's and no other's, else what is wrong.
std::string not_own_text(const std::string& text, int n) {
  for (int other : numbers_in(text)) {
    if (other != n) return "names " + receipt_number(other);
  }
  std::vector<std::string> wanted{receipt_number(n), total_text(n)};
  for (int k = 1; k <= line_count(n); ++k) wanted.push_back(article(n, k));
  for (const std::string& w : wanted) {
    if (text.find(w) == std::string::npos) return "lacks '" + w + "'";
  }
  return "";
}

// --- the process's figures ------------------------------------------------------

struct Figures {
  int count;
  long rss_kb, fds, libs, threads;
  double seconds;
};

long status_field(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
      return std::atol(line.c_str() + length + 1);
  }
  return -1;
}

long open_descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  long n = 0;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(dir);
  return n - 1;  // the one reading the folder
}

long mapped_libraries() {
  std::ifstream in("/proc/self/maps");
  std::set<std::string> paths;
  std::string line;
  while (std::getline(in, line)) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    const size_t base = path.rfind('/');
    if (path.find(".so", base) != std::string::npos) paths.insert(path);
  }
  return static_cast<long>(paths.size());
}

class Meter {
 public:
  explicit Meter(const char* unit) : unit_(unit), start_(std::chrono::steady_clock::now()) {}

  void take(int count) {
    const Figures f{count, status_field("VmRSS"), open_descriptors(), mapped_libraries(), status_field("Threads"),
                    seconds()};
    seen_.push_back(f);
    std::printf("%s %6d  rss_kb %7ld  fds %3ld  libs %3ld  threads %3ld  elapsed_s %8.2f\n", unit_, f.count, f.rss_kb,
                f.fds, f.libs, f.threads, f.seconds);
    std::fflush(stdout);
  }

  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

  // Last against the checkpoint nearest a tenth of the run, once start-up is
  // over (5,000 of 50,000). RSS may wander by allocator slack (up to 1 MB or
  // 5 %); descriptors, libraries and threads must come back to the same
  // number. Returns false when one of those grew.
  bool verdict() const {
    if (seen_.empty()) return true;
    const Figures& last = seen_.back();
    const Figures* ref = &seen_.front();
    for (const Figures& f : seen_) {
      if (std::abs(f.count - last.count / 10) < std::abs(ref->count - last.count / 10)) ref = &f;
    }
    std::printf("figures: first at %d, reference at %d, last at %d\n", seen_.front().count, ref->count, last.count);
    bool steady = true;
    const struct {
      const char* name;
      long Figures::*field;
      bool counted;  // must not grow at all
    } kFigures[] = {{"rss_kb", &Figures::rss_kb, false},
                    {"fds", &Figures::fds, true},
                    {"libs", &Figures::libs, true},
                    {"threads", &Figures::threads, true}};
    for (const auto& k : kFigures) {
      long lo = last.*k.field, hi = lo;
      for (const Figures& f : seen_) {
        lo = std::min(lo, f.*k.field);
        hi = std::max(hi, f.*k.field);
      }
      const long grew = last.*k.field - ref->*k.field;
      const bool flat = k.counted ? grew <= 0 : grew <= std::max(1024L, ref->*k.field / 20);
      if (k.counted && !flat) steady = false;
      std::printf("%-8s first %7ld  reference %7ld  last %7ld  min %7ld  max %7ld  %s\n", k.name,
                  seen_.front().*k.field, ref->*k.field, last.*k.field, lo, hi, flat ? "flat" : "GREW");
    }
    return steady;
  }

 private:
  const char* unit_;
  std::chrono::steady_clock::time_point start_;
  std::vector<Figures> seen_;
};

// --- the two runs -------------------------------------------------------------

int run_receipts(const char* definition, int n, int every, const std::string& out) {
  Meter meter("receipt");
  Bands bands;
  const int sample_every = std::max(1, n / 50);
  const int rotating = 8;
  // Most receipts replace one of a few files; the sample keeps its own.
  const auto file_of = [&](int i) {
    char name[64];
    if (i % sample_every == 0)
      std::snprintf(name, sizeof name, "muestra-%06d.pdf", i);
    else
      std::snprintf(name, sizeof name, "recibo-%d.pdf", i % rotating);
    return std::string(name);
  };
  std::vector<int> sample;
  int failed_exports = 0;
  for (int i = 1; i <= n; ++i) {
    if (!fill(definition, i, bands)) return 1;
    if (i % sample_every == 0) sample.push_back(i);
    const int32_t pages = VireloExportPdf((out + "/" + file_of(i)).c_str());
    if (pages != 1 && ++failed_exports <= 5) std::fprintf(stderr, "receipt %d: export gave %d\n", i, pages);
    if (i % every == 0 || i == n) meter.take(i);
  }
  const double exported = meter.seconds();
  const bool steady = meter.verdict();

  // The last receipts of the rotating files stand beside the kept sample.
  for (int i = std::max(1, n - rotating + 1); i <= n; ++i) {
    if (i % sample_every != 0) sample.push_back(i);
  }
  int wrong = 0;
  for (int i : sample) {
    const std::string why = not_own_text(pdf_text(out + "/" + file_of(i)), i);
    if (!why.empty()) {
      ++wrong;
      std::fprintf(stderr, "%s: %s\n", file_of(i).c_str(), why.c_str());
    }
  }
  std::printf("receipts %d  seconds %.2f  failed exports %d  messages %d  sample %zu  sample with other text %d\n", n,
              exported, failed_exports, g_messages, sample.size(), wrong);
  return failed_exports == 0 && g_messages == 0 && wrong == 0 && steady ? 0 : 1;
}

int run_print(const char* definition, int n, int every, const char* printer, const std::string& spool) {
  Meter meter("job");
  Bands bands;
  std::vector<int32_t> jobs;
  int failed = 0;
  for (int i = 1; i <= n; ++i) {
    const bool fresh = i % 5 == 1;
    if (!fill(definition, i, bands)) return 1;
    if (fresh) SetPrinter(printer);
    char where[128] = "";
    const int32_t job = VireloPrintReport(where, sizeof where);
    if (job > 0 && std::strcmp(where, printer) == 0) {
      jobs.push_back(job);
    } else if (++failed <= 5) {
      std::fprintf(stderr, "receipt %d: job %d on '%s'\n", i, job, where);
    }
    if (i % every == 0 || i == n) meter.take(i);
  }
  const bool steady = meter.verdict();

  // Every job to its end, before its document is read.
  std::map<int, int> ends;
  for (int32_t job : jobs) {
    char reason[256] = "";
    const int32_t state = VireloWaitPrintJob(printer, job, 60, reason, sizeof reason);
    if (++ends[state] <= 3 && state != VIRELO_JOB_COMPLETED)
      std::fprintf(stderr, "job %d ended %d: %s\n", job, state, reason);
  }
  const double handed = meter.seconds();

  // What reached the server: each kept document, by the receipt it names.
  std::vector<int> arrived(static_cast<size_t>(n) + 1, 0);
  int documents = 0, foreign = 0;
  if (DIR* dir = opendir(spool.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() < 6 || name[0] != 'd' || name.compare(name.size() - 4, 4, "-001") != 0) continue;
      ++documents;
      const std::string text = pdf_text(spool + "/" + name);
      const std::vector<int> numbers = numbers_in(text);
      const int number = numbers.empty() ? 0 : numbers.front();
      const std::string why = number >= 1 && number <= n ? not_own_text(text, number) : "no receipt of this run";
      if (why.empty()) {
        ++arrived[static_cast<size_t>(number)];
      } else if (++foreign <= 5) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
      }
    }
    closedir(dir);
  } else {
    std::perror(spool.c_str());
    return 1;
  }
  int once = 0, missing = 0, doubled = 0;
  for (int i = 1; i <= n; ++i) {
    if (arrived[static_cast<size_t>(i)] == 1) ++once;
    if (arrived[static_cast<size_t>(i)] == 0) ++missing;
    if (arrived[static_cast<size_t>(i)] > 1) ++doubled;
  }
  std::printf("jobs %d  handed over %zu  failed %d  completed %d  messages %d  seconds to last job's end %.2f\n", n,
              jobs.size(), failed, ends[VIRELO_JOB_COMPLETED], g_messages, handed);
  std::printf("documents %d  exactly once %d  missing %d  duplicated %d  other text %d\n", documents, once, missing,
              doubled, foreign);
  const bool clean = failed == 0 && g_messages == 0 && once == n && documents == n && foreign == 0 &&
                     ends[VIRELO_JOB_COMPLETED] == n;
  return clean && steady ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "receipts" && argc == 6) || (mode == "print" && argc == 7))) {
    std::fprintf(stderr,
                 "usage: %s receipts DEFINITION N EVERY OUTDIR\n"
                 "       %s print DEFINITION N EVERY PRINTER SPOOLDIR\n",
                 argv[0], argv[0]);
    return 2;
  }
  const int n = std::atoi(argv[3]), every = std::atoi(argv[4]);
  if (n < 1 || every < 1) {
    std::fprintf(stderr, "N and EVERY must be positive\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // in order with the faults on stderr
  VireloSetMessageSink(count_message, nullptr);
  return mode == "receipts" ? run_receipts(argv[2], n, every, argv[5]) : run_print(argv[2], n, every, argv[5], argv[6]);
}
