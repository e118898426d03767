// A longest common subsequence of the elements of chosen classes in a
// region of two sequences, found from their matching pairs alone (Hunt and
// Szymanski): about the number of such pairs times the logarithm of the
// subsequence's length, however long the script. Over every class of a
// region whose elements match few others, it is the shortest script; over
// the rarer classes alone, the anchors of a longer one.
#ifndef TQ5_DIFF_SPARSE_H
#define TQ5_DIFF_SPARSE_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_buffer.h"
#include "tq5_diff_region.h"

// A pair of the subsequence: a[x] and b[y].
struct CommonPair {
  int32_t x, y;
};

// The search's working for sequences of up to n and m elements of
// `classes` classes.
class SparseSearch {
 public:
  // False when out of memory.
  bool begin(size_t n, size_t m, uint32_t classes);

  // Finds a longest common subsequence of the elements of the region whose
  // class c has wanted[c] set; its pairs, in order, are pairs()[0..count).
  // False when out of memory.
  bool find(const Marked &s, const Region &r, const uint8_t *wanted);
  const CommonPair *pairs() const { return pairs_.data(); }
  size_t count() const { return pairs_.size(); }

 private:
  // One pair that ended a longest run so far, and the pair before it.
  struct Node {
    int32_t x, y, before;
  };

  Buffer<int32_t> last_;     // of each class: its last place in the region of b; -1: none (kept so)
  Buffer<int32_t> earlier_;  // of each place of b in the region: the one before of its class, or -1
  Buffer<int32_t> tails_;    // of each length: the least y that ends a common run so long
  Buffer<int32_t> tail_nodes_;
  Buffer<Node> nodes_;
  Buffer<CommonPair> pairs_;
};

#endif
