// tq5_objmake: writes a TQ5 object file from its readable text form, and
// with --dump any object file back to the text that rebuilds it.
#include <stdio.h>

#include "tq5_objmake_run.h"
#include "tq5_streams.h"

int main(int argc, char **argv) {
  FILE *out = start_program();
  // A message lost to a failing standard error changes nothing: the status
  // is the run's, and an output written stays written.
  return objmake_main(argc, argv, stdin, out, stderr);
}
