// Where tq5_diff writes what it finds, and how bytes from outside show there.
#ifndef TQ5_DIFF_OUTPUT_H
#define TQ5_DIFF_OUTPUT_H

#include "tq5_gathered.h"

struct DiffOutput {
  Gathered *out = nullptr;         // everything written is gathered here
  bool color = false;              // the text in colour
  bool terminal = false;           // JSON strings with \u escapes for what a terminal acts on
  bool escape_labels = false;      // labels escaped by the terminal rule: on a terminal, or as asked for
  const char *old_name = nullptr;  // as messages name the files: "standard input" for -
  const char *new_name = nullptr;
};

#endif
