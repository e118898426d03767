// The longest increasing run of a sequence, found by patience sorting: what
// keeps its order in both of two files, given as each element's place in
// the other. Used to align the pieces of two layouts and to anchor the
// words of two memories.
#ifndef TQ5_DIFF_INCREASING_H
#define TQ5_DIFF_INCREASING_H

#include <stddef.h>
#include <stdint.h>

// An element with no place in the other file, passed over.
const size_t kNoPlace = SIZE_MAX;

// Sets kept[j] (of `count`, all false before) for the elements of a longest
// strictly increasing run of `places` (its elements other than kNoPlace),
// and returns its length; kNoPlace (with nothing kept) when out of memory.
size_t mark_increasing(const size_t *places, size_t count, bool *kept);

#endif
