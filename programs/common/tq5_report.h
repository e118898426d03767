// The programs' diagnostics: one line each on standard error, shown by the
// terminal rule of tq5_escape.h when standard error is a terminal, so that a
// file name, an option value or a line of text echoed in a message cannot
// drive it.
#ifndef TQ5_REPORT_H
#define TQ5_REPORT_H

#include <stdio.h>

// Writes the text that `format` makes of the arguments, and a newline, to
// `err`. The format is the program's own; what came from outside goes in
// through the arguments (cut with echoed() where it is echoed input).
void report(FILE *err, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Writes the text that `format` makes of the arguments, then the `length`
// bytes at `bytes` (which may hold zero bytes, and are shown apart from the
// text: it ends in a whole character), and a newline, as report() does.
void report_with_bytes(FILE *err, const char *bytes, size_t length, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// Reports "PROGRAM: FILE: REASON", or "PROGRAM: REASON" for a null `file`.
void report_failure(FILE *err, const char *program, const char *file, const char *reason);

#endif
