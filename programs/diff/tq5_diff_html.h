// tq5_diff's report as one self-contained page, --format=html: nothing in it
// is fetched from anywhere (its style is inside it, and its policy lets
// nothing else load), so that it opens from a file in any browser, light or
// dark as the reader's system is, and prints. For each pair, OLD's words
// beside NEW's, a row per word of each hunk (with -U N words of context),
// each kind of difference in its colour and with its symbol (changed ×,
// relabelled •, only in OLD −, only in NEW +, moved →); with many pairs, a
// table of every pair first, linking to each pair's section. Labels and
// file names are text, by the rule of tq5_xml.h.
#ifndef TQ5_DIFF_HTML_H
#define TQ5_DIFF_HTML_H

#include "tq5_diff_options.h"
#include "tq5_diff_output.h"
#include "tq5_diff_words.h"

// What the table of many pairs says of one.
struct PairResult {
  const char *old_name = nullptr, *new_name = nullptr;
  int status = 0;  // a DiffStatus
  WordSummary summary;
  char error[320] = "";  // why a pair in trouble could not be compared
};

// Keeps the pair's names and counts, or its error, in output.result.
void keep_pair_result(const DiffOutput &output, const WordSummary *summary, const char *error);

// The page's head and heading: of the pair output.old_name and
// output.new_name, or of the reference against `pairs` files.
void begin_html_report(const DiffOptions &options, const DiffOutput &output, int pairs);
void end_html_report(const DiffOutput &output);

// The table of the `count` pairs, each linking to its section.
void write_html_pairs(const DiffOptions &options, const DiffOutput &output, const PairResult *results,
                      int count);

// The section of pair output.number (from 1): its heading, its counts, and
// the words of each hunk; for a single pair (not output.many), the whole
// page around it. Its names and counts go into output.result (unless
// null). False when out of memory, before anything is written.
bool write_pair_html(const DiffOptions &options, const WordScript &script, const DiffOutput &output);

// The section of a pair that could not be compared, saying why (the whole
// page, for a single pair); its names and the reason go into
// output.result (unless null).
void write_failed_pair_html(const DiffOptions &options, const DiffOutput &output, const char *error);

#endif
