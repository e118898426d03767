/*
 * A missing row decides before same_word, which dereferences both.
 */
#include "tq5_diff_compare.h"

bool pair_differs(const WordPair &pair) {
  return pair.old_row == NULL || pair.new_row == NULL || !same_word(pair.old_row, pair.new_row);
}
