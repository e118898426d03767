// The whole of tq5_listing behind its command line, writing to the streams
// it is given, so that it runs the same wherever it is built.
#ifndef TQ5_LISTING_RUN_H
#define TQ5_LISTING_RUN_H

#include <stdio.h>

// Runs tq5_listing with `argv` (argv[0] is the program's name), writing
// what it shows to `out` (unless -o names a file) and its diagnostics to
// `err`. Returns the exit status: 0, 1 or 2.
int listing_main(int argc, char **argv, FILE *out, FILE *err);

#endif
