#include "tq5_diff_hunks.h"

#include <stdlib.h>

bool HunkFinder::begin(long context, size_t most) {
  context_ = static_cast<size_t>(context);
  // Only the last `context` equal entries can start a hunk, and no more
  // than the sequence holds.
  room_ = context_ < most ? context_ : most;
  ring_ = room_ > 0 ? static_cast<size_t *>(malloc(room_ * sizeof *ring_)) : nullptr;
  return room_ == 0 || ring_ != nullptr;
}

void HunkFinder::end() {
  free(ring_);
  ring_ = nullptr;
}
