// Of the scripts as short as an alignment's, the one that keeps the most
// words at their own addresses: a run of words deleted (or inserted) where
// equal words surround it may stand anywhere among them, and it stands
// where most of the words it passes keep their address.
#ifndef TQ5_DIFF_SLIDE_H
#define TQ5_DIFF_SLIDE_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_memory.h"

// One of the two sequences of words: their classes (equal words, equal
// numbers), their rows, and the marks of an alignment (deleted, or
// inserted).
struct AlignedSide {
  const uint32_t *classes;
  const row_of_memory *const *rows;
  bool *changed;
  size_t count;
};

// Moves each run of words that the alignment deletes (or inserts) beyond
// those it pairs in their stretch, among the equal words beside it, to
// where the most pairs keep their addresses; of as many, the latest. A run
// that is its stretch whole may go back as well as on; none goes as far as
// to meet the next stretch. The script's length stays the same.
void keep_in_place(const AlignedSide &old_side, const AlignedSide &new_side);

#endif
