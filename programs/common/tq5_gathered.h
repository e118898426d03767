// Output gathered in a buffer and written to its stream a block at a time:
// for long runs of short lines formatted by hand, which would otherwise
// cost a library call (and its formatting) each.
#ifndef TQ5_GATHERED_H
#define TQ5_GATHERED_H

#include <stddef.h>
#include <stdio.h>

// Lines are put into room() and ended with done(); what is longer than
// kRoom goes through write(), and flush() makes way for writing the stream
// itself. (No destructor: the programs run without the C++ runtime; end()
// writes what is left and frees the buffer.)
class Gathered {
 public:
  static const size_t kRoom = 2048;  // what room() always has

  // Begins gathering for `out`; false when out of memory.
  bool begin(FILE *out);
  // Writes what is gathered and frees the buffer.
  void end();
  FILE *stream() const { return out_; }
  // Where the next byte goes in the stream, as ftell tells it.
  long tell() const { return ftell(out_) + (put_ - buffer_); }

  // At least kRoom bytes to put a piece into, followed by done(its end).
  char *room() {
    if (static_cast<size_t>(limit_ - put_) < kRoom) flush();
    return put_;
  }
  void done(char *end) { put_ = end; }

  // Bytes of any length.
  void write(const char *bytes, size_t length);
  // Writes what is gathered to the stream.
  void flush();

 private:
  FILE *out_ = nullptr;
  char *buffer_ = nullptr, *put_ = nullptr, *limit_ = nullptr;
};

// Hand formatting into a gathered piece: each returns the end of what it put.
inline char *put_text(char *put, const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i) put[i] = text[i];
  return put + length;
}
// Four upper-case hexadecimal digits.
inline char *put_hex4(char *put, unsigned value) {
  static const char kHex[] = "0123456789ABCDEF";
  put[0] = kHex[(value >> 12) & 0xF];
  put[1] = kHex[(value >> 8) & 0xF];
  put[2] = kHex[(value >> 4) & 0xF];
  put[3] = kHex[value & 0xF];
  return put + 4;
}
// A decimal number, with a minus sign when negative.
char *put_decimal(char *put, long value);

#endif
