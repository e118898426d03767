#include "tq5_escape.h"

#include <string.h>

#include "tq5_buffer.h"
#include "tq5_gathered.h"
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

// The length of the well-formed UTF-8 sequence at `bytes` (of `left`
// bytes), and in *control whether a terminal acts on it; 0 when none
// begins there.
size_t character_at(const unsigned char *bytes, size_t left, bool *control) {
  size_t length = utf8_sequence(bytes, left);
  *control = length > 0 && is_terminal_control(utf8_code_point(bytes, length));
  return length;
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
  bool control;
  size_t length = character_at(bytes, left, &control);
  if (length == 0) {
    *taken = 1;
    return put_hex_byte(shown, bytes[0]);
  }
  *taken = length;
  if (control) {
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

// The letter of a C escape that labels always take inside their quotes,
// or 0 for a byte that takes none.
char c_escape_letter(unsigned char byte) {
  switch (byte) {
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '"':
      return '"';
    case '\\':
      return '\\';
  }
  return 0;
}

// Calls `put(text, length)` for the pieces of the C-escaped form of `bytes`.
template <typename Put>
void c_escape(const unsigned char *bytes, size_t length, bool terminal, Put put) {
  const bool *plain_byte = kQuotedBytes.kept[terminal];
  size_t at = 0;
  while (at < length) {
    size_t run = at;
    while (run < length && plain_byte[bytes[run]]) ++run;
    if (run > at) put(reinterpret_cast<const char *>(bytes + at), run - at);
    if (run == length) break;
    char shown[12];
    char letter = c_escape_letter(bytes[run]);
    if (letter != 0) {
      shown[0] = '\\';
      shown[1] = letter;
      put(shown, 2);
      at = run + 1;
      continue;
    }
    size_t taken;
    char *end = show_character(bytes + run, length - run, shown, &taken);
    put(shown, static_cast<size_t>(end - shown));
    at = run + taken;
  }
}

// The length of the character at `bytes` (of `left` bytes) when a quoted
// name keeps it as it is, or 0 when it is escaped: a double quote, or what
// the terminal rule escapes.
size_t kept_character(const unsigned char *bytes, size_t left) {
  if (bytes[0] == '"') return 0;
  if (plain(bytes[0])) return 1;
  if (bytes[0] < 0x80) return 0;  // C0 controls, DEL, the backslash
  size_t length = utf8_sequence(bytes, left);
  return length > 0 && !is_terminal_control(utf8_code_point(bytes, length)) ? length : 0;
}

// The escape of a byte in a quoted file name: its C letter, or 0 for octal.
char name_escape_letter(unsigned char byte) {
  static const char kLetters[] = "abtnvfr";  // 0x07 to 0x0D
  if (byte >= 0x07 && byte <= 0x0D) return kLetters[byte - 0x07];
  return byte == '"' || byte == '\\' ? static_cast<char>(byte) : 0;
}

}  // namespace

char *put_shown_character(const char *bytes, size_t left, char *shown, size_t *taken) {
  return show_character(reinterpret_cast<const unsigned char *>(bytes), left, shown, taken);
}

void write_c_escaped(FILE *out, const char *bytes, size_t length, bool terminal) {
  c_escape(reinterpret_cast<const unsigned char *>(bytes), length, terminal,
           [&](const char *piece, size_t size) { fwrite(piece, 1, size, out); });
}

char *put_c_escaped(char *out, const char *bytes, size_t length, bool terminal) {
  // The common case, bytes kept as they are, copied as they are looked at.
  const bool *kept = kQuotedBytes.kept[terminal];
  size_t at = 0;
  while (at < length && kept[static_cast<unsigned char>(bytes[at])]) *out++ = bytes[at++];
  c_escape(reinterpret_cast<const unsigned char *>(bytes + at), length - at, terminal,
           [&](const char *piece, size_t size) {
             memcpy(out, piece, size);
             out += size;
           });
  return out;
}

void write_quoted_name(FILE *out, const char *name) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(name);
  const size_t length = strlen(name);
  bool quoted = false;
  for (size_t at = 0; at < length && !quoted;) {
    size_t kept = kept_character(bytes + at, length - at);
    quoted = kept == 0;
    at += kept;
  }
  if (!quoted) {
    fwrite(name, 1, length, out);
    return;
  }
  putc('"', out);
  for (size_t at = 0; at < length;) {
    size_t kept = kept_character(bytes + at, length - at);
    if (kept > 0) {
      fwrite(bytes + at, 1, kept, out);
      at += kept;
      continue;
    }
    // One byte at a time: the rest of a character escaped whole is no
    // character on its own, and is escaped in turn.
    char letter = name_escape_letter(bytes[at]);
    if (letter != 0)
      fprintf(out, "\\%c", letter);
    else
      fprintf(out, "\\%03o", bytes[at]);
    ++at;
  }
  putc('"', out);
}

void write_escaped(FILE *out, const char *bytes, size_t length, bool escape_them) {
  if (!escape_them) {
    fwrite(bytes, 1, length, out);
    return;
  }
  escape(reinterpret_cast<const unsigned char *>(bytes), length,
         [&](const char *piece, size_t size) { fwrite(piece, 1, size, out); });
}

void write_escaped(Gathered &out, const char *bytes, size_t length, bool escape_them) {
  if (!escape_them) {
    out.write(bytes, length);
    return;
  }
  escape(reinterpret_cast<const unsigned char *>(bytes), length,
         [&](const char *piece, size_t size) { out.write(piece, size); });
}

bool is_plain_text(const char *text, size_t length) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
  for (size_t at = 0; at < length;) {
    if (plain(bytes[at]) || bytes[at] == '\\') {
      ++at;
      continue;
    }
    bool control;
    size_t taken = character_at(bytes + at, length - at, &control);
    if (taken == 0 || control) return false;
    at += taken;
  }
  return true;
}

char *escaped_copy(const char *text, bool *changed) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
  size_t length = strlen(text), shown = 0;
  escape(bytes, length, [&](const char *, size_t size) { shown += size; });
  // Escaping never shortens, so the same length means nothing was escaped.
  *changed = shown != length;
  if (!*changed) return NULL;
  Buffer<char> copy;
  if (!copy.resize(shown + 1)) return NULL;
  char *end = copy.data();
  escape(bytes, length, [&](const char *piece, size_t size) {
    memcpy(end, piece, size);
    end += size;
  });
  *end = '\0';
  return copy.release();
}

const char *echoed(const char *text, char *shown, size_t size) {
  echoed_bytes(text, strlen(text), shown, size);
  return shown;
}

size_t echoed_bytes(const char *bytes, size_t length, char *shown, size_t size) {
  if (size == 0) return 0;
  size_t kept = length, room = size - 1;
  const char *more = "";
  if (length > kEchoed && size >= kEchoed + 4) {
    // The cut goes back to the start of a character that it would split;
    // bytes that begin no character are cut where they are (on a terminal,
    // each shows as \xHH), so that some of the value always shows.
    const unsigned char *text = reinterpret_cast<const unsigned char *>(bytes);
    kept = kEchoed;
    for (size_t back = 1; back <= 3; ++back) {
      if ((text[kept - back] & 0xC0) == 0x80) continue;
      if (utf8_sequence(text + kept - back, length - (kept - back)) > back) kept -= back;
      break;
    }
    more = "...";
  }
  if (kept > room) kept = room;
  memcpy(shown, bytes, kept);
  size_t dots = strlen(more);
  memcpy(shown + kept, more, dots);
  shown[kept + dots] = '\0';
  return kept + dots;
}
