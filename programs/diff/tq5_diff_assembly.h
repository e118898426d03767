// The assembly text of each word shown, made once for each contents in a
// run: the lines of a comparison show the same few thousand words over and
// over.
#ifndef TQ5_DIFF_ASSEMBLY_H
#define TQ5_DIFF_ASSEMBLY_H

#include <stdint.h>

#include "tq5_buffer.h"

// A contents' text in 16 bytes, blanks after it (no terminator).
struct AssemblyText {
  char bytes[16];
};

// Each contents' text, and its length plus one (0: not made yet).
struct AssemblyTexts {
  Buffer<AssemblyText> text;
  Buffer<uint8_t> length;
};

// The texts of one run, none made yet; false when out of memory.
bool begin_assembly_texts(AssemblyTexts *texts);

// Makes the text of `contents` in `texts`.
void make_assembly(AssemblyTexts *texts, uint16_t contents);

// The disassembler's text of `contents` in 16 bytes, blanks after it, and
// in *length its length: 0 for a word of no arithmetic or logic group, at
// most 14 otherwise.
inline const char *assembly_of(AssemblyTexts *texts, uint16_t contents, int *length) {
  if (texts->length[contents] == 0) make_assembly(texts, contents);
  *length = texts->length[contents] - 1;
  return texts->text[contents].bytes;
}

#endif
