// tq5_listing: loads TQ5 object files into one segmented memory, disassembles
// the arithmetic and logic words and prints the listing, or another view of
// the memory or of the files.
#include <stdio.h>

#include "tq5_listing_run.h"

int main(int argc, char **argv) { return listing_main(argc, argv, stdout, stderr); }
