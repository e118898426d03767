// The words of two memories numbered by class: the same word (contents and
// label, or contents alone when labels are ignored), the same number. The
// numbers come from a table by contents and, for labelled words, a merge
// sort of their labels (by their first 8 bytes as a number, then the rest),
// so that no choice of labels makes it slower than sorting.
#ifndef TQ5_DIFF_CLASSES_H
#define TQ5_DIFF_CLASSES_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_memory.h"

// Sets old_classes[i] (of `n`) and new_classes[j] (of `m`) to the class of
// each word, numbered from 0, and *classes to how many there are; with
// `labels` false, a word's label is left out. False when out of memory.
bool number_classes(const row_of_memory *const *old_rows, size_t n, const row_of_memory *const *new_rows,
                    size_t m, bool labels, uint32_t *old_classes, uint32_t *new_classes, uint32_t *classes);

#endif
