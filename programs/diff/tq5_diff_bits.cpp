#include "tq5_diff_bits.h"

#include <string.h>

bool BitSearch::begin(uint32_t classes) { return mask_of_.resize(classes, -1); }

bool BitSearch::mark(const Marked &s, const Region &r) {
  const long x = r.xlim - r.xoff, y = r.ylim - r.yoff, words = bit_words(r);
  if (r.empty_side()) {
    replace(s, r);
    return true;
  }
  if (!masks_.resize(static_cast<size_t>((x < y ? x : y) * words)) ||
      !rows_.resize(static_cast<size_t>((bit_rows(r) + 1) * words)))
    return false;
  if (y <= x)
    mark_rows(s.a + r.xoff, x, s.a_changed + r.xoff, s.b + r.yoff, y, s.b_changed + r.yoff);
  else
    mark_rows(s.b + r.yoff, y, s.b_changed + r.yoff, s.a + r.xoff, x, s.a_changed + r.xoff);
  return true;
}

void BitSearch::mark_rows(const uint32_t *row, long rows, bool *row_changed, const uint32_t *column,
                          long columns, bool *column_changed) {
  const long words = (columns + 63) / 64;
  // Each class of the columns: a bit for each column that holds it.
  int32_t masks = 0;
  uint64_t *const mask_bits = masks_.data(), *const row_bits = rows_.data();
  for (long j = 0; j < columns; ++j) {
    int32_t &mask = mask_of_[column[j]];
    if (mask < 0) {
      mask = masks++;
      memset(mask_bits + mask * words, 0, words * sizeof(uint64_t));
    }
    mask_bits[mask * words + j / 64] |= uint64_t{1} << (j % 64);
  }
  // Row by row, a column's bit is clear where the longest common
  // subsequence of the rows so far and the columns up to it grows by one.
  memset(row_bits, 0xFF, words * sizeof(uint64_t));
  for (long i = 0; i < rows; ++i) {
    const uint64_t *v = row_bits + i * words;
    uint64_t *next = row_bits + (i + 1) * words;
    const int32_t mask = mask_of_[row[i]];
    if (mask < 0) {
      memcpy(next, v, words * sizeof(uint64_t));
      continue;
    }
    const uint64_t *match = mask_bits + mask * words;
    uint64_t carry = 0;
    for (long w = 0; w < words; ++w) {
      const uint64_t u = v[w] & match[w];
      const uint64_t sum = v[w] + u, total = sum + carry;
      carry = (sum < v[w]) | (total < sum);
      next[w] = total | (v[w] & ~u);
    }
  }
  for (long j = 0; j < columns; ++j) mask_of_[column[j]] = -1;
  // The path back from the end: a pair where the elements are equal, else
  // a column passed over where the subsequence does not grow at it, else a
  // row.
  long i = rows, j = columns;
  while (i > 0 && j > 0) {
    if (row[i - 1] == column[j - 1]) {
      --i, --j;
    } else if ((row_bits[i * words + (j - 1) / 64] >> ((j - 1) % 64)) & 1) {
      column_changed[--j] = true;
    } else {
      row_changed[--i] = true;
    }
  }
  while (i > 0) row_changed[--i] = true;
  while (j > 0) column_changed[--j] = true;
}
