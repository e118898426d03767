// Bytes from outside (labels, file names, option values, text lines) made
// safe for a terminal, by one rule: every byte below 0x20, 0x7F, every byte
// that is not part of well-formed UTF-8, and every byte of a C1 control
// (U+0080 to U+009F) or a bidirectional control (U+202A to U+202E, U+2066 to
// U+2069) shows as \xHH (upper-case hex), a backslash as \\; all other
// UTF-8 stays as it is. So no byte from a file or a command line can drive
// the terminal.
#ifndef TQ5_ESCAPE_H
#define TQ5_ESCAPE_H

#include <stddef.h>
#include <stdio.h>

// Writes the `length` bytes to `out`, escaped when `escape`.
void write_escaped(FILE *out, const char *bytes, size_t length, bool escape);

// A malloc'd escaped copy of the NUL-terminated `text`; null when there is
// no memory for it, or when nothing in it needs escaping (`*changed` false).
char *escaped_copy(const char *text, bool *changed);

// Writes into `shown` (of `size` bytes, at least 68) the NUL-terminated
// `text` as an error message echoes it: its first 64 bytes, and "..." when
// it is longer, cut before a well-formed UTF-8 character that the 64th
// byte would split (bytes that begin no character are cut where they are,
// so that some of the value shows). Returns `shown`.
const char *echoed(const char *text, char *shown, size_t size);

#endif
