// Output gathered in a buffer and written to its stream a block at a time:
// for long runs of short lines formatted by hand, which would otherwise
// cost a library call (and its formatting) each.
#ifndef TQ5_GATHERED_H
#define TQ5_GATHERED_H

#include <stddef.h>
#include <stdio.h>
#include <string.h>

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

// Text put into a gathered piece (numbers: tq5_digits.h); returns the end
// of what it put.
inline char *put_text(char *put, const char *text, size_t length) {
  memcpy(put, text, length);
  return put + length;
}

#endif
