// Words for the pieces of an object file that the loader reports: the name
// of each kind, and what is wrong with the irregular ones.
#ifndef TQ5_SECTION_TEXT_H
#define TQ5_SECTION_TEXT_H

#include <stddef.h>

#include "tq5_loader.h"

// "code", "data", "symbol", "stray" or "byte".
const char *section_kind_name(tq5_section_kind kind);

// Whether the end of the file came inside the code, data or symbol section.
bool section_cut_short(const tq5_section *section);

// When the piece is irregular (stray words, a section that the end of the
// file cuts short, a name with a zero byte inside, a lone last byte), writes
// what was found and what the loader did with it to `text` (`size` bytes;
// 160 always suffice) and returns true; returns false for a regular piece.
bool describe_irregularity(const tq5_section *section, char *text, size_t size);

#endif
