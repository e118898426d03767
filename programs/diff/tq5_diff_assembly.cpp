#include "tq5_diff_assembly.h"

#include <string.h>

#include "tq5_disassembler.h"

static_assert(TQ5_ASSEMBLY_SIZE - 1 <= 16, "an assembly text fits its 16 bytes");

AssemblyTexts assembly_texts;

void make_assembly(uint16_t contents) {
  char made[TQ5_ASSEMBLY_SIZE];
  int size = disassemble_word(contents, made);
  memset(assembly_texts.text[contents], ' ', sizeof assembly_texts.text[contents]);
  memcpy(assembly_texts.text[contents], made, static_cast<size_t>(size));
  assembly_texts.length[contents] = static_cast<uint8_t>(size + 1);
}
