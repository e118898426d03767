#include "tq5_diff_bits.h"

#include <stdlib.h>
#include <string.h>

bool BitSearch::begin(uint32_t classes) {
  mask_of_ = static_cast<int32_t *>(malloc((classes > 0 ? classes : 1) * sizeof(int32_t)));
  if (mask_of_ == nullptr) return false;
  memset(mask_of_, 0xFF, classes * sizeof(int32_t));
  return true;
}

void BitSearch::end() {
  free(mask_of_);
  free(masks_);
  free(rows_);
  *this = BitSearch();
}

// Grows a block of 64-bit words to at least `words`; false when out of memory.
static bool grow(uint64_t **block, size_t *room, size_t words) {
  if (words <= *room) return true;
  uint64_t *grown = static_cast<uint64_t *>(realloc(*block, words * sizeof(uint64_t)));
  if (grown == nullptr) return false;
  *block = grown;
  *room = words;
  return true;
}

bool BitSearch::reserve(long masks, long rows, long words) {
  return grow(&masks_, &mask_room_, static_cast<size_t>(masks * words)) &&
         grow(&rows_, &row_room_, static_cast<size_t>((rows + 1) * words));
}

bool BitSearch::mark(const Marked &s, const Region &r) {
  const long x = r.xlim - r.xoff, y = r.ylim - r.yoff;
  if (!reserve(x < y ? x : y, bit_rows(r), bit_words(r))) return false;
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
  for (long j = 0; j < columns; ++j) {
    int32_t &mask = mask_of_[column[j]];
    if (mask < 0) {
      mask = masks++;
      memset(masks_ + mask * words, 0, words * sizeof(uint64_t));
    }
    masks_[mask * words + j / 64] |= uint64_t{1} << (j % 64);
  }
  // Row by row, a column's bit is clear where the longest common
  // subsequence of the rows so far and the columns up to it grows by one.
  memset(rows_, 0xFF, words * sizeof(uint64_t));
  for (long i = 0; i < rows; ++i) {
    const uint64_t *v = rows_ + i * words;
    uint64_t *next = rows_ + (i + 1) * words;
    const int32_t mask = mask_of_[row[i]];
    if (mask < 0) {
      memcpy(next, v, words * sizeof(uint64_t));
      continue;
    }
    const uint64_t *match = masks_ + mask * words;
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
    } else if ((rows_[i * words + (j - 1) / 64] >> ((j - 1) % 64)) & 1) {
      column_changed[--j] = true;
    } else {
      row_changed[--i] = true;
    }
  }
  while (i > 0) row_changed[--i] = true;
  while (j > 0) column_changed[--j] = true;
}
