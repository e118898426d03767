// Loading tq5_listing's OBJECT files into one memory: the loader's own
// reading of each file, observed for its warnings and the --sections view.
#ifndef TQ5_LISTING_LOAD_H
#define TQ5_LISTING_LOAD_H

#include <stdio.h>

#include "tq5_hash.h"
#include "tq5_listing_options.h"
#include "tq5_listing_sections.h"

// Reports "tq5_listing: [file: ]reason" on `err` and returns kFailed.
ListingStatus listing_failure(FILE *err, const char *file, const char *reason);

// Loads the OBJECT files in the order given into `memory`, warning about
// irregular pieces on `err` (unless -w) and telling `sections` (unless null)
// every piece read. Stops at the first file that fails to load, or that
// draws a warning with --strict, after reporting it.
ListingStatus load_objects(const ListingOptions &options, tq5_memory_segmented *memory,
                           SectionsView *sections, FILE *err);

#endif
