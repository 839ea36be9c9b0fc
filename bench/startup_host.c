/*
 * Start-up cost as a host meets it: load the library, open an empty report
 * and export it to PDF. Prints the number of libraries mapped at the end.
 *
 * usage: startup_host OUT.pdf
 */
#define _XOPEN_SOURCE 700

#include <stdio.h>
#include <string.h>

#include <virelo/virelo.h>
#include <virelo/virelo_ext.h>

/* Distinct shared objects in the process's map. */
static int mapped_libraries(void) {
  char line[4096], seen[512][256];
  int count = 0, i;
  FILE *maps = fopen("/proc/self/maps", "r");
  if (!maps) return -1;
  while (fgets(line, sizeof line, maps)) {
    const char *path = strchr(line, '/');
    if (!path || !strstr(path, ".so")) continue;
    for (i = 0; i < count && strncmp(seen[i], path, sizeof seen[i] - 1) != 0; ++i) {
    }
    if (i == count && count < 512) {
      strncpy(seen[count], path, sizeof seen[count] - 1);
      seen[count][sizeof seen[count] - 1] = '\0';
      ++count;
    }
  }
  fclose(maps);
  return count;
}

int main(int argc, char **argv) {
  int pages;
  if (argc != 2) {
    fprintf(stderr, "usage: startup_host OUT.pdf\n");
    return 2;
  }
  InitReport(NULL, "Vacio");
  pages = VireloExportPdf(argv[1]);
  printf("pages=%d libraries=%d\n", pages, mapped_libraries());
  return pages == 1 ? 0 : 1;
}
