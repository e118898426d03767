/*
 * Builds a reason by appending to a fixed array, cutting what does not fit, so that chained adds
 * never run past its end.
 */
#include "tq5_objmake_reason.h"

#include <string.h>

#include "tq5_digits.h"
#include "tq5_escape.h"

Reason &Reason::add(const char *bytes, size_t length) {
  if (length > kRoom - size_) length = kRoom - size_;
  memcpy(bytes_ + size_, bytes, length);
  size_ += length;
  return *this;
}

Reason &Reason::echo(const char *token, size_t length) {
  char shown[72];
  return add(shown, echoed_bytes(token, length, shown, sizeof shown));
}

Reason &Reason::add_decimal(unsigned long value) {
  // 18446744073709551615, the largest 64-bit value, has 20 digits; add takes a length, so no
  // terminator is needed.
  char digits[20];
  return add(digits, static_cast<size_t>(put_decimal(digits, value) - digits));
}

bool refused(Reason *reason, Literal text) {
  reason->add(text);
  return false;
}

bool refused(Reason *reason, Literal before, const char *token, size_t length, Literal after) {
  reason->add(before).echo(token, length).add(after);
  return false;
}
