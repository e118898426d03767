// tq5_diff: what differs between two TQ5 object files, word by word: the
// words each loads, their contents and their labels, or with --sections
// the layouts of the files.
#include <stdio.h>

#include "tq5_diff_run.h"
#include "tq5_streams.h"

int main(int argc, char **argv) {
  FILE *out = start_program();
  // A message lost to a failing standard error changes nothing: the status
  // is the run's, and an output written stays written.
  return diff_main(argc, argv, out, stderr);
}
