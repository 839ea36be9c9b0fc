// Stores N list-report records through AgrItem and writes the PDF, as a host
// would; prints the same figures line as the peer scripts.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DEFINITION N OUT.pdf\n", argv[0]);
    return 2;
  }
  // Text that is not a number gives 0, as does a count of 0: the loop then stores no record and
  // the total reads "Total 0.00".
  const int n = std::atoi(argv[2]);
  // Started before InitReport, so the seconds cover reading the definition and storing the records
  // as well as the export.
  const auto start = std::chrono::steady_clock::now();
  InitReport(argv[1], nullptr);
  const int32_t fila = FindBand("FILA");
  const int32_t totales = FindBand("TOTALES");
  char code[16], article[64], qty[16], amount[32];
  double total = 0;
  for (int i = 0; i < n; ++i) {
    const int q = i % 7 + 1;
    // Runs from 0 to 123.75 and repeats every 100 records: i = 103 gives 3.75. Multiples of 1.25
    // are exact in binary and in two decimals, so the printed total matches the printed amounts.
    const double a = (i % 100) * 1.25;
    total += a;
    std::snprintf(code, sizeof code, "%08d", i);
    std::snprintf(article, sizeof article, "Articulo numero %d de la lista", i);
    std::snprintf(qty, sizeof qty, "%d", q);
    std::snprintf(amount, sizeof amount, "%.2f", a);
    AgrItem(fila, 0, code);
    AgrItem(fila, 1, article);
    AgrItem(fila, 2, qty);
    AgrItem(fila, 3, amount);
  }
  char totalText[48];
  std::snprintf(totalText, sizeof totalText, "Total %.2f", total);
  AgrItem(totales, 0, totalText);
  const int pages = VireloExportPdf(argv[3]);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("records=%d pages=%d seconds=%.3f pages_per_s=%.0f\n", n, pages, seconds, pages / seconds);
  return pages > 0 ? 0 : 1;
}
