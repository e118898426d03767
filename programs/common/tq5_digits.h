// Numbers put by hand into a buffer, for the texts and the JSON that are
// written a great many times: the same digits as printf's %lu and %0*lX.
#ifndef TQ5_DIGITS_H
#define TQ5_DIGITS_H

// The decimal digits of `value` at `out` (20 at most); returns the end.
inline char *put_decimal(char *out, unsigned long value) {
  char digits[20];
  int count = 0;
  do digits[count++] = static_cast<char>('0' + value % 10);
  while ((value /= 10) != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The upper-case hex digits of `value` at `out`, at least `least` of them
// with leading zeros (16 at most); returns the end.
inline char *put_hex(char *out, unsigned long value, int least) {
  int count = least;
  while (count < 16 && value >> (4 * count) != 0) ++count;
  for (int i = count - 1; i >= 0; --i) *out++ = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
  return out;
}

#endif
