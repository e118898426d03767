// Labels made safe for a terminal: every byte below 0x20 and 0x7F shows as
// \xHH (upper-case hex) and a backslash as \\, so no byte from an object
// file can drive the terminal; every other byte, UTF-8 included, stays.
#ifndef TQ5_ESCAPE_H
#define TQ5_ESCAPE_H

#include <stddef.h>
#include <stdio.h>

// Writes the `length` bytes of a label to `out`, escaped when `escape`.
void write_label(FILE *out, const char *bytes, size_t length, bool escape);

// A malloc'd escaped copy of the NUL-terminated `label`; null when there is
// no memory for it, or when nothing in it needs escaping (`*changed` false).
char *escaped_label(const char *label, bool *changed);

#endif
