// tq5_diff's JSON: a document of the differences and their counts for each
// pair of files; for many pairs, one document holding each.
#ifndef TQ5_DIFF_JSON_H
#define TQ5_DIFF_JSON_H

#include "tq5_diff_options.h"
#include "tq5_diff_output.h"
#include "tq5_diff_words.h"
#include "tq5_json.h"

// The document of the words' differences. Address by address:
//   {"old": NAME, "new": NAME, WARNINGS, "differences": [
//     {"address": A, "old": SIDE, "new": SIDE}, ...],
//    "summary": {"changed": N, "removed": N, "added": N, "relabelled": N},
//    "similarity": S}
// where a SIDE is null when the word is absent there, or
// {"contents": C, "label": L, "assembly": T} with L and T null where absent.
// Aligned:
//   {"old": NAME, "new": NAME, WARNINGS, "differences": [
//     {"change": CHANGE, "old": SIDE, "new": SIDE}, ...],
//    "moves": [{"old": A, "new": B, "count": N, "by": D}, ...],
//    "summary": {"changed": N, "removed": N, "added": N, "relabelled": N, "moved": N},
//    "similarity": S}
// with a CHANGE of "changed", "removed" or "added", a SIDE with "address"
// first, and each run of words that moved together (by D words) in
// "moves". A label that is not valid UTF-8 also has its "label_bytes"
// (write_json_bytes). S is similarity() of tq5_diff_words.h. WARNINGS are
//   "warnings": [{"file": NAME, "offset": N or null, "text": T}, ...],
//   "more_warnings": N
// the first kListedWarnings warnings of each file's loading (OLD's,
// then NEW's; of a piece at its byte offset, of the whole file with none)
// and how many more. `status` as end_diff_json takes it.
void write_words_json(const DiffOptions &options, const WordScript &script, const DiffOutput &output,
                      int status);

// What every document begins with: {"old": NAME, "new": NAME (a name that
// is not valid UTF-8 with its "old_bytes" or "new_bytes", write_json_member),
// WARNINGS,
// and the array `name`, whose items follow.
void begin_diff_json(const DiffOutput &output, JsonArray *items, const char *name);

// What every document ends with: "summary", the `count` members `names`
// with `values`, "similarity" unless `similarity` is negative, then the
// end of the document: of its line too, or for one of many pairs
// (`status` not negative) after its "status".
void end_diff_json(const DiffOutput &output, const char *const *names, const long *values, int count,
                   int similarity, int status);

// A pair that could not be compared, in place of its document (for one of
// many, without ending its line):
//   {"old": NAME, "new": NAME, WARNINGS, "error": {"file": NAME or null,
//    "text": REASON}, "status": 2}
// with the reason the program gave on standard error, and the file it
// named (none for a failure of no file's, as running out of memory).
void write_failed_pair_json(const DiffOutput &output, const char *file, const char *reason);

#endif
