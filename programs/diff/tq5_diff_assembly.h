// The assembly text of each word shown, made once for each contents: the
// lines of a comparison show the same few thousand words over and over.
#ifndef TQ5_DIFF_ASSEMBLY_H
#define TQ5_DIFF_ASSEMBLY_H

#include <stdint.h>

// Each contents' text in 16 bytes, blanks after it (no terminator), and its
// length plus one (0: not made yet). In static storage, which costs only
// the pages that the words shown touch.
struct AssemblyTexts {
  char text[65536][16];
  uint8_t length[65536];
};
extern AssemblyTexts assembly_texts;

// Makes the text of `contents` in assembly_texts.
void make_assembly(uint16_t contents);

// The disassembler's text of `contents` in 16 bytes, blanks after it, and
// in *length its length: 0 for a word of no arithmetic or logic group, at
// most 14 otherwise.
inline const char *assembly_of(uint16_t contents, int *length) {
  if (assembly_texts.length[contents] == 0) make_assembly(contents);
  *length = assembly_texts.length[contents] - 1;
  return assembly_texts.text[contents];
}

#endif
