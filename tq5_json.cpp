#include "tq5_json.h"

#include <string.h>

// The length of the well-formed UTF-8 sequence at `bytes` (of `left` bytes),
// or 0 when its first byte begins none.
static size_t utf8_sequence(const unsigned char *bytes, size_t left) {
  unsigned char lead = bytes[0];
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (left < length || bytes[1] < low || bytes[1] > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (bytes[i] < 0x80 || bytes[i] > 0xBF) return 0;
  return length;
}

void write_json_string(FILE *out, const char *chars, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(chars);
  putc('"', out);
  for (size_t i = 0; i < length;) {
    unsigned char byte = bytes[i];
    size_t sequence = utf8_sequence(bytes + i, length - i);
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
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      fwrite(escape, 1, sizeof escape, out);
    } else {
      fwrite(bytes + i, 1, sequence, out);
    }
    i += sequence;
  }
  putc('"', out);
}

void write_json_text(FILE *out, const char *text) {
  if (text == NULL)
    fputs("null", out);
  else
    write_json_string(out, text, strlen(text));
}

void JsonArray::begin(FILE *stream, const char *name, const char *item_indent) {
  out = stream;
  indent = item_indent;
  empty = true;
  fprintf(out, "\"%s\": [", name);
}

void JsonArray::item() {
  fprintf(out, "%s\n%s", empty ? "" : ",", indent);
  empty = false;
}

// The closing bracket goes under the items' indent, one level out.
void JsonArray::end() {
  if (empty) {
    putc(']', out);
    return;
  }
  size_t outer = strlen(indent) >= 2 ? strlen(indent) - 2 : 0;
  fprintf(out, "\n%.*s]", static_cast<int>(outer), indent);
}
