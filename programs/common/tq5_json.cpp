/*
 * Turns bytes into JSON text, either straight to a stream or into memory that the caller provides.
 * One template, json_string, decides every escape and hands the pieces to a callback, so the
 * stream and memory forms cannot differ in what they produce. Text that is not valid UTF-8 loses
 * bytes to U+FFFD, so the member and label writers add a second member with the bytes in
 * hexadecimal. The Gathered forms put short strings in place and send long ones to the stream,
 * after flushing what came before. JsonArray keeps the state between items that places commas and
 * indents.
 */
#include "tq5_json.h"

#include <stdint.h>
#include <string.h>

#include "tq5_gathered.h"
#include "tq5_utf8.h"

namespace {

// Which bytes stand for themselves in a JSON string, whatever follows.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    // DEL and bytes from 0x80 up stay out of the table: what becomes of them depends on `terminal`
    // or on the bytes that follow.
    for (int byte = 0x20; byte < 0x7F; ++byte) plain[byte] = byte != '"' && byte != '\\';
  }
};
constexpr PlainBytes kPlain;

inline bool plain(unsigned char byte) { return kPlain.plain[byte]; }

// A \u escape of the code point, below U+10000, into `out` (6 bytes).
void put_code_point(char *out, uint32_t code_point) {
  static const char kHex[] = "0123456789abcdef";
  const char escape[] = {'\\',
                         'u',
                         kHex[code_point >> 12],
                         kHex[(code_point >> 8) & 0xF],
                         kHex[(code_point >> 4) & 0xF],
                         kHex[code_point & 0xF]};
  memcpy(out, escape, sizeof escape);
}

// Calls `put(text, length)` for the pieces of the JSON string of `bytes`,
// quotes included: runs of plain bytes whole, and each other character.
template <typename Put>
void json_string(const unsigned char *bytes, size_t length, bool terminal, Put put) {
  const Literal quote = "\"", replacement = "\xEF\xBF\xBD";  // U+FFFD
  put(quote.text, quote.length);
  for (size_t i = 0; i < length;) {
    // A run goes out in one call: a"b makes the pieces a, \" and b between the quotes.
    size_t run = i;
    while (run < length && plain(bytes[run])) ++run;
    if (run > i) put(reinterpret_cast<const char *>(bytes + i), run - i);
    if (run == length) break;
    i = run;
    unsigned char byte = bytes[i];
    size_t sequence = utf8_sequence(bytes + i, length - i);
    char shown[6];
    if (sequence == 0) {
      put(replacement.text, replacement.length);
      // Only one byte is skipped, so decoding resumes at the very next one: C0 AF becomes two
      // U+FFFD.
      i += 1;
      continue;
    }
    if (byte == '"' || byte == '\\') {
      shown[0] = '\\';
      shown[1] = static_cast<char>(byte);
      put(shown, 2);
    } else if (byte == '\n' || byte == '\t' || byte == '\r') {
      shown[0] = '\\';
      shown[1] = byte == '\n' ? 'n' : byte == '\t' ? 't' : 'r';
      put(shown, 2);
    } else if (byte < 0x20 || (terminal && is_terminal_control(utf8_code_point(bytes + i, sequence)))) {
      put_code_point(shown, utf8_code_point(bytes + i, sequence));
      put(shown, 6);
    } else {
      put(reinterpret_cast<const char *>(bytes + i), sequence);
    }
    i += sequence;
  }
  put(quote.text, quote.length);
}

}  // namespace

void write_json_string(FILE *out, const char *bytes, size_t length, bool terminal) {
  json_string(reinterpret_cast<const unsigned char *>(bytes), length, terminal,
              [&](const char *piece, size_t size) { fwrite(piece, 1, size, out); });
}

void write_json_text(FILE *out, const char *text, bool terminal) {
  if (text == NULL)
    fputs("null", out);
  else
    write_json_string(out, text, strlen(text), terminal);
}

