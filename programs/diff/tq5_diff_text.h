// tq5_diff's text, in the habits of a unified diff: the header of the two
// files, hunks of lines marked '-' (OLD), '+' (NEW) or ' ' (context), in
// colour when asked for.
#ifndef TQ5_DIFF_TEXT_H
#define TQ5_DIFF_TEXT_H

#include <stdio.h>

#include "tq5_diff_compare.h"
#include "tq5_diff_options.h"
#include "tq5_diff_output.h"

// "--- OLD" and "+++ NEW".
void write_file_header(const DiffOutput &output);

// A hunk's header line, "@@ RANGE @@", RANGE made from `format`.
void write_hunk_header(const DiffOutput &output, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// The kinds of line: in a hunk, marked ' ', '-' and '+'; the headers.
enum class Line { context, removed, added, file, hunk };

// The start of a line (its colour, and in a hunk its mark) and its end;
// recorded in output.lines when it is not null.
void begin_line(const DiffOutput &output, Line kind);
void end_line(const DiffOutput &output, Line kind);

// "Files OLD and NEW differ".
void write_brief(const DiffOutput &output);

// The words' differences in [options.start, options.stop): the header
// (when any word differs), then the hunks with options.context words of
// context, each word's line as tq5_diff --help describes it. Counts every
// difference in `summary`. False when out of memory, before anything is
// written.
bool write_words_text(const DiffOptions &options, tq5_memory_segmented *old_memory,
                      tq5_memory_segmented *new_memory, const DiffOutput &output, WordSummary *summary);

// The --stat line of the words.
void write_words_stat(const DiffOutput &output, const WordSummary &summary);

#endif
