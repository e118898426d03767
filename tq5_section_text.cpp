/*
 * Turns a section record into a one-line message and writes nothing when the record is regular.
 * The kind picks the wording, and one shared test of whether a section is cut short decides if a
 * code, data or symbol section needs a message at all. Nothing is kept between calls: the text
 * goes into the caller's buffer, bounded by its size.
 */
#include "tq5_section_text.h"

#include <stdio.h>
#include <string.h>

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
  // Reached by the lone byte kind and by a value outside the enumerators, so the result is never
  // null.
  return "byte";
}

// The flags come first, so the count is compared only once it has been read. With a count of 5,
// holding 3 is cut short; a count of 0 with 0 held is complete.
bool section_cut_short(const tq5_section *section) {
  if (section->kind == TQ5_STRAY_WORDS || section->kind == TQ5_LONE_BYTE) return false;
  return !section->has_address || !section->has_count || section->held < section->count;
}

// Zero takes the plural too: "0 bytes", "1 byte".
static const char *plural(long count) { return count == 1 ? "" : "s"; }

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
      // On false, `text` is left unwritten, so callers must test the result before using it.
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
  // The search is bounded by `held`, not by a terminator. For the four bytes A, B, zero, C it
  // stops at index 2, so `before` is 2; a leading zero gives 0, an empty label.
  const void *zero = memchr(section->name, '\0', static_cast<size_t>(section->held));
  if (zero == NULL) return false;
  long before = static_cast<const char *>(zero) - section->name;
  snprintf(text, size, "symbol at %04X has a zero byte in its name; the label is the %ld byte%s before it",
           section->address, before, plural(before));
  return true;
}
