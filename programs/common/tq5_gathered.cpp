/*
 * Collects bytes in one heap block and passes them to the stream when space runs short, on flush()
 * or at end().
 */
#include "tq5_gathered.h"

#include <stdlib.h>
#include <string.h>

namespace {
// Big enough that a write is rare, small enough to stay in the cache.
const size_t kSize = 16384;
}  // namespace

bool Gathered::begin(FILE *out) {
  out_ = out;
  buffer_ = static_cast<char *>(malloc(kSize));
  put_ = buffer_;
  limit_ = buffer_ != nullptr ? buffer_ + kSize : nullptr;
  return buffer_ != nullptr;
}

void Gathered::end() {
  if (buffer_ != nullptr) flush();
  free(buffer_);
  buffer_ = put_ = limit_ = nullptr;
}

void Gathered::flush() {
  if (put_ > buffer_) fwrite_unlocked(buffer_, 1, static_cast<size_t>(put_ - buffer_), out_);
  put_ = buffer_;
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
