// Words for the pieces of an object file that the loader reports: the name
// of each kind, what is wrong with the irregular ones, and a piece's row of
// text and its JSON object, as every view of the pieces writes them.
#ifndef TQ5_SECTION_TEXT_H
#define TQ5_SECTION_TEXT_H

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "tq5_loader.h"

// "code", "data", "symbol", "stray" or "byte".
const char *section_kind_name(tq5_section_kind kind);

// Whether the end of the file came inside the code, data or symbol section.
inline bool section_cut_short(const tq5_section *section) {
  if (section->kind == TQ5_STRAY_WORDS || section->kind == TQ5_LONE_BYTE) return false;
  return !section->has_address || !section->has_count || section->held < section->count;
}

// Whether the piece is irregular: stray words, a section that the end of
// the file cuts short, a name with a zero byte inside, a lone last byte.
// Cheap for the many regular pieces of a file.
inline bool section_is_irregular(const tq5_section *section) {
  switch (section->kind) {
    case TQ5_CODE_SECTION:
    case TQ5_DATA_SECTION:
      return section_cut_short(section);
    case TQ5_SYMBOL_SECTION:
      return section_cut_short(section) ||
             memchr(section->name, '\0', static_cast<size_t>(section->held)) != NULL;
    case TQ5_STRAY_WORDS:
    case TQ5_LONE_BYTE:
      break;
  }
  return true;
}

// Room for the longest text describe_irregularity writes.
const size_t kIrregularityRoom = 160;

// When the piece is irregular (section_is_irregular), writes what was found
// and what the loader did with it to `text` (`size` bytes; kIrregularityRoom
// always suffice) and returns true; returns false for a regular piece.
bool describe_irregularity(const tq5_section *section, char *text, size_t size);

// The title row of the pieces' rows, without its line end.
void write_section_title(FILE *out);

// A piece's row of text, without its line end: offset, kind, address, count
// and what the file held, and a symbol's name (escaped when `escape_names`).
void write_section_line(FILE *out, const tq5_section *section, bool escape_names);

// The room that put_section_columns always has enough of.
const size_t kSectionColumnsRoom = 80;

// The row's columns alone (offset, kind, address, count and what the file
// held), formatted by hand into `out`; returns their end. write_section_line
// writes them, then "  " and a symbol's name.
char *put_section_columns(char *out, const tq5_section *section);

// Whether the row shows a name: a symbol's, unless the file cut it short.
bool section_shows_name(const tq5_section *section);

// A piece's JSON object: "offset", "size", "kind", "address", "count",
// "held", and a symbol's "name" (for a terminal when `escape_names`), with
// "name_bytes" after it (as write_json_bytes writes them) when the name is
// not valid UTF-8.
void write_section_object(FILE *out, const tq5_section *section, bool escape_names);

#endif
