/*
 * A host built against the installed Debian package alone (its flags from
 * `pkg-config virelo`): renders a receipt to a PDF and asks for a printer,
 * which loads the print module, then lists the library files it has mapped,
 * so that the caller can see they are the installed ones.
 * usage: deb_host TICKET.rep OUT.pdf
 */
#include <stdio.h>
#include <string.h>

#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: deb_host TICKET.rep OUT.pdf\n");
    return 64;
  }
  InitReport(argv[1], NULL);
  int line = FindBand("LINEA");
  int article = FindItem(line, "ARTICULO");
  if (line < 0 || article < 0) {
    printf("FAIL no band LINEA with an item ARTICULO in %s\n", argv[1]);
    return 1;
  }
  AgrItem(line, FindItem(line, "CANTIDAD"), "3");
  AgrItem(line, article, "Pan de pueblo instalado");
  AgrItem(line, FindItem(line, "IMPORTE"), "4,50");
  if (VireloExportPdf(argv[2]) < 0) {
    printf("FAIL VireloExportPdf(%s)\n", argv[2]);
    return 1;
  }
  /* No print server here: -1, but only once the print module is loaded. */
  VireloFindPrinter("*");

  FILE *maps = fopen("/proc/self/maps", "r");
  if (!maps) return 1;
  char row[4096], last[4096] = "";
  while (fgets(row, sizeof row, maps)) {
    char *path = strchr(row, '/');
    if (!path || !strstr(path, "virelo")) continue;
    path[strcspn(path, "\n")] = '\0';
    if (strcmp(path, last) != 0) printf("mapped %s\n", path);
    snprintf(last, sizeof last, "%s", path);
  }
  fclose(maps);
  return 0;
}