void write_json_member(FILE *out, const char *name, const char *text, bool terminal) {
  const size_t length = strlen(text);
  // The name is written unescaped, so it must hold nothing that JSON would escape.
  fprintf(out, "\"%s\": ", name);
  write_json_string(out, text, length, terminal);
  if (is_utf8(text, length)) return;
  fprintf(out, ", \"%s_bytes\": ", name);
  write_json_bytes(out, text, length);
}

char *put_json_string(char *out, const char *bytes, size_t length, bool terminal) {
  json_string(reinterpret_cast<const unsigned char *>(bytes), length, terminal,
              [&](const char *piece, size_t size) {
                memcpy(out, piece, size);
                out += size;
              });
  return out;
}

char *put_json_bytes(char *out, const char *bytes, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  *out++ = '"';
  for (size_t i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    *out++ = kHex[byte >> 4];
    *out++ = kHex[byte & 0xF];
  }
  *out++ = '"';
  return out;
}

void write_json_bytes(FILE *out, const char *bytes, size_t length) {
  // 514 bytes: two digits for each of 256 bytes, and the two quotes.
  char chunk[json_bytes_room(256)];
  putc('"', out);
  for (size_t at = 0; at < length; at += 256) {
    size_t piece = length - at < 256 ? length - at : 256;
    // Each piece's hexadecimal, without the quotes put_json_bytes adds.
    char *end = put_json_bytes(chunk, bytes + at, piece);
    fwrite(chunk + 1, 1, static_cast<size_t>(end - chunk) - 2, out);
  }
  putc('"', out);
}

char *put_json_string(Gathered &out, char *put, const char *bytes, size_t length, bool terminal) {
  // The limit is 256 bytes, so up to 42 bytes of text (6 * 42 + 2 = 254) go in place, whatever
  // they hold. Counting the worst case avoids measuring first, and leaves most of the piece for
  // the caller's other members.
  if (json_string_room(length) <= Gathered::kRoom / 8) return put_json_string(put, bytes, length, terminal);
  // The order matters: done() counts what the caller has put so far, and flush() sends it ahead of
  // the string. The old `put` is stale afterwards, so callers must go on from the returned
  // pointer.
  out.done(put);
  out.flush();
  write_json_string(out.stream(), bytes, length, terminal);
  return out.room();
}

char *put_json_label_text(Gathered &out, char *put, Literal name, const char *label, bool terminal) {
  const size_t length = strlen(label);
  put = put_json_string(out, put, label, length, terminal);
  if (is_utf8(label, length)) return put;
  put = put_text(put, ", \"");
  put = put_text(put, name);
  put = put_text(put, "_bytes\": ");
  // Up to 127 bytes of label fit here (2 * 127 + 2 = 256).
  if (json_bytes_room(length) <= Gathered::kRoom / 8) return put_json_bytes(put, label, length);
  out.done(put);
  out.flush();
  write_json_bytes(out.stream(), label, length);
  return out.room();
}

void JsonArray::begin(FILE *stream, const char *name, const char *item_indent) {
  out = stream;
  // Only the pointer is kept, so the indent must outlive the array's last call, end().
  indent = item_indent;
  indent_length = strlen(item_indent);
  empty = true;
  fprintf(out, "\"%s\": [", name);
}

void JsonArray::item() {
  // Room for a comma, a newline and an indent of at most 14 bytes.
  char separator[16];
  fwrite(separator, 1, static_cast<size_t>(put_item(separator) - separator), out);
}

char *JsonArray::put_item(char *buffer) {
  if (!empty) *buffer++ = ',';
  *buffer++ = '\n';
  memcpy(buffer, indent, indent_length);
  empty = false;
  return buffer + indent_length;
}

// The closing bracket goes under the items' indent, one level out.
void JsonArray::end() {
  // With no items the brackets close on one line, as [].
  if (empty) {
    putc(']', out);
    return;
  }
  // Assumes two spaces a level: items indented by 4 put the bracket at 2, and an indent under 2
  // puts it at the margin.
  size_t outer = indent_length >= 2 ? indent_length - 2 : 0;
  fprintf(out, "\n%.*s]", static_cast<int>(outer), indent);
}
