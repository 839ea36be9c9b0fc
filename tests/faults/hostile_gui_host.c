/* A host with no message sink of its own: the library's "no printer"
 * message goes to the windowing module, whatever is in its place. */
#include <stdio.h>

#include "virelo/virelo.h"

int main(void) {
  InitReport(NULL, "hostil");
  PrintRep();
  puts("returned");
  return 0;
}
