#include "tq5_section_text.h"

#include <stdio.h>
#include <string.h>

#include "tq5_digits.h"
#include "tq5_escape.h"
#include "tq5_gathered.h"
#include "tq5_json.h"
#include "tq5_plural.h"
#include "tq5_utf8.h"

namespace {

// The columns of a piece's row: offset, kind, address, count, held.
const char kColumns[] = "%-10s  %-6s  %-7s  %5s  %5s";

}  // namespace

const char *section_kind_name(tq5_section_kind kind) {
  switch (kind) {
    case TQ5_CODE_SECTION:
      return "code";
    case TQ5_DATA_SECTION:
      return "data";
    case TQ5_SYMBOL_SECTION:
      return "symbol";
    case TQ5_STRAY_WORDS:
      return "stray";
    case TQ5_LONE_BYTE:
      break;
  }
  return "byte";
}

// A code or data section that the end of the file cut short.
static void describe_short_words(const tq5_section *section, char *text, size_t size) {
  const char *kind = section_kind_name(section->kind);
  if (!section->has_address)
    snprintf(text, size, "%s section cut short before its address; no word loaded", kind);
  else if (!section->has_count)
    snprintf(text, size, "%s section at %04X cut short before its count; no word loaded", kind,
             section->address);
  else
    snprintf(text, size, "%s section at %04X declares %u word%s, the file holds %ld; %ld loaded", kind,
             section->address, section->count, plural(section->count), section->held, section->held);
}

// A symbol section that the end of the file cut short.
static void describe_short_symbol(const tq5_section *section, char *text, size_t size) {
  if (!section->has_address)
    snprintf(text, size, "symbol section cut short before its address; symbol dropped");
  else if (!section->has_count)
    snprintf(text, size, "symbol at %04X cut short before its name's length; symbol dropped",
             section->address);
  else
    snprintf(text, size, "symbol at %04X declares a name of %u byte%s, the file holds %ld; symbol dropped",
             section->address, section->count, plural(section->count), section->held);
}

bool describe_irregularity(const tq5_section *section, char *text, size_t size) {
  if (!section_is_irregular(section)) return false;
  switch (section->kind) {
    case TQ5_STRAY_WORDS:
      if (section->held == 1)
        snprintf(text, size, "word %04X is no section header; passed over", section->first);
      else
        snprintf(text, size, "%ld words, the first %04X, are no section header; passed over", section->held,
                 section->first);
      return true;
    case TQ5_LONE_BYTE:
      snprintf(text, size, "lone byte %02X after the last whole word; passed over", section->first);
      return true;
    case TQ5_CODE_SECTION:
    case TQ5_DATA_SECTION:
      describe_short_words(section, text, size);
      return true;
    case TQ5_SYMBOL_SECTION:
      break;
  }
  if (section_cut_short(section)) {
    describe_short_symbol(section, text, size);
    return true;
  }
  // A whole name with a zero byte inside.
  const void *zero = memchr(section->name, '\0', static_cast<size_t>(section->held));
  long before = static_cast<const char *>(zero) - section->name;
  snprintf(text, size, "symbol at %04X has a zero byte in its name; the label is the %ld byte%s before it",
           section->address, before, plural(before));
  return true;
}

bool section_shows_name(const tq5_section *section) {
  return section->kind == TQ5_SYMBOL_SECTION && !section_cut_short(section);
}

void write_section_title(FILE *out) {
  fprintf(out, kColumns, "offset", "kind", "address", "count", "held");
  fputs("  name", out);
}

namespace {

// The decimal digits of `value` right-justified in `width` columns at `out`,
// or from `out` when there are more; returns the end.
char *put_decimal_right(char *out, unsigned long value, size_t width) {
  char digits[24];
  size_t length = static_cast<size_t>(put_decimal(digits, value) - digits);
  char *at = length < width ? out + width - length : out;
  for (size_t i = 0; i < length; ++i) at[i] = digits[i];
  return at + length;
}

}  // namespace

