// The whole of tq5_diff behind its command line, writing to the streams it
// is given, so that it runs the same wherever it is built.
#ifndef TQ5_DIFF_RUN_H
#define TQ5_DIFF_RUN_H

#include <stdio.h>

#include "tq5_diff_output.h"

// Runs tq5_diff with `argv` (argv[0] is the program's name), writing what
// it finds to `out` and its diagnostics to `err`. Returns the exit status:
// 0 the files are the same, 1 they differ, 2 trouble. With `lines` (not
// null), each line of the text is recorded there as it is written.
int diff_main(int argc, char **argv, FILE *out, FILE *err, LineRecord *lines = nullptr);

#endif
