/*
 * Keeps a table indexed by a word's 16-bit contents, whose rows are disassembled one at a time
 * when first asked for.
 */
#include "tq5_diff_assembly.h"

#include <stdlib.h>
#include <string.h>

#include "tq5_disassembler.h"

static_assert(TQ5_ASSEMBLY_SIZE - 1 <= 16, "an assembly text fits its 16 bytes");

bool begin_assembly_texts(AssemblyTexts *texts) {
  // The texts are only read once made, and so left as they come.
  texts->text = static_cast<char(*)[16]>(malloc(65536 * sizeof *texts->text));
  // Zeroed, because a length of 0 is how assembly_of knows a text is still to be made.
  texts->length = static_cast<uint8_t *>(calloc(65536, 1));
  if (texts->text != NULL && texts->length != NULL) return true;
  end_assembly_texts(texts);
  return false;
}

void end_assembly_texts(AssemblyTexts *texts) {
  free(texts->text);
  free(texts->length);
  texts->text = NULL;
  texts->length = NULL;
}

void make_assembly(AssemblyTexts *texts, uint16_t contents) {
  char made[TQ5_ASSEMBLY_SIZE];
  int size = disassemble_word(contents, made);
  memset(texts->text[contents], ' ', sizeof texts->text[contents]);
  memcpy(texts->text[contents], made, static_cast<size_t>(size));
  // Stored one higher, so an empty text becomes 1 and isn't made again.
  texts->length[contents] = static_cast<uint8_t>(size + 1);
}
