// The command line of tq5_listing.
#ifndef TQ5_LISTING_OPTIONS_H
#define TQ5_LISTING_OPTIONS_H

#include <stdint.h>
#include <stdio.h>

#include "tq5_command_line.h"
#include "tq5_object_loading.h"
#include "tq5_object_options.h"

enum ListingStatus { kListed = 0, kFailed = 1, kUsage = 2 };

struct ListingOptions {
  const char *output = nullptr;  // null: standard output
  long segments = kDefaultSegments;
  long segment = -1;  // -1: every segment
  uint32_t start = 0, stop = 0x10000;
  bool symbols = false;          // -t: the symbol table in place of the listing
  bool sections = false;         // what the loader read, in place of the listing
  bool disassemble_all = false;  // -D
  OutputFormat format = OutputFormat::text;
  ObjectOptions loading;  // -w, --strict, labels escaped or raw
  bool help = false, version = false;
  char **objects = nullptr;
  int object_count = 0;
};

// Reads the command line into `options`. Returns kListed to go on, or
// kUsage after writing the reason and a hint to `err`.
ListingStatus parse_listing_options(int argc, char **argv, ListingOptions *options, FILE *err);

// The full usage text.
void print_listing_help(FILE *out);

#endif
