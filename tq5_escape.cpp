/*
 * Shows label bytes in printable form: one helper decides how a single byte looks, and both the
 * stream writer and the allocated copy use it.
 */
#include "tq5_escape.h"

#include <stdlib.h>
#include <string.h>

// How `byte` is shown, in `shown` (up to four bytes); returns the length.
static size_t show_byte(unsigned char byte, char shown[4]) {
  static const char kHex[] = "0123456789ABCDEF";
  if (byte < 0x20 || byte == 0x7F) {
    shown[0] = '\\';
    shown[1] = 'x';
    shown[2] = kHex[byte >> 4];
    shown[3] = kHex[byte & 0xF];
    return 4;
  }
  shown[0] = static_cast<char>(byte);
  if (byte != '\\') return 1;
  shown[1] = '\\';
  return 2;
}

void write_label(FILE *out, const char *bytes, size_t length, bool escape) {
  if (!escape) {
    fwrite(bytes, 1, length, out);
    return;
  }
  for (size_t i = 0; i < length; ++i) {
    char shown[4];
    fwrite(shown, 1, show_byte(static_cast<unsigned char>(bytes[i]), shown), out);
  }
}

char *escaped_label(const char *label, bool *changed) {
  size_t length = 0;
  for (const char *byte = label; *byte != '\0'; ++byte) {
    char shown[4];
    length += show_byte(static_cast<unsigned char>(*byte), shown);
  }
  *changed = length != strlen(label);
  // An escape is longer than its byte, 4 or 2 against 1, so equal lengths mean that nothing was
  // escaped.
  if (!*changed) return NULL;
  char *copy = static_cast<char *>(malloc(length + 1));
  if (copy == NULL) return NULL;
  char *end = copy;
  // show_byte stores no more bytes than it returns, so this second pass fills exactly the length
  // counted above.
  for (const char *byte = label; *byte != '\0'; ++byte)
    end += show_byte(static_cast<unsigned char>(*byte), end);
  *end = '\0';
  return copy;
}
