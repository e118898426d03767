// The command line of tq5_diff.
#ifndef TQ5_DIFF_OPTIONS_H
#define TQ5_DIFF_OPTIONS_H

#include <stdint.h>
#include <stdio.h>

#include "tq5_command_line.h"
#include "tq5_object_options.h"

// The exit status, as diff and cmp give it.
enum DiffStatus { kSame = 0, kDiffer = 1, kTrouble = 2 };

enum class DiffColor { on_terminal, always, never };
// What is said: the differences, only whether there are any (-q), or
// nothing, the exit status alone telling (-s).
enum class DiffReport { differences, brief, silent };
// How the words are matched: aligned as two sequences in address order, by
// the fewest words inserted and deleted (the default), or address by address.
enum class WordMatch { aligned, by_address };
// Which words are compared: all, or those that code (or data) sections
// loaded (--only).
enum class WordSource { any, code, data };
// One file compared with each of the others: --from-file (it is OLD of
// every pair) or --to-file (NEW).
enum class Reference { none, from, to };

struct DiffOptions {
  long context = 3;  // -U: equal words (or pieces) shown on each side of a difference
  DiffColor color = DiffColor::on_terminal;
  bool stat = false;
  OutputFormat format = OutputFormat::text;
  bool sections = false;  // the layouts compared, in place of the memories
  WordMatch match = WordMatch::aligned;
  bool labels = true;  // false: --ignore-labels, contents alone compared
  WordSource only = WordSource::any;
  bool numstat = false;  // a line of counts for each pair, in place of the text
  DiffReport report = DiffReport::differences;
  uint32_t start = 0, stop = 0x10000;
  ObjectOptions loading;  // -w, --strict, labels escaped or raw
  bool help = false, version = false;
  Reference reference = Reference::none;
  const char *reference_path = nullptr;  // --from-file or --to-file
  // The files: OLD and NEW, or with a reference the others.
  char **operands = nullptr;
  int operand_count = 0;
};

// Reads the command line into `options`. Returns kSame to go on, or
// kTrouble after writing the reason and a hint to `err`.
DiffStatus parse_diff_options(int argc, char **argv, DiffOptions *options, FILE *err);

// The full usage text.
void print_diff_help(FILE *out);

#endif
