// tq5_diff: what differs between two TQ5 object files, word by word: the
// words each loads, their contents and their labels, or with --sections
// the layouts of the files.
#include <stdio.h>

#include "tq5_diff_run.h"
#include "tq5_streams.h"

int main(int argc, char **argv) {
  FILE *out = start_program();
  int status = diff_main(argc, argv, out, stderr);
  // A message that failed to reach standard error has nowhere to be told.
  if (!flushed(stderr)) status = 2;
  return status;
}
