// Bytes from outside (labels, file names, option values, text lines) made
// safe for a terminal, by one rule: every byte below 0x20, 0x7F, every byte
// that is not part of well-formed UTF-8, and every byte of a C1 control
// (U+0080 to U+009F), of a bidirectional mark, embedding, override or
// isolate (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) or of
// a line or paragraph separator (U+2028, U+2029) shows as \xHH (upper-case
// hex), a backslash as \\; all other UTF-8 stays as it is. So no byte from
// a file or a command line can drive the terminal.
#ifndef TQ5_ESCAPE_H
#define TQ5_ESCAPE_H

#include <stddef.h>
#include <stdio.h>

class Gathered;

// Writes the `length` bytes to `out`, escaped when `escape`.
void write_escaped(FILE *out, const char *bytes, size_t length, bool escape);
// The same into what `out` gathers.
void write_escaped(Gathered &out, const char *bytes, size_t length, bool escape);

// The rule for the character at `bytes` (of `left` bytes, at least one)
// when it is not printable ASCII: its shown form (itself, \\, or \xHH for
// each of its bytes) into `shown`, which holds at least 12 bytes. Returns
// the end of the shown form, and in *taken the bytes it stands for.
char *put_shown_character(const char *bytes, size_t left, char *shown, size_t *taken);

// Whether the `length` bytes are plain text by the rule: well-formed UTF-8
// holding nothing that a terminal acts on, so that only a backslash would
// show otherwise than as it is.
bool is_plain_text(const char *bytes, size_t length);

// A text inside double quotes that no byte of it can end, nor its line: a
// newline, carriage return, tab, double quote and backslash are always
// C-escaped (\n \r \t \" \\), and a zero byte shows as \x00; with
// `terminal`, every other byte that the rule above escapes shows as \xHH
// too. The rest stays as it is. Every backslash of the result begins an
// escape, so two texts never show alike.
void write_c_escaped(FILE *out, const char *bytes, size_t length, bool terminal);

// Which bytes write_c_escaped leaves as they are, whatever follows: [0] off
// a terminal, every byte but those five; [1] on one, printable ASCII but
// those five. (A NUL is never one: it ends a text.)
struct QuotedBytes {
  bool kept[2][256] = {};
  constexpr QuotedBytes() {
    for (int byte = 1; byte < 256; ++byte) {
      bool lettered = byte == '\n' || byte == '\r' || byte == '\t' || byte == '"' || byte == '\\';
      kept[0][byte] = !lettered;
      kept[1][byte] = !lettered && byte >= 0x20 && byte < 0x7F;
    }
  }
};
inline constexpr QuotedBytes kQuotedBytes;

// The most bytes write_c_escaped makes of `length` bytes.
constexpr size_t c_escaped_room(size_t length) { return 4 * length; }

// write_c_escaped into `out`, which holds at least c_escaped_room(length)
// bytes; returns the end of what it put there.
char *put_c_escaped(char *out, const char *bytes, size_t length, bool terminal);

// A file name as a unified diff's header shows it: as it is, unless it
// holds a double quote or a byte that the rule above escapes; then in
// double quotes, with \a \b \t \n \v \f \r \" \\ and octal \ooo for the
// other such bytes.
void write_quoted_name(FILE *out, const char *name);

// A malloc'd escaped copy of the NUL-terminated `text`; null when there is
// no memory for it, or when nothing in it needs escaping (`*changed` false).
char *escaped_copy(const char *text, bool *changed);

// Writes into `shown` (of `size` bytes, at least 68) the NUL-terminated
// `text` as an error message echoes it: its first 64 bytes, and "..." when
// it is longer, cut before a well-formed UTF-8 character that the 64th
// byte would split (bytes that begin no character are cut where they are,
// so that some of the value shows). Returns `shown`.
const char *echoed(const char *text, char *shown, size_t size);

// The same for the `length` bytes at `bytes`, which may hold zero bytes
// (echoed whole, for the rule to show): returns how many bytes it wrote to
// `shown`, before the NUL that ends them.
size_t echoed_bytes(const char *bytes, size_t length, char *shown, size_t size);

#endif
