// tq5_diff's JSON: one document of the differences and their counts.
#ifndef TQ5_DIFF_JSON_H
#define TQ5_DIFF_JSON_H

#include "tq5_diff_compare.h"
#include "tq5_diff_options.h"
#include "tq5_diff_output.h"
#include "tq5_json.h"

// The document of the words' differences in [options.start, options.stop),
// counted in `summary`:
//   {"old": NAME, "new": NAME, "differences": [
//     {"address": A, "old": SIDE, "new": SIDE}, ...],
//    "summary": {"changed": N, "removed": N, "added": N, "relabelled": N}}
// where a SIDE is null when the word is absent there, or
// {"contents": C, "label": L, "assembly": T} with L and T null where absent.
void write_words_json(const DiffOptions &options, tq5_memory_segmented *old_memory,
                      tq5_memory_segmented *new_memory, const DiffOutput &output, WordSummary *summary);

// What every document begins with: {"old": NAME, "new": NAME, and the
// array `name`, whose items follow.
void begin_diff_json(const DiffOutput &output, JsonArray *items, const char *name);

// Ends the array, then the document with "summary": the `count` members
// `names`, with `values`.
void end_diff_json(JsonArray *items, const char *const *names, const long *values, int count);

#endif
