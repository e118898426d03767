// Loading OBJECT files into a memory: the loader's own reading of each
// file, observed for its warnings, the --sections view and whoever else
// looks at the pieces (tq5_listing and tq5_diff).
#ifndef TQ5_LISTING_LOAD_H
#define TQ5_LISTING_LOAD_H

#include <stdio.h>

#include "tq5_hash.h"
#include "tq5_listing_options.h"
#include "tq5_listing_sections.h"
#include "tq5_loader.h"

// How OBJECT files are loaded, and who is told about their pieces.
struct LoadSettings {
  const char *program = "tq5_listing";  // the name that begins every message
  bool warnings = true;                 // false: -w
  bool strict = false;                  // a file that draws a warning fails
  SectionsView *sections = nullptr;     // shown as they are read, unless null
  // Told every piece (unless null), with `context`, after it was dealt with.
  tq5_section_observer observer = nullptr;
  void *context = nullptr;
};

// A memory of `segments` equal segments (a power of two from 1 to 65536):
// segment k holds the addresses from k * 65536 / N up to the next segment's
// first, so the segments list the memory in ascending address. Null when
// out of memory, after ending the module's message.
tq5_memory_segmented *create_memory(long segments);

// The segment of `address` (below 0x10000) in a memory from create_memory.
int segment_of_address(const tq5_memory_segmented *memory, uint32_t address);

// The name by which OBJECT `path` is shown: "standard input" for "-".
const char *object_name(const char *path);

// Reports "tq5_listing: [file: ]reason" on `err` and returns kFailed.
ListingStatus listing_failure(FILE *err, const char *file, const char *reason);

// Loads OBJECT `path` ("-": standard input) into `memory`, warning about
// irregular pieces on `err` (unless -w). False after reporting why it could
// not be loaded, or why it drew a warning with --strict.
bool load_object(const LoadSettings &settings, const char *path, tq5_memory_segmented *memory, FILE *err);

// Loads tq5_listing's OBJECT files in the order given into `memory`,
// showing their pieces in `sections` (unless null). Stops at the first file
// that fails to load, or that draws a warning with --strict, after
// reporting it.
ListingStatus load_objects(const ListingOptions &options, tq5_memory_segmented *memory,
                           SectionsView *sections, FILE *err);

#endif
