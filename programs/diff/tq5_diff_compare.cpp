#include "tq5_diff_compare.h"

#include <string.h>

bool labels_differ(const row_of_memory *a, const row_of_memory *b) {
  if (a->label == NULL || b->label == NULL) return a->label != b->label;
  return strcmp(a->label, b->label) != 0;
}

bool same_word(const row_of_memory *a, const row_of_memory *b) {
  return a->contents == b->contents && !labels_differ(a, b);
}

bool pair_differs(const WordPair &pair) {
  return pair.old_row == NULL || pair.new_row == NULL || !same_word(pair.old_row, pair.new_row);
}
