#include "tq5_gathered.h"

#include <stdlib.h>
#include <string.h>

namespace {
// Big enough that a write is rare, small enough to stay in the cache.
const size_t kSize = 16384;
}  // namespace

bool Gathered::begin(FILE *out) {
  char *buffer = static_cast<char *>(malloc(kSize));
  begin(out, buffer, buffer != nullptr ? kSize : 0);
  owned_ = true;
  return buffer != nullptr;
}

void Gathered::begin(FILE *out, char *buffer, size_t size) {
  out_ = out;
  buffer_ = put_ = buffer;
  limit_ = buffer != nullptr ? buffer + size : nullptr;
  owned_ = false;
}

void Gathered::end() {
  if (buffer_ != nullptr) flush();
  if (owned_) free(buffer_);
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
  flush();
  fwrite_unlocked(bytes, 1, length, out_);
}