// The columns as "%-10s  %-6s  %-7s  %5s  %5s" lays them out, put over
// blanks: the offset (0x and at least four hex digits), the kind, the
// address or -, and the count (or -) and what the file held, right-justified.
char *put_section_columns(char *out, const tq5_section *section) {
  memset(out, ' ', kSectionColumnsRoom);
  out[0] = '0';
  out[1] = 'x';
  char *end = put_hex(out + 2, static_cast<unsigned long>(section->offset), 4);
  out = (end > out + 10 ? end : out + 10) + 2;
  const char *kind = section_kind_name(section->kind);
  memcpy(out, kind, strlen(kind));
  out += 8;
  if (section->has_address)
    put_hex(out, section->address, 4);
  else
    *out = '-';
  out += 9;
  if (section->has_count)
    put_decimal_right(out, section->count, 5);
  else
    out[4] = '-';
  return put_decimal_right(out + 7, static_cast<unsigned long>(section->held), 5);
}

void write_section_line(FILE *out, const tq5_section *section, bool escape_names) {
  // The columns, then a symbol's name after two blanks: one write when it
  // is shown as it is and fits.
  char line[kSectionColumnsRoom + 2 + 256];
  char *end = put_section_columns(line, section);
  if (!section_shows_name(section)) {
    fwrite(line, 1, static_cast<size_t>(end - line), out);
    return;
  }
  *end++ = ' ';
  *end++ = ' ';
  size_t length = static_cast<size_t>(section->held);
  if (!escape_names && length <= static_cast<size_t>(line + sizeof line - end)) {
    memcpy(end, section->name, length);
    fwrite(line, 1, static_cast<size_t>(end - line) + length, out);
    return;
  }
  fwrite(line, 1, static_cast<size_t>(end - line), out);
  write_escaped(out, section->name, length, escape_names);
}

namespace {

// A piece's name in its JSON object is gathered with the rest up to this
// length, and written on its own beyond it.
const size_t kNameGathered = 256;

// A member's unsigned 16-bit value, or null where the file ended first.
char *put_field(char *out, bool present, unsigned value) {
  return present ? put_decimal(out, value) : put_text(out, "null");
}

}  // namespace

void write_section_object(FILE *out, const tq5_section *section, bool escape_names) {
  // Every member but the name (and its bytes) takes 155 bytes at most.
  char object[160 + json_string_room(kNameGathered) + 16 + json_bytes_room(kNameGathered)];
  bool has_fields = section->kind != TQ5_STRAY_WORDS && section->kind != TQ5_LONE_BYTE;
  char *put = put_text(object, "{\"offset\": ");
  put = put_decimal(put, static_cast<unsigned long>(section->offset));
  put = put_decimal(put_text(put, ", \"size\": "), static_cast<unsigned long>(section->size));
  put = put_text(put, ", \"kind\": \"");
  const char *kind = section_kind_name(section->kind);
  size_t length = strlen(kind);
  memcpy(put, kind, length);
  put = put_text(put + length, "\", \"address\": ");
  put = put_field(put, has_fields && section->has_address, section->address);
  put = put_field(put_text(put, ", \"count\": "), has_fields && section->has_count, section->count);
  put = put_decimal(put_text(put, ", \"held\": "), static_cast<unsigned long>(section->held));
  if (section->kind == TQ5_SYMBOL_SECTION) {
    put = put_text(put, ", \"name\": ");
    size_t held = static_cast<size_t>(section->held);
    if (section_cut_short(section)) {
      put = put_text(put, "null");
    } else if (held <= kNameGathered) {
      put = put_json_string(put, section->name, held, escape_names);
    } else {
      fwrite(object, 1, static_cast<size_t>(put - object), out);
      write_json_string(out, section->name, held, escape_names);
      put = object;
    }
    // A name that is not UTF-8 lost bytes to U+FFFD: they are told too.
    if (!section_cut_short(section) && !is_utf8(section->name, held)) {
      put = put_text(put, ", \"name_bytes\": ");
      if (held <= kNameGathered) {
        put = put_json_bytes(put, section->name, held);
      } else {
        fwrite(object, 1, static_cast<size_t>(put - object), out);
        write_json_bytes(out, section->name, held);
        put = object;
      }
    }
  }
  *put++ = '}';
  fwrite(object, 1, static_cast<size_t>(put - object), out);
}
