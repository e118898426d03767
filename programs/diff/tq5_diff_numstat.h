// tq5_diff --numstat: a line of counts for each pair of files, for a script
// to read, tab-separated:
//   OLD NEW STATUS SIMILARITY CHANGED REMOVED ADDED RELABELLED MOVED
// the names quoted as the text quotes them, the status as the exit status
// gives it, the similarity and the counts as --stat (MOVED 0 address by
// address); a pair that could not be compared has status 2 and '-' for
// each number.
#ifndef TQ5_DIFF_NUMSTAT_H
#define TQ5_DIFF_NUMSTAT_H

#include "tq5_diff_output.h"
#include "tq5_diff_words.h"

void write_numstat(const DiffOutput &output, const WordSummary &summary, int status);
void write_failed_numstat(const DiffOutput &output);

#endif
