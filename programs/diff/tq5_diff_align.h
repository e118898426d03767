// Two sequences aligned: which elements of each an edit script deletes or
// inserts, the rest kept as equal pairs in order. The script is the
// shortest (Myers' algorithm, in linear space) wherever finding it costs
// little: up to a bound on the differences that grows with the square root
// of the length, and is 128 at the least. Past it, the elements that occur
// once in each sequence are anchors, paired in the longest run that keeps
// their order (patience), and each stretch between anchors is aligned in
// turn; a stretch without anchors is replaced whole. So the cost stays
// near linear however much the sequences differ.
#ifndef TQ5_DIFF_ALIGN_H
#define TQ5_DIFF_ALIGN_H

#include <stddef.h>
#include <stdint.h>

// The sequences hold class numbers below `classes`: equal elements, equal
// numbers. Sets a_changed[i] (of `n`) for each element of `a` deleted and
// b_changed[j] (of `m`) for each of `b` inserted, all false before; the
// k-th element of `a` not deleted equals the k-th of `b` not inserted.
// False when out of memory (or for n + m above INT_MAX / 4), with the
// marks in no particular state.
bool align_sequences(const uint32_t *a, size_t n, const uint32_t *b, size_t m, uint32_t classes,
                     bool *a_changed, bool *b_changed);

#endif
