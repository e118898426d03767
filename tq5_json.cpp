/*
 * Writes JSON straight to a stream, with no buffer of its own: strings are escaped one UTF-8
 * sequence at a time, and arrays keep their separators by a flag. An array needs begin, then item
 * before each element the caller writes, then end.
 */
#include "tq5_json.h"

#include <stdint.h>
#include <string.h>

#include "tq5_utf8.h"

// A \u escape of the code point, below U+10000.
static void write_code_point(FILE *out, uint32_t code_point) {
  static const char kHex[] = "0123456789abcdef";
  const char escape[] = {'\\',
                         'u',
                         kHex[code_point >> 12],
                         kHex[(code_point >> 8) & 0xF],
                         kHex[(code_point >> 4) & 0xF],
                         kHex[code_point & 0xF]};
  fwrite(escape, 1, sizeof escape, out);
}

void write_json_string(FILE *out, const char *chars, size_t length, bool terminal) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(chars);
  putc('"', out);
  for (size_t i = 0; i < length;) {
    unsigned char byte = bytes[i];
    size_t sequence = utf8_sequence(bytes + i, length - i);
    // Only one byte is dropped for each replacement, so the loop moves on and reading resumes at
    // the very next byte.
    if (sequence == 0) {
      fputs("\xEF\xBF\xBD", out);  // U+FFFD
      ++i;
      continue;
    }
    if (byte == '"' || byte == '\\') {
      putc('\\', out);
      putc(byte, out);
    } else if (byte == '\n') {
      fputs("\\n", out);
    } else if (byte == '\t') {
      fputs("\\t", out);
    } else if (byte == '\r') {
      fputs("\\r", out);
    } else if (byte < 0x20) {
      write_code_point(out, byte);
    } else if (terminal && is_terminal_control(utf8_code_point(bytes + i, sequence))) {
      write_code_point(out, utf8_code_point(bytes + i, sequence));
    } else {
      fwrite(bytes + i, 1, sequence, out);
    }
    i += sequence;
  }
  putc('"', out);
}

void write_json_text(FILE *out, const char *text, bool terminal) {
  if (text == NULL)
    fputs("null", out);
  else
    write_json_string(out, text, strlen(text), terminal);
}

void JsonArray::begin(FILE *stream, const char *name, const char *item_indent) {
  out = stream;
  indent = item_indent;
  empty = true;
  fprintf(out, "\"%s\": [", name);
}

void JsonArray::item() {
  // The comma goes before an item, not after it, so the last one leaves no trailing comma.
  fprintf(out, "%s\n%s", empty ? "" : ",", indent);
  empty = false;
}

// The closing bracket goes under the items' indent, one level out.
void JsonArray::end() {
  if (empty) {
    putc(']', out);
    return;
  }
  // An indent of four blanks puts the bracket after two; one shorter than two puts it at the
  // line's start.
  size_t outer = strlen(indent) >= 2 ? strlen(indent) - 2 : 0;
  fprintf(out, "\n%.*s]", static_cast<int>(outer), indent);
}
