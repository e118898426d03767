#include "tq5_diff_compare.h"

#include <string.h>

bool contents_changed(const WordPair &pair) {
  return pair.old_row != NULL && pair.new_row != NULL && pair.old_row->contents != pair.new_row->contents;
}

bool label_changed(const WordPair &pair) {
  if (pair.old_row == NULL || pair.new_row == NULL) return false;
  const char *a = pair.old_row->label, *b = pair.new_row->label;
  if (a == NULL || b == NULL) return a != b;
  return strcmp(a, b) != 0;
}

bool pair_differs(const WordPair &pair) {
  return pair.old_row == NULL || pair.new_row == NULL || contents_changed(pair) || label_changed(pair);
}

bool WordSummary::count(const WordPair &pair) {
  if (pair.old_row == NULL || pair.new_row == NULL) {
    removed += pair.new_row == NULL;
    added += pair.old_row == NULL;
    return true;
  }
  bool contents = contents_changed(pair), label = label_changed(pair);
  changed += contents;
  relabelled += label;
  return contents || label;
}
