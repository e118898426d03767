#include "tq5_diff_assembly.h"

#include <string.h>

#include "tq5_disassembler.h"

static_assert(TQ5_ASSEMBLY_SIZE - 1 <= sizeof(AssemblyText), "an assembly text fits its 16 bytes");

bool begin_assembly_texts(AssemblyTexts *texts) {
  // The texts are only read once made, and so left as they come.
  return texts->text.resize(65536) && texts->length.resize(65536, 0);
}

void make_assembly(AssemblyTexts *texts, uint16_t contents) {
  char made[TQ5_ASSEMBLY_SIZE];
  int size = disassemble_word(contents, made);
  char *text = texts->text[contents].bytes;
  memset(text, ' ', sizeof(AssemblyText));
  memcpy(text, made, static_cast<size_t>(size));
  texts->length[contents] = static_cast<uint8_t>(size + 1);
}
