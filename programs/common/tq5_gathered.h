// Output gathered in a buffer and written to its stream a block at a time:
// for long runs of short lines formatted by hand, which would otherwise
// cost a library call (and its formatting) each.
#ifndef TQ5_GATHERED_H
#define TQ5_GATHERED_H

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "tq5_buffer.h"
#include "tq5_digits.h"
#include "tq5_literal.h"

// Lines are put into room() and ended with done(); what is longer than
// kRoom goes through write(). flush() writes what is gathered: before the
// stream itself is written, and at the end. The buffer goes with the
// Gathered.
class Gathered {
 public:
  static const size_t kRoom = 2048;  // what room() always has

  // Begins gathering for `out`; false when out of memory.
  bool begin(FILE *out);
  FILE *stream() const { return out_; }
  // Where the next byte goes in the stream, as ftell tells it.
  long tell() const { return ftell(out_) + (put_ - block_.data()); }

  // At least kRoom bytes to put a piece into, followed by done(its end).
  char *room() {
    if (static_cast<size_t>(limit_ - put_) < kRoom) flush();
    return put_;
  }
  void done(char *end) { put_ = end; }

  // Bytes of any length.
  void write(const char *bytes, size_t length);
  void write(Literal text) { write(text.text, text.length); }
  // Writes what is gathered to the stream.
  void flush();

 private:
  FILE *out_ = nullptr;
  Buffer<char> block_;  // kSize bytes, once begun
  char *put_ = nullptr, *limit_ = nullptr;
};

// Text put into a gathered piece (numbers: tq5_digits.h); returns the end
// of what it put.
inline char *put_text(char *put, const char *text, size_t length) {
  memcpy(put, text, length);
  return put + length;
}
inline char *put_text(char *put, Literal text) { return put_text(put, text.text, text.length); }

// A NUL-terminated text, gathered.
inline void gather_text(Gathered &out, const char *text) { out.write(text, strlen(text)); }

// A number in decimal, with its sign, gathered.
inline void gather_number(Gathered &out, long value) { out.done(put_signed_decimal(out.room(), value)); }

#endif
