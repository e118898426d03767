#include "tq5_diff_hunks.h"

#include <stdlib.h>

bool HunkFinder::begin(long context, size_t most) {
  context_ = static_cast<size_t>(context);
  // Only the last `context` equal entries can start a hunk, and no more
  // than the sequence holds.
  room_ = context_ < most ? context_ : most;
  ring_ = room_ > 0 ? static_cast<HunkPlace *>(malloc(room_ * sizeof *ring_)) : nullptr;
  return room_ == 0 || ring_ != nullptr;
}

void HunkFinder::end() {
  free(ring_);
  ring_ = nullptr;
}

Hunk HunkFinder::hunk() const {
  Hunk found = {first_.position, last_, 0, old_after_ - first_.old_before, 0, new_after_ - first_.new_before};
  found.old_start = first_.old_before + (found.old_count > 0);
  found.new_start = first_.new_before + (found.new_count > 0);
  return found;
}
