#include "tq5_report.h"

#include <stdarg.h>
#include <unistd.h>

#include "tq5_buffer.h"
#include "tq5_escape.h"

namespace {

// Writes the text that `format` makes of `arguments`, then the `length`
// bytes at `bytes`, and a newline, shown by the terminal rule when `err` is
// a terminal.
void report_line(FILE *err, const char *bytes, size_t length, const char *format, va_list arguments) {
  char line[512];
  va_list again;
  va_copy(again, arguments);
  int made = vsnprintf(line, sizeof line, format, arguments);
  const char *text = line;
  // A long line (a long file name) is made again in a block of its size;
  // without memory for it, the line is told as far as it went.
  Buffer<char> whole;
  if (made >= 0 && static_cast<size_t>(made) >= sizeof line) {
    if (whole.resize(static_cast<size_t>(made) + 1)) {
      vsnprintf(whole.data(), whole.size(), format, again);
      text = whole.data();
    } else {
      made = sizeof line - 1;
    }
  }
  va_end(again);
  if (made < 0) return;
  const bool escape = isatty(fileno(err)) != 0;
  write_escaped(err, text, static_cast<size_t>(made), escape);
  write_escaped(err, bytes, length, escape);
  putc('\n', err);
}

}  // namespace

void report(FILE *err, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  report_line(err, "", 0, format, arguments);
  va_end(arguments);
}

void report_with_bytes(FILE *err, const char *bytes, size_t length, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  report_line(err, bytes, length, format, arguments);
  va_end(arguments);
}

void report_failure(FILE *err, const char *program, const char *file, const char *reason) {
  if (file != NULL)
    report(err, "%s: %s: %s", program, file, reason);
  else
    report(err, "%s: %s", program, reason);
}
