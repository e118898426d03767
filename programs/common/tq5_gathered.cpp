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
  flush();
  fwrite_unlocked(bytes, 1, length, out_);
}

namespace {

// The digits of 0 to 99, two each.
const char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char *put_pair(char *put, unsigned long value) {
  put[0] = kPairs[2 * value];
  put[1] = kPairs[2 * value + 1];
  return put + 2;
}

}  // namespace

char *put_decimal(char *put, long value) {
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  if (value < 0) *put++ = '-';
  // Most numbers written are addresses, contents and counts: five digits
  // at the most, each length at once.
  if (magnitude < 10) {
    *put = static_cast<char>('0' + magnitude);
    return put + 1;
  }
  if (magnitude < 100) return put_pair(put, magnitude);
  if (magnitude < 10000) {
    if (magnitude >= 1000) put = put_pair(put, magnitude / 100);
    else *put++ = static_cast<char>('0' + magnitude / 100);
    return put_pair(put, magnitude % 100);
  }
  if (magnitude < 100000) {
    *put++ = static_cast<char>('0' + magnitude / 10000);
    put = put_pair(put, magnitude / 100 % 100);
    return put_pair(put, magnitude % 100);
  }
  char digits[24];
  size_t count = 0;
  do digits[count++] = static_cast<char>('0' + magnitude % 10);
  while ((magnitude /= 10) != 0);
  while (count > 0) *put++ = digits[--count];
  return put;
}
