// Where tq5_diff writes what it finds, and how bytes from outside show there.
#ifndef TQ5_DIFF_OUTPUT_H
#define TQ5_DIFF_OUTPUT_H

#include <stddef.h>

#include "tq5_buffer.h"
#include "tq5_diff_assembly.h"
#include "tq5_gathered.h"

// The lines of the text as the writer begins them, for a caller that shows
// each line by its kind (the web page, in place of reading colours): where
// each begins and ends in the output (as ftell gives them; the end is past
// its newline) and its kind (a Line of tq5_diff_text.h). What no entry
// spans (the --stat line, -q's line, JSON) has no kind. Nothing is recorded
// unless a caller asks for it. With them, the similarity of the words
// compared, whatever the format, for a caller that shows the score.
struct LineRecord {
  struct Entry {
    long start, end;
    int kind;
  };
  Buffer<Entry> entries;
  bool out_of_memory = false;  // a line could not be kept: the record is short
  int similarity = -1;         // similarity() of the last pair's words compared; -1 for none
};

struct LoadReport;  // tq5_diff_sides.h
struct PairResult;  // tq5_diff_html.h

struct DiffOutput {
  Gathered *out = nullptr;            // everything written is gathered here
  AssemblyTexts *assembly = nullptr;  // the words' assembly texts made so far
  bool color = false;                 // the text in colour
  bool terminal = false;              // JSON strings with \u escapes for what a terminal acts on
  bool escape_labels = false;         // labels escaped by the terminal rule: on a terminal, or as asked for
  const char *old_name = nullptr;     // as messages name the files: "standard input" for -
  const char *new_name = nullptr;
  const char *old_path = nullptr;  // as given, in the command that compares them: - for standard input
  const char *new_path = nullptr;  // (null: the names)
  // What the loading of each said, for JSON: its warnings, and why it
  // failed (null: nothing to say).
  const LoadReport *old_report = nullptr, *new_report = nullptr;
  bool many = false;              // one pair of many: its header begins with the pair's command
  bool reference_is_old = false;  // of many: --from-file (the others are NEW), not --to-file
  int number = 1;                 // the pair's number, from 1 (the section of the page's report)
  PairResult *result = nullptr;   // of many, on a page: where what its table says of the pair goes
  LineRecord *lines = nullptr;    // when not null, each line of the text is recorded there
};

#endif
