// Two sequences aligned: which elements of each an edit script deletes or
// inserts, the rest kept as equal pairs in order. Region by region, after
// the equal elements at its ends:
//  - when its elements match few others (at most kExactPairs matching
//    pairs an element), a longest common subsequence from those pairs, the
//    shortest script;
//  - else the shortest script by Myers' search, within a bound on its cost
//    (kVisits diagonals looked at an element of the region, and a share of
//    kSmallVisits, so that two sequences of a few hundred elements always
//    have their shortest script);
//  - past it, the longest common subsequence of the elements of its rarer
//    classes (as many as kAnchorPairs matching pairs an element allow)
//    anchors the region, and each stretch between anchors is a region in
//    turn, up to kAnchorDepth passes deep;
//  - and a region with no rarer elements, or past that depth, is aligned
//    window by window along its diagonal, the shortest script of each
//    window (kWindow elements) kept for its first half.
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
