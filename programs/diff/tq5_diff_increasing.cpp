#include "tq5_diff_increasing.h"

#include "tq5_buffer.h"

size_t mark_increasing(const size_t *places, size_t count, bool *kept) {
  Buffer<size_t> tails;   // the last of the best run of each length
  Buffer<size_t> before;  // the one before each in its run
  if (!tails.resize(count) || !before.resize(count)) return kNoPlace;
  size_t length = 0;
  for (size_t j = 0; j < count; ++j) {
    if (places[j] == kNoPlace) continue;
    size_t low = 0, high = length;  // the first run whose tail is not below
    while (low < high) {
      size_t middle = low + (high - low) / 2;
      if (places[tails[middle]] < places[j])
        low = middle + 1;
      else
        high = middle;
    }
    tails[low] = j;
    before[j] = low > 0 ? tails[low - 1] : kNoPlace;
    if (low == length) ++length;
  }
  for (size_t j = length > 0 ? tails[length - 1] : kNoPlace; j != kNoPlace; j = before[j]) kept[j] = true;
  return length;
}
