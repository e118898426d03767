// What tq5_listing shows of a loaded memory: the listing and the symbol
// table, as text or JSON, for the words that the options select.
#ifndef TQ5_LISTING_VIEWS_H
#define TQ5_LISTING_VIEWS_H

#include <stdio.h>

#include "tq5_hash.h"
#include "tq5_listing_options.h"

// Replaces every label that holds a byte a terminal would act on with its
// escaped form. False when out of memory; labels done so far stay escaped.
bool escape_every_label(tq5_memory_segmented *memory);

// The listing text: the header line (none with --segment), then the lines
// of the selected words exactly as the full listing shows them.
void write_listing(const ListingOptions &options, tq5_memory_segmented *memory, FILE *out);

// A line per selected labelled word: its address, a blank, its label
// (escaped when `escape`). False, before anything is written, when out of
// memory.
bool write_symbols(const ListingOptions &options, tq5_memory_segmented *memory, bool escape, FILE *out);

// The JSON members "rows" ({"address", "contents", "label", "assembly"}
// each) and "symbols" ({"address", "name"}) of the selected words; a label
// that is not valid UTF-8 also has its bytes, "label_bytes" or
// "name_bytes" (put_json_label). With `escape`, labels are written for a
// terminal. False, before anything is written, when out of memory.
bool write_rows_json(const ListingOptions &options, tq5_memory_segmented *memory, bool escape, FILE *out);
bool write_symbols_json(const ListingOptions &options, tq5_memory_segmented *memory, bool escape, FILE *out);

#endif
