// The shortest script of a small region of two sequences, found from a
// longest common subsequence computed 64 columns at a time (bit-parallel,
// as Allison and Dix, and Hyyro, compute its length): about its rows times
// its columns over 64 steps, whatever the script's length, and its path
// read back from the rows' bits.
#ifndef TQ5_DIFF_BITS_H
#define TQ5_DIFF_BITS_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_buffer.h"
#include "tq5_diff_region.h"

// The largest region it takes: the shorter side as columns, in words of 64,
// times the longer side as rows, at most kBitCells.
const long kBitCells = 1L << 19;

// The rows and the 64-column words of a region.
inline long bit_rows(const Region &r) {
  const long x = r.xlim - r.xoff, y = r.ylim - r.yoff;
  return x > y ? x : y;
}
inline long bit_words(const Region &r) {
  const long x = r.xlim - r.xoff, y = r.ylim - r.yoff;
  return ((x > y ? y : x) + 63) / 64;
}

// Whether the region fits.
inline bool fits_bits(const Region &r) { return bit_rows(r) * bit_words(r) <= kBitCells; }

// Its working, grown as the regions need.
class BitSearch {
 public:
  // For sequences of `classes` classes; false when out of memory.
  bool begin(uint32_t classes);
  // Marks a shortest script of a region that fits, whose marks are clear.
  // False when out of memory.
  bool mark(const Marked &s, const Region &r);

 private:
  // Aligns `rows` elements of `row` against `columns` of `column`, marking
  // in row_changed and column_changed.
  void mark_rows(const uint32_t *row, long rows, bool *row_changed, const uint32_t *column, long columns,
                 bool *column_changed);

  Buffer<int32_t> mask_of_;  // of each class: its mask among masks_, or -1 (kept so)
  Buffer<uint64_t> masks_;   // of each class of the columns: the columns that hold it
  Buffer<uint64_t> rows_;    // the bits after each row, from the first (all ones)
};

#endif
