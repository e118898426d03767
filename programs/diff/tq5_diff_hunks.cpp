#include "tq5_diff_hunks.h"

bool HunkFinder::begin(long context, size_t most) {
  context_ = static_cast<size_t>(context);
  // Only the last `context` equal entries can start a hunk, and no more
  // than the sequence holds.
  return ring_.resize(context_ < most ? context_ : most);
}

Hunk HunkFinder::hunk() const {
  Hunk found = {first_.position, last_, 0, old_after_ - first_.old_before, 0, new_after_ - first_.new_before};
  found.old_start = first_.old_before + (found.old_count > 0);
  found.new_start = first_.new_before + (found.new_count > 0);
  return found;
}
