// The shortest script of a region of two sequences (Myers' algorithm),
// searched for within a bound on its deletions and insertions. A script of at most kTracedSteps is found
// going forward alone, its path kept (so the region is read once); a longer one from both ends in linear
// space, its halves in turn.
#ifndef TQ5_DIFF_SHORTEST_H
#define TQ5_DIFF_SHORTEST_H

#include <stddef.h>

#include "tq5_buffer.h"
#include "tq5_diff_region.h"

// The steps of a script found going forward alone.
const long kTracedSteps = 1024;

// The furthest reach of the search on each diagonal, going forward and
// back, for sequences of up to n and m elements, and of each step going
// forward alone.
struct ShortestSearch {
  Buffer<int> forward, backward;
  long offset = 0;     // diagonal k = x - y is at k + offset
  Buffer<int> traced;  // step d's diagonals -d, -d + 2, ... d at d * (d + 1) / 2
  // False when out of memory (or for n + m above INT_MAX / 4).
  bool begin(size_t n, size_t m);
};

// Marks a shortest script of the region, whose marks are all clear, when
// it has at most `most` deletions and insertions; false, with nothing
// marked, otherwise. Its cost is about `most` squared diagonals, half of
// them when `most` is above kTracedSteps.
bool mark_shortest(const Marked &s, ShortestSearch &search, Region r, long most);

#endif
