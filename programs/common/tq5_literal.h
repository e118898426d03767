// String literals with their lengths counted by the compiler: wherever the
// programs write, put or compare bytes they know, so that no length is
// counted by hand.
#ifndef TQ5_LITERAL_H
#define TQ5_LITERAL_H

#include <stddef.h>
#include <string.h>

// The bytes of a string literal (or of a constant char array that ends in
// its NUL) without the NUL. Made from the array itself, never from a
// pointer, nor from a buffer a text was put into: its length is the
// array's. The empty Literal is "".
struct Literal {
  const char *text;
  size_t length;
  constexpr Literal() : text(""), length(0) {}
  template <size_t N>
  constexpr Literal(const char (&literal)[N]) : text(literal), length(N - 1) {}
};

// Whether the `length` bytes at `bytes` are the literal's.
inline bool same_bytes(const char *bytes, size_t length, Literal literal) {
  return length == literal.length && memcmp(bytes, literal.text, length) == 0;
}

// Whether the `length` bytes at `bytes` begin with the literal's.
inline bool starts_with(const char *bytes, size_t length, Literal literal) {
  return length >= literal.length && memcmp(bytes, literal.text, literal.length) == 0;
}

// Whether the NUL-terminated `text` begins with the literal's bytes.
inline bool starts_with(const char *text, Literal literal) {
  return strncmp(text, literal.text, literal.length) == 0;
}

#endif
