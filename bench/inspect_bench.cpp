// `virelo inspect` on definitions of many fields, timed as a user runs it: a
// process per run, its wall time and its peak resident memory (the kernel's
// own count, from wait4). Writes the definitions first, so the figures can be
// taken again anywhere:
//
//   build/bench/virelo_inspect_bench                       # 30,000 and 100,000 fields, 5 runs each
//   build/bench/virelo_inspect_bench --fields 100000 --runs 9 --json
//   build/bench/virelo_inspect_bench --virelo OTHER/virelo # another build, against the same files
//   build/bench/virelo_inspect_bench --fields 100000 --write big.rep   # only write the definition
//
// The target at 100,000 fields: at most 1 s and 150 MB (10^6 bytes) at the peak.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Bands of a hundred fields each in the shapes a real report has: page
// header, title, detail, then groups of a sub-detail with its group header
// and footer and a child band, sub-details nested in pairs; summary and page
// footer last. The fields cycle through every kind and the clauses each
// kind takes, in a grid that fits the band.
std::string Definition(int fields) {
  std::string text =
      "TITULO 'Inspect bench'\nMEDIDA MILIMETROS\nPAPEL A4\nMARGEN 15 10 15 10\nFUENTE ARIAL 10\n";
  constexpr int kPerBand = 100;
  const int bands = (fields + kPerBand - 1) / kPerBand;
  std::vector<std::string> heads;
  for (int b = 0; b < bands; ++b) {
    const std::string n = std::to_string(b);
    std::string head;
    if (b == 0) {
      head = "BANDA CAB ENCPAGINA";
    } else if (b == 1) {
      head = "BANDA TIT TITULO FUENTE 'Liberation Serif' 12 AZUL NEGRITA";
    } else if (b == 2) {
      head = "BANDA DET DETALLE";
    } else if (b == bands - 1 && b > 4) {
      head = "BANDA PIE PIEPAGINA";
    } else if (b == bands - 2 && b > 4) {
      head = "BANDA RES RESUMEN AVANCE PAGINA";
    } else {
      // Groups of four: header, footer, the sub-detail taking them, its child band.
      const int g = (b - 3) / 4, k = (b - 3) % 4;
      const std::string gn = std::to_string(g);
      if (k == 0) head = "BANDA H" + gn + " ENCGRUPO";
      if (k == 1) head = "BANDA P" + gn + " PIEGRUPO ALPIE";
      if (k == 2) {
        head = "BANDA S" + gn + " SUBDETALLE ENCABEZADO H" + gn + " PIE P" + gn;
        if (g % 2 == 1) head += " MASTER S" + std::to_string(g - 1);
      }
      if (k == 3) head = "BANDA C" + gn + " HIJA MASTER S" + gn + " FUENTE COURIER 9";
    }
    text += head + " ALTO 60\n";
    for (int j = 0; j < kPerBand; ++j) {
      const int f = b * kPerBand + j;
      if (f >= fields) break;
      const std::string name = "F" + std::to_string(f);
      const std::string place =
          " MARGEN " + std::to_string(j % 10 * 18) + " " + std::to_string(j / 10 * 6) + " ANCHO 17 ALTO ";
      switch (f % 10) {
        case 0: text += "  CAMPO " + name + " VALOR 'Importe " + name + "' FORMATO '#,##0.00' JUSTIFICACION DERECHA"; break;
        case 1: text += "  CAMPO " + name + " FUENTE ARIAL 9 NEGRITA EXPANDE VERTICAL"; break;
        case 2: text += "  CAMPO " + name + " SISTEMA VALOR 'Página ' VALOR NUMPAG"; break;
        case 3: text += "  CAMPO " + name + " CONSTANTE VALOR 'Total " + name + "' TIPO N"; break;
        case 4: text += "  CAMPO " + name + " FIGURA TIPO LINEAHOR PLUMA RAYAS 2 ROJO"; break;
        case 5: text += "  CAMPO " + name + " BARRAS TIPO CODIGO128"; break;
        case 6: text += "  CAMPO " + name + " IMAGEN CENTRADO"; break;
        case 7: text += "  CAMPO " + name + " PARTIR"; break;
        case 8: text += "  CAMPO " + name + " VALOR 'Año " + name + "' FUENTE COURIER 8 ROJO SUBRAYADO"; break;
        case 9: text += "  CAMPO " + name + " JUSTIFICACION CENTRO EXPANDE HORIZONTAL"; break;
      }
      text += place + (f % 10 == 4 ? "1" : "5") + (f % 10 == 5 ? " AUTOANCHO 11\n" : "\n");
    }
  }
  return text;
}

struct Run {
  double seconds;
  double peakMib;
  int status;
};

Run Time(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
    std::exit(2);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss / 1024.0,  // KiB
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

struct Spread {
  double median, min, max;
};

Spread Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

int Usage() {
  std::fprintf(stderr,
               "usage: virelo_inspect_bench [--fields N]... [--runs R] [--json] [--virelo PATH] [--write FILE]\n");
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  int runs = 5;
  bool json = false;
  std::string virelo = VIRELO_CLI, write;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--fields" && hasValue) {
      sizes.push_back(std::atoi(argv[++i]));
    } else if (a == "--runs" && hasValue) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--virelo" && hasValue) {
      virelo = argv[++i];
    } else if (a == "--write" && hasValue) {
      write = argv[++i];
    } else if (a == "--json") {
      json = true;
    } else {
      return Usage();
    }
  }
  if (sizes.empty()) sizes = {30'000, 100'000};

  if (!write.empty()) {
    std::ofstream(write, std::ios::binary) << Definition(sizes.back());
    return 0;
  }

  char folder[] = "/tmp/virelo-inspect-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("mkdtemp");
    return 2;
  }
  std::printf("%s inspect%s: %d runs after a warm-up; wall time and peak RSS, median (min-max)\n", virelo.c_str(),
              json ? " --json" : "", runs);
  std::printf("%8s  %10s  %-24s  %-24s\n", "fields", "definition", "wall s", "peak RSS MiB");
  bool allExited = true;
  for (const int fields : sizes) {
    const std::string path = std::string(folder) + "/fields-" + std::to_string(fields) + ".rep";
    const std::string text = Definition(fields);
    std::ofstream(path, std::ios::binary) << text;
    std::vector<std::string> args = {virelo, "inspect", path};
    if (json) args.push_back("--json");
    Time(args);  // warm-up: the binary and the file in the page cache
    std::vector<double> seconds, peaks;
    for (int r = 0; r < runs; ++r) {
      const Run run = Time(args);
      if (run.status != 0) {
        std::fprintf(stderr, "inspect of %d fields exited %d\n", fields, run.status);
        allExited = false;
      }
      seconds.push_back(run.seconds);
      peaks.push_back(run.peakMib);
    }
    const Spread t = Of(seconds), m = Of(peaks);
    char time[64], peak[64];
    std::snprintf(time, sizeof time, "%.3f (%.3f-%.3f)", t.median, t.min, t.max);
    std::snprintf(peak, sizeof peak, "%.1f (%.1f-%.1f)", m.median, m.min, m.max);
    std::printf("%8d  %7.1f MB  %-24s  %-24s", fields, text.size() / 1e6, time, peak);
    if (fields == 100'000) {
      const bool met = t.median <= 1.0 && m.median * 1024 * 1024 <= 150e6;
      std::printf("  target <= 1 s, <= 150 MB (143 MiB): %s", met ? "met" : "missed");
    }
    std::printf("\n");
    std::filesystem::remove(path);
  }
  std::filesystem::remove(folder);
  return allExited ? 0 : 1;
}
