#include "tq5_section_text.h"

#include <stdio.h>
#include <string.h>

#include "tq5_escape.h"
#include "tq5_json.h"
#include "tq5_plural.h"
#include "tq5_utf8.h"

namespace {

// The columns of a piece's row: offset, kind, address, count, held.
const char kColumns[] = "%-10s  %-6s  %-7s  %5s  %5s";

// An unsigned 16-bit field as a JSON number, or null where the file ended first.
void json_field(FILE *out, const char *name, int present, unsigned value) {
  if (present)
    fprintf(out, ", \"%s\": %u", name, value);
  else
    fprintf(out, ", \"%s\": null", name);
}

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

bool section_cut_short(const tq5_section *section) {
  if (section->kind == TQ5_STRAY_WORDS || section->kind == TQ5_LONE_BYTE) return false;
  return !section->has_address || !section->has_count || section->held < section->count;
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
      if (!section_cut_short(section)) return false;
      describe_short_words(section, text, size);
      return true;
    case TQ5_SYMBOL_SECTION:
      break;
  }
  if (section_cut_short(section)) {
    describe_short_symbol(section, text, size);
    return true;
  }
  const void *zero = memchr(section->name, '\0', static_cast<size_t>(section->held));
  if (zero == NULL) return false;
  long before = static_cast<const char *>(zero) - section->name;
  snprintf(text, size, "symbol at %04X has a zero byte in its name; the label is the %ld byte%s before it",
           section->address, before, plural(before));
  return true;
}

void write_section_title(FILE *out) {
  fprintf(out, kColumns, "offset", "kind", "address", "count", "held");
  fputs("  name", out);
}

void write_section_columns(FILE *out, const tq5_section *section) {
  char offset[24], address[8] = "-", count[8] = "-", held[24];
  snprintf(offset, sizeof offset, "0x%04lX", section->offset);
  if (section->has_address) snprintf(address, sizeof address, "%04X", section->address);
  if (section->has_count) snprintf(count, sizeof count, "%u", section->count);
  snprintf(held, sizeof held, "%ld", section->held);
  fprintf(out, kColumns, offset, section_kind_name(section->kind), address, count, held);
}

bool section_shows_name(const tq5_section *section) {
  return section->kind == TQ5_SYMBOL_SECTION && !section_cut_short(section);
}

void write_section_line(FILE *out, const tq5_section *section, bool escape_names) {
  write_section_columns(out, section);
  if (!section_shows_name(section)) return;
  fputs("  ", out);
  write_escaped(out, section->name, static_cast<size_t>(section->held), escape_names);
}

void write_section_object(FILE *out, const tq5_section *section, bool escape_names) {
  bool has_fields = section->kind != TQ5_STRAY_WORDS && section->kind != TQ5_LONE_BYTE;
  fprintf(out, "{\"offset\": %ld, \"size\": %ld, \"kind\": \"%s\"", section->offset, section->size,
          section_kind_name(section->kind));
  json_field(out, "address", has_fields && section->has_address, section->address);
  json_field(out, "count", has_fields && section->has_count, section->count);
  fprintf(out, ", \"held\": %ld", section->held);
  if (section->kind == TQ5_SYMBOL_SECTION) {
    fputs(", \"name\": ", out);
    const size_t length = static_cast<size_t>(section->held);
    if (section_cut_short(section)) {
      fputs("null", out);
    } else {
      write_json_string(out, section->name, length, escape_names);
      if (!is_utf8(section->name, length)) {
        fputs(", \"name_bytes\": ", out);
        write_json_bytes(out, section->name, length);
      }
    }
  }
  putc('}', out);
}
