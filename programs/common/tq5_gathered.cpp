#include "tq5_gathered.h"

#include <string.h>

namespace {
// Big enough that a write is rare, small enough to stay in the cache.
const size_t kSize = 16384;
}  // namespace

bool Gathered::begin(FILE *out) {
  out_ = out;
  if (!block_.resize(kSize)) return false;
  put_ = block_.data();
  limit_ = put_ + kSize;
  return true;
}

void Gathered::flush() {
  char *start = block_.data();
  if (put_ > start) fwrite_unlocked(start, 1, static_cast<size_t>(put_ - start), out_);
  put_ = start;
}

void Gathered::write(const char *bytes, size_t length) {
  if (length <= static_cast<size_t>(limit_ - put_)) {
    memcpy(put_, bytes, length);
    put_ += length;
    return;
  }
  // What was gathered goes out first to keep the order; the new bytes then skip the buffer, which
  // they might not fit even when empty.
  flush();
  fwrite_unlocked(bytes, 1, length, out_);
}
