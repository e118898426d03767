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

#include "tq5_diff_region.h"

// A pair of the subsequence: a[x] and b[y].
struct CommonPair {
  int32_t x, y;
};

// The search's working for sequences of up to n and m elements of
// `classes` classes. (No destructor: end() frees.)
class SparseSearch {
 public:
  // False when out of memory.
  bool begin(size_t n, size_t m, uint32_t classes);
  void end();

  // Finds a longest common subsequence of the elements of the region whose
  // class c has wanted[c] set; its pairs, in order, are pairs()[0..count).
  // False when out of memory.
  bool find(const Marked &s, const Region &r, const uint8_t *wanted);
  const CommonPair *pairs() const { return pairs_; }
  size_t count() const { return count_; }

 private:
  // One pair that ended a longest run so far, and the pair before it.
  struct Node {
    int32_t x, y, before;
  };
  bool add_node(const Node &node);

  int32_t *last_ = nullptr;     // of each class: its last place in the region of b; -1: none (kept so)
  int32_t *earlier_ = nullptr;  // of each place of b in the region: the one before of its class, or -1
  int32_t *tails_ = nullptr;    // of each length: the least y that ends a common run so long
  int32_t *tail_nodes_ = nullptr;
  Node *nodes_ = nullptr;
  size_t node_count_ = 0, node_room_ = 0;
  CommonPair *pairs_ = nullptr;
  size_t count_ = 0;
  uint32_t classes_ = 0;
};

#endif
