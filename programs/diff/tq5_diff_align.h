// Two sequences aligned: which elements of each an edit script deletes or
// inserts, the rest kept as equal pairs in order. Elements whose class the
// other sequence lacks are set aside first; then region by region, after
// the equal elements at its ends:
//  - a region that fits the bits (tq5_diff_bits.h) has its shortest script,
//    by Myers' search where it is short, else from the bits;
//  - a region whose elements match few others (at most kExactPairs
//    matching pairs an element) has it from those pairs (tq5_diff_sparse.h);
//  - else Myers' search looks for it within a cost of kVisits diagonals an
//    element, where the classes' counts leave a script so short possible;
//  - past it, the longest common subsequence of the elements of its rarer
//    classes (as many as kAnchorPairs matching pairs an element allow)
//    anchors the region, and each stretch between anchors is a region in
//    turn, up to kAnchorDepth passes deep;
//  - and a region with no rarer elements, or past that depth, is aligned
//    window by window along its diagonal, the shortest script of each
//    window (kWindow elements) kept for three quarters of its path.
// Every pass looks at each element a bounded number of times, so the cost
// stays near linear whatever the sequences hold.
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
