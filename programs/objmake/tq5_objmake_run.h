// The whole of tq5_objmake behind its command line, reading and writing the
// streams it is given, so that it runs the same wherever it is built.
#ifndef TQ5_OBJMAKE_RUN_H
#define TQ5_OBJMAKE_RUN_H

#include <stdio.h>

// Runs tq5_objmake with `argv` (argv[0] is the program's name): a file
// named - is `in` or `out`, and the diagnostics go to `err`. Nothing is
// written to `out` unless the whole input was read and understood. Out of
// memory is reported, never thrown. Returns the exit status: 0, 1 or 2.
int objmake_main(int argc, char **argv, FILE *in, FILE *out, FILE *err);

#endif
