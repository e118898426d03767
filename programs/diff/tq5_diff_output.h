// Where tq5_diff writes what it finds, and how bytes from outside show there.
#ifndef TQ5_DIFF_OUTPUT_H
#define TQ5_DIFF_OUTPUT_H

#include <stdio.h>

struct DiffOutput {
  FILE *out = nullptr;
  bool color = false;              // the text in colour
  bool terminal = false;           // file names escaped by the terminal rule (in JSON, as \u escapes)
  bool escape_labels = false;      // labels so: on a terminal, or as asked for
  const char *old_name = nullptr;  // as messages name the files: "standard input" for -
  const char *new_name = nullptr;
};

#endif
