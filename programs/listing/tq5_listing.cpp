// tq5_listing: loads TQ5 object files into one segmented memory, disassembles
// the arithmetic and logic words and prints the listing, or another view of
// the memory or of the files.
#include <stdio.h>

#include "tq5_listing_run.h"
#include "tq5_streams.h"

int main(int argc, char **argv) {
  FILE *out = start_program();
  // A message lost to a failing standard error changes nothing: the status
  // is the run's, and an output written stays written.
  return listing_main(argc, argv, out, stderr);
}
