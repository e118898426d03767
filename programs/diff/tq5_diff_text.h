// tq5_diff's text, a unified diff: the header of the two files, hunks
// headed "@@ -A,B +C,D @@" with what they hold after it, lines marked '-'
// (OLD), '+' (NEW) or ' ' (context), in colour when asked for. Every byte
// from outside inside a line is escaped so that it cannot end the line.
#ifndef TQ5_DIFF_TEXT_H
#define TQ5_DIFF_TEXT_H

#include <stddef.h>
#include <stdio.h>

#include "tq5_diff_hunks.h"
#include "tq5_diff_options.h"
#include "tq5_diff_output.h"
#include "tq5_diff_words.h"

// The kinds of line: in a hunk, marked ' ', '-' and '+'; the headers.
enum class Line { context, removed, added, file, hunk };

// "--- OLD" and "+++ NEW", each name quoted when it needs it; for one pair
// of many, after "tq5_diff OLD NEW", the command that compares them (with
// - for standard input), as diff heads each pair of a directory (and so
// that every reader takes the next pair for a file of its own, whatever
// its names).
void write_file_header(const DiffOutput &output);

// A hunk's header line, "@@ -A,B +C,D @@", then `about` after a blank
// unless it is null.
void write_hunk_header(const DiffOutput &output, const Hunk &hunk, const char *about);

// The header's text alone into `put` (which holds 96 bytes and `about`);
// returns its end.
char *put_hunk_header(char *put, const Hunk &hunk, const char *about);

// The addresses a word hunk covers, into `about` (24 bytes): from the
// lowest to the highest; or, where it holds words that moved, OLD's first
// and last, '>', NEW's first and last.
void describe_hunk(const WordScript &script, const Hunk &hunk, char *about);

// How each kind of line looks: its colour, as git colours its diffs (none
// for context, OLD's lines red, NEW's green, file names bold, hunk headers
// cyan), and its mark in a hunk (' ', '-', '+'; none for the headers).
struct LineLook {
  Literal color;
  char mark;
};
extern const LineLook kLineLooks[5];
const char kColorReset[] = "\033[m";

// Notes in output.lines where a line of `kind` begins, and where the last
// one begun ends.
void record_line_begun(const DiffOutput &output, Line kind);
void record_line_ended(const DiffOutput &output);

// The start of a line (its colour, and in a hunk its mark) and its end:
// every line of the differences begins here, which alone decides its kind;
// recorded in output.lines when it is not null. (Inline: the lines of a
// full memory are a hundred thousand and more.)
inline void begin_line(const DiffOutput &output, Line kind) {
  if (output.lines != NULL) record_line_begun(output, kind);
  const LineLook &look = kLineLooks[static_cast<int>(kind)];
  char *put = output.out->room();
  if (output.color && look.color.length > 0) put = put_text(put, look.color);
  *put = look.mark;
  output.out->done(put + (look.mark != '\0'));
}

inline void end_line(const DiffOutput &output, Line kind) {
  char *put = output.out->room();
  if (output.color && kLineLooks[static_cast<int>(kind)].color.length > 0) put = put_text(put, kColorReset);
  *put++ = '\n';
  output.out->done(put);
  if (output.lines != NULL) record_line_ended(output);
}

// "Files OLD and NEW differ".
void write_brief(const DiffOutput &output);

// Calls found(hunk) for each hunk of the script's entries, in order, with
// options.context entries of context, after ready() once there is the
// memory to find them. False when out of memory, before ready().
template <typename Ready, typename Found>
bool find_word_hunks(const DiffOptions &options, const WordScript &script, Ready ready, Found found) {
  HunkFinder hunks;
  if (!hunks.begin(options.context, script.count)) return false;
  ready();
  size_t old_before = 0, new_before = 0;
  for (size_t k = 0; k < script.count; ++k) {
    const WordEntry &entry = script.entries[k];
    bool in_old = entry.old_row != NULL, in_new = entry.new_row != NULL;
    // A move's first and last words are shown in a hunk, as context.
    hunks.entry({k, old_before, new_before}, in_old, in_new, entry_differs(entry) || entry.move_edge, found);
    old_before += in_old;
    new_before += in_new;
  }
  hunks.finish(found);
  return true;
}

// The words' differences: the header (when any word differs), then the
// hunks with options.context entries of context, each word's line as
// tq5_diff --help describes it. False when out of memory, before anything
// is written.
bool write_words_text(const DiffOptions &options, const WordScript &script, const DiffOutput &output);

// The --stat line of the words, after "NAME: " when `name` is not null:
// the counts, then ", similarity N%" (similarity()).
void write_words_stat(const DiffOptions &options, const DiffOutput &output, const WordSummary &summary,
                      const char *name);

// The --stat line's counts alone into `put` (which holds 256 bytes);
// returns their end.
char *put_words_counts(char *put, const DiffOptions &options, const WordSummary &summary);

// "NAME: " before a --stat line, the name quoted when it needs it.
void write_stat_name(const DiffOutput &output, const char *name);

#endif
