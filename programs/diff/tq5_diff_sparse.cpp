#include "tq5_diff_sparse.h"

bool SparseSearch::begin(size_t n, size_t m, uint32_t classes) {
  const size_t shorter = n < m ? n : m;
  return last_.resize(classes, -1) && earlier_.resize(m) && tails_.resize(shorter + 1) &&
         tail_nodes_.resize(shorter + 1) && pairs_.reserve(shorter + 1);
}

bool SparseSearch::find(const Marked &s, const Region &r, const uint8_t *wanted) {
  const uint32_t *a = s.a, *b = s.b;
  const int32_t yoff = static_cast<int32_t>(r.yoff);
  // Each wanted class's places in b, last first.
  for (int32_t y = yoff; y < r.ylim; ++y) {
    if (!wanted[b[y]]) continue;
    earlier_[y - yoff] = last_[b[y]];
    last_[b[y]] = y;
  }
  size_t length = 0;
  nodes_.clear();
  pairs_.clear();
  bool room = true;
  for (int32_t x = static_cast<int32_t>(r.xoff); room && x < r.xlim; ++x) {
    if (!wanted[a[x]]) continue;
    // Its matches in decreasing y, so that none of them extends a run that
    // another of the same x ended.
    for (int32_t y = last_[a[x]]; y >= 0; y = earlier_[y - yoff]) {
      // The first length whose tail is not below y, searched for from the
      // longest back, by steps that double: in sequences alike it is most
      // often the longest or next to it.
      size_t low = length, step = 1;
      while (low > 0 && tails_[low - 1] >= y) {
        const size_t high = low;
        low = low > step ? low - step : 0;
        step *= 2;
        if (tails_[low] < y) {
          ++low;
          for (size_t top = high - 1; low < top;) {  // the first in [low, top] not below y
            const size_t middle = low + (top - low) / 2;
            if (tails_[middle] < y)
              low = middle + 1;
            else
              top = middle;
          }
          break;
        }
      }
      if (low < length && tails_[low] == y) continue;
      if (!nodes_.push({x, y, low > 0 ? tail_nodes_[low - 1] : -1})) {
        room = false;
        break;
      }
      tails_[low] = y;
      tail_nodes_[low] = static_cast<int32_t>(nodes_.size() - 1);
      if (low == length) ++length;
    }
  }
  for (int32_t y = yoff; y < r.ylim; ++y) last_[b[y]] = -1;
  if (!room) return false;
  // Room for them all was reserved at the start.
  (void)pairs_.resize(length);
  size_t at = length;
  for (int32_t node = length > 0 ? tail_nodes_[length - 1] : -1; node >= 0; node = nodes_[node].before)
    pairs_[--at] = {nodes_[node].x, nodes_[node].y};
  return true;
}
