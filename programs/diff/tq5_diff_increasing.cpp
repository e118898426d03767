#include "tq5_diff_increasing.h"

#include <stdlib.h>

size_t mark_increasing(const size_t *places, size_t count, bool *kept) {
  size_t room = count > 0 ? count : 1;
  if (room > SIZE_MAX / sizeof(size_t)) return kNoPlace;
  size_t *tails =
      static_cast<size_t *>(malloc(room * sizeof(size_t)));  // the last of the best run of each length
  size_t *before = static_cast<size_t *>(malloc(room * sizeof(size_t)));  // the one before each in its run
  if (tails == NULL || before == NULL) {
    free(tails);
    free(before);
    return kNoPlace;
  }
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
  free(tails);
  free(before);
  return length;
}
