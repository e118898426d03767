// Why tq5_objmake refused its text form: a few of its own words, what they
// echo of a line (a token cut as echoed_bytes cuts it, zero bytes kept),
// a count, or why the system could not read. Always short, so it is kept in
// place, with no memory to run out of.
#ifndef TQ5_OBJMAKE_REASON_H
#define TQ5_OBJMAKE_REASON_H

#include <stddef.h>

#include "tq5_literal.h"

class Reason {
 public:
  // Twice the longest reason (some 45 bytes of words and a token echoed
  // in at most 67); what would go past it is left out.
  static const size_t kRoom = 256;

  Reason() = default;
  // A reason in the program's words alone.
  template <size_t N>
  Reason(const char (&text)[N]) {
    add(text);
  }

  Reason &add(const char *bytes, size_t length);
  Reason &add(Literal text) { return add(text.text, text.length); }
  // The token of `length` bytes at `token` as an error echoes it: its first
  // 64 bytes, and "..." when it is longer.
  Reason &echo(const char *token, size_t length);
  Reason &add_decimal(unsigned long value);

  const char *data() const { return bytes_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  char bytes_[kRoom];
  size_t size_ = 0;
};

// Says `text` in `reason`; false, for the refusing reader to return.
bool refused(Reason *reason, Literal text);
// Says `before`, the token echoed, then `after`; false.
bool refused(Reason *reason, Literal before, const char *token, size_t length, Literal after);

#endif
