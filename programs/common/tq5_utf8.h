// UTF-8 as the programs read it from labels, names and text lines: where a
// well-formed sequence ends, the code point it holds, and which code points
// a terminal would act on.
#ifndef TQ5_UTF8_H
#define TQ5_UTF8_H

#include <stddef.h>
#include <stdint.h>

// The length (1 to 4) of the well-formed UTF-8 sequence at `bytes`, which
// has `left` bytes (at least 1), or 0 when none begins there: a lone
// continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF, or a sequence cut short.
size_t utf8_sequence(const unsigned char *bytes, size_t left);

// The code point of the well-formed sequence of `length` bytes at `bytes`.
uint32_t utf8_code_point(const unsigned char *bytes, size_t length);

// Whether all `length` bytes are well-formed UTF-8.
bool is_utf8(const char *bytes, size_t length);

// Whether a terminal acts on the code point rather than showing it: the C0
// controls and DEL, the C1 controls U+0080 to U+009F, what reorders text
// (the bidirectional marks U+061C, U+200E and U+200F, embeddings and
// overrides U+202A to U+202E, isolates U+2066 to U+2069) and what breaks a
// line (the separators U+2028 and U+2029).
bool is_terminal_control(uint32_t code_point);

#endif
