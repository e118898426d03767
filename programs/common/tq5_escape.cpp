#include "tq5_escape.h"

#include <stdlib.h>
#include <string.h>

#include "tq5_utf8.h"

namespace {

const size_t kEchoed = 64;

// Whether the byte shows as it is, with nothing to look at after it.
inline bool plain(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '\\'; }

char *put_hex_byte(char *out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kHex[byte >> 4];
  out[3] = kHex[byte & 0xF];
  return out + 4;
}

// Shows the character at `bytes` (of `left` bytes, the first not plain) in
// `shown`, which holds at least 12 bytes; returns the end, and in *taken
// how many bytes it took.
char *show_character(const unsigned char *bytes, size_t left, char *shown, size_t *taken) {
  if (bytes[0] == '\\') {
    *taken = 1;
    shown[0] = shown[1] = '\\';
    return shown + 2;
  }
  size_t length = utf8_sequence(bytes, left);
  if (length == 0) {
    *taken = 1;
    return put_hex_byte(shown, bytes[0]);
  }
  *taken = length;
  if (is_terminal_control(utf8_code_point(bytes, length))) {
    for (size_t i = 0; i < length; ++i) shown = put_hex_byte(shown, bytes[i]);
    return shown;
  }
  memcpy(shown, bytes, length);
  return shown + length;
}

// Calls `put(text, length)` for the pieces of the escaped form of `bytes`.
template <typename Put>
void escape(const unsigned char *bytes, size_t length, Put put) {
  size_t at = 0;
  while (at < length) {
    size_t run = at;
    while (run < length && plain(bytes[run])) ++run;
    if (run > at) put(reinterpret_cast<const char *>(bytes + at), run - at);
    if (run == length) break;
    char shown[12];
    size_t taken;
    char *end = show_character(bytes + run, length - run, shown, &taken);
    put(shown, static_cast<size_t>(end - shown));
    at = run + taken;
  }
}

}  // namespace

void write_escaped(FILE *out, const char *bytes, size_t length, bool escape_them) {
  if (!escape_them) {
    fwrite(bytes, 1, length, out);
    return;
  }
  escape(reinterpret_cast<const unsigned char *>(bytes), length,
         [&](const char *piece, size_t size) { fwrite(piece, 1, size, out); });
}

char *escaped_copy(const char *text, bool *changed) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
  size_t length = strlen(text), shown = 0;
  escape(bytes, length, [&](const char *, size_t size) { shown += size; });
  // Escaping never shortens, so the same length means nothing was escaped.
  *changed = shown != length;
  if (!*changed) return NULL;
  char *copy = static_cast<char *>(malloc(shown + 1));
  if (copy == NULL) return NULL;
  char *end = copy;
  escape(bytes, length, [&](const char *piece, size_t size) {
    memcpy(end, piece, size);
    end += size;
  });
  *end = '\0';
  return copy;
}

const char *echoed(const char *text, char *shown, size_t size) {
  size_t length = strlen(text);
  if (length <= kEchoed || size < kEchoed + 4) {
    snprintf(shown, size, "%s", text);
    return shown;
  }
  // The cut goes back to the start of a character that it would split;
  // bytes that begin no character are cut where they are (on a terminal,
  // each shows as \xHH), so that some of the value always shows.
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
  size_t cut = kEchoed;
  for (size_t back = 1; back <= 3; ++back) {
    if ((bytes[cut - back] & 0xC0) == 0x80) continue;
    if (utf8_sequence(bytes + cut - back, length - (cut - back)) > back) cut -= back;
    break;
  }
  snprintf(shown, size, "%.*s...", static_cast<int>(cut), text);
  return shown;
}
