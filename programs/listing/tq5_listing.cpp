// tq5_listing: loads TQ5 object files into one segmented memory, disassembles
// the arithmetic and logic words and prints the listing, or another view of
// the memory or of the files.
#include <stdio.h>

#include "tq5_listing_run.h"
#include "tq5_streams.h"

int main(int argc, char **argv) {
  FILE *out = start_program();
  int status = listing_main(argc, argv, out, stderr);
  // A message that failed to reach standard error has nowhere to be told.
  if (!flushed(stderr)) status = 1;
  return status;
}
