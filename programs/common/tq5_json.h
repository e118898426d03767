// JSON text for every JSON output of the programs.
#ifndef TQ5_JSON_H
#define TQ5_JSON_H

#include <stddef.h>
#include <stdio.h>

#include "tq5_gathered.h"

// Writes `length` bytes as a JSON string, quotes included: valid UTF-8
// passes through, control characters, quotes and backslashes are escaped as
// JSON requires, and every byte that is not part of valid UTF-8 becomes
// U+FFFD. With `terminal`, DEL and the other characters that a terminal
// would act on (is_terminal_control, tq5_utf8.h) are written as \u escapes
// too (the same string).
void write_json_string(FILE *out, const char *bytes, size_t length, bool terminal);

// A NUL-terminated text as a JSON string, or null for a null text.
void write_json_text(FILE *out, const char *text, bool terminal);

// A text that is not null (a file name) as the member `name` of an object:
// `"name": ` and its string, and where it is not valid UTF-8 also
// `, "name_bytes": ` and its bytes as write_json_bytes writes them, so that
// no two names read the same.
void write_json_member(FILE *out, const char *name, const char *text, bool terminal);

// The most bytes the JSON string of `length` bytes takes, quotes included.
constexpr size_t json_string_room(size_t length) { return 6 * length + 2; }

// write_json_string into `out`, which holds at least json_string_room(length)
// bytes; returns the end of what it put there.
char *put_json_string(char *out, const char *bytes, size_t length, bool terminal);

// The `length` bytes as a JSON string of their values in upper-case
// hexadecimal, two digits a byte ("C0AF"): for a text that is not valid
// UTF-8, whose JSON string lost what its U+FFFD stand for.
void write_json_bytes(FILE *out, const char *bytes, size_t length);

// The bytes write_json_bytes writes for `length` bytes, quotes included.
constexpr size_t json_bytes_room(size_t length) { return 2 * length + 2; }

// write_json_bytes into `out`, which holds at least json_bytes_room(length)
// bytes; returns the end of what it put there.
char *put_json_bytes(char *out, const char *bytes, size_t length);

// put_json_string into a gathered piece at `put` where the string fits,
// else written after what is gathered; returns where to go on putting.
char *put_json_string(Gathered &out, char *put, const char *bytes, size_t length, bool terminal);

// The string of a label that is not null, and its bytes member where it is
// not valid UTF-8 (put_json_label's out-of-line part).
char *put_json_label_text(Gathered &out, char *put, Literal name, const char *label, bool terminal);

// A label (or name) as JSON members: `name` and its string, or null for a
// null label; and where it is not valid UTF-8, `name`_bytes and its bytes
// as write_json_bytes writes them, so that no two labels read the same.
// Put into a gathered piece as put_json_string is. (Inline, with the
// member's name a constant: the rows of a memory are mostly unlabelled.)
inline char *put_json_label(Gathered &out, char *put, Literal name, const char *label, bool terminal) {
  *put++ = '"';
  put = put_text(put_text(put, name), "\": ");
  if (label != NULL) return put_json_label_text(out, put, name, label, terminal);
  return put_text(put, "null");
}

// A named JSON array written item by item, each item on a line of its own
// after `indent`: begin() writes the name and the opening bracket, item()
// goes before each item (or put_item() into a buffer the caller writes,
// which needs 2 bytes and the indent's), end() closes it.
struct JsonArray {
  FILE *out = nullptr;
  const char *indent = "";
  size_t indent_length = 0;
  bool empty = true;
  void begin(FILE *stream, const char *name, const char *item_indent);
  void item();
  char *put_item(char *buffer);
  void end();
};

#endif
