/*
 * Checks and decodes UTF-8 one sequence at a time. utf8_sequence does all the validation;
 * utf8_code_point does none, so it needs a nonzero length from there, and is_utf8 advances by the
 * same lengths.
 */
#include "tq5_utf8.h"

size_t utf8_sequence(const unsigned char *bytes, size_t left) {
  unsigned char lead = bytes[0];
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  // C0 and C1 are left out: they could only begin overlong forms of ASCII.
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
  // The length test comes first, so that no byte past `left` is read.
  if (left < length || bytes[1] < low || bytes[1] > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (bytes[i] < 0x80 || bytes[i] > 0xBF) return 0;
  return length;
}

uint32_t utf8_code_point(const unsigned char *bytes, size_t length) {
  // Indexed by length: E2 80 A6 gives 0x02, then 0x80, then 0x2026.
  static const unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t code_point = bytes[0] & kLeadBits[length];
  for (size_t i = 1; i < length; ++i) code_point = code_point << 6 | (bytes[i] & 0x3F);
  return code_point;
}

bool is_utf8(const char *text, size_t length) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
  // A sequence never exceeds what is left, so `at` ends exactly at `length`; empty text passes.
  for (size_t at = 0; at < length;) {
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    size_t sequence = utf8_sequence(bytes + at, length - at);
    if (sequence == 0) return false;
    at += sequence;
  }
  return true;
}

bool is_terminal_control(uint32_t code_point) {
  if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) return true;
  // A shortcut for U+00A0 to U+061B, which hold none of the code points below.
  if (code_point < 0x061C) return false;
  return code_point == 0x061C || code_point == 0x200E || code_point == 0x200F ||
         (code_point >= 0x2028 && code_point <= 0x202E) || (code_point >= 0x2066 && code_point <= 0x2069);
}
