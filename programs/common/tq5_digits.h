// Numbers put by hand into a buffer, for the texts and the JSON that are
// written a great many times: the same digits as printf's %lu and %0*lX.
#ifndef TQ5_DIGITS_H
#define TQ5_DIGITS_H

#include <string.h>

// Two decimal digits, 00 to 99, at `out`.
inline void put_digit_pair(char *out, unsigned long value) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  out[0] = kPairs[2 * value];
  out[1] = kPairs[2 * value + 1];
}

// The decimal digits of `value` at `out` (20 at most); returns the end.
// Most numbers written are addresses, contents and counts of five digits at
// the most: each length of those at once, two digits at a time.
inline char *put_decimal(char *out, unsigned long value) {
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  if (value < 100) {
    put_digit_pair(out, value);
    return out + 2;
  }
  if (value < 10000) {
    if (value >= 1000) {
      put_digit_pair(out, value / 100);
      out += 2;
    } else {
      *out++ = static_cast<char>('0' + value / 100);
    }
    put_digit_pair(out, value % 100);
    return out + 2;
  }
  if (value < 100000) {
    *out = static_cast<char>('0' + value / 10000);
    put_digit_pair(out + 1, value / 100 % 100);
    put_digit_pair(out + 3, value % 100);
    return out + 5;
  }
  char digits[20];
  int count = 0;
  do digits[count++] = static_cast<char>('0' + value % 10);
  while ((value /= 10) != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The decimal digits of `value` at `out`, after a '-' when it is negative;
// returns the end.
inline char *put_signed_decimal(char *out, long value) {
  if (value < 0) *out++ = '-';
  return put_decimal(out,
                     value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value));
}

// The upper-case hex digits of `value` at `out`, at least `least` of them
// with leading zeros (16 at most); returns the end.
inline char *put_hex(char *out, unsigned long value, int least) {
  int count = least;
  while (count < 16 && value >> (4 * count) != 0) ++count;
  for (int i = count - 1; i >= 0; --i) *out++ = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
  return out;
}

// The two upper-case hex digits of each byte value.
struct HexPairs {
  char pair[256][2] = {};
  constexpr HexPairs() {
    for (int byte = 0; byte < 256; ++byte) {
      pair[byte][0] = "0123456789ABCDEF"[byte >> 4];
      pair[byte][1] = "0123456789ABCDEF"[byte & 0xF];
    }
  }
};
inline constexpr HexPairs kHexPairs;

// The four upper-case hex digits of a 16-bit word at `out`, as %04X gives
// them, a byte's two at a time, for the lines that show words; returns the
// end.
inline char *put_hex4(char *out, unsigned value) {
  memcpy(out, kHexPairs.pair[(value >> 8) & 0xFF], 2);
  memcpy(out + 2, kHexPairs.pair[value & 0xFF], 2);
  return out + 4;
}

#endif
