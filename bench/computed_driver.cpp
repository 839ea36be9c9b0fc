// Stores N sales in departments of 100 through AgrItem and writes the PDF,
// as a host would: bench/totales.rep against bench/totales_fijos.rep shows
// what computed subtotals and running totals cost the whole report.
#include <cstdio>
#include <cstdlib>

#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DEFINITION N OUT.pdf\n", argv[0]);
    return 2;
  }
  const int n = std::atoi(argv[2]);
  InitReport(argv[1], nullptr);
  const int32_t depto = FindBand("DEPTO");
  const int32_t fila = FindBand("FILA");
  char name[32], code[16], article[64], qty[16], amount[32];
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0) {
      std::snprintf(name, sizeof name, "Departamento %d", i / 100 + 1);
      AgrItem(depto, 0, name);
    }
    std::snprintf(code, sizeof code, "%08d", i);
    std::snprintf(article, sizeof article, "Articulo numero %d de la lista", i);
    std::snprintf(qty, sizeof qty, "%d", i % 7 + 1);
    std::snprintf(amount, sizeof amount, "%d,%02d", (i % 100) + i / 1000, i % 100);
    AgrItem(fila, 0, code);
    AgrItem(fila, 1, article);
    AgrItem(fila, 2, qty);
    AgrItem(fila, 3, amount);
  }
  const int pages = VireloExportPdf(argv[3]);
  std::printf("records=%d pages=%d\n", n, pages);
  return pages > 0 ? 0 : 1;
}
