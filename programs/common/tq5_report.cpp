#include "tq5_report.h"

#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

#include "tq5_escape.h"

void report(FILE *err, const char *format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  char *text = line;
  // A long line (a long file name) is made again in a block of its size;
  // without memory for it, the line is told as far as it went.
  if (static_cast<size_t>(length) >= sizeof line) {
    char *whole = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
    if (whole != NULL) {
      va_start(arguments, format);
      vsnprintf(whole, static_cast<size_t>(length) + 1, format, arguments);
      va_end(arguments);
      text = whole;
    } else {
      length = sizeof line - 1;
    }
  }
  report_bytes(err, text, static_cast<size_t>(length));
  if (text != line) free(text);
}

void report_bytes(FILE *err, const char *line, size_t length) {
  write_escaped(err, line, length, isatty(fileno(err)) != 0);
  putc('\n', err);
}

void report_failure(FILE *err, const char *program, const char *file, const char *reason) {
  if (file != NULL)
    report(err, "%s: %s: %s", program, file, reason);
  else
    report(err, "%s: %s", program, reason);
}
