// The disassembler for the arithmetic and logic instruction groups.
#include "tq5_disassembler.h"

#include <stdlib.h>
#include <string.h>

namespace {
const uint16_t kArithmetic = 1;
const uint16_t kLogic = 5;
const size_t kScratchSize = TQ5_ASSEMBLY_SIZE;
// Returned by disassemble_row when the walk goes on with the next row.
const int kGoOn = -1;

// The mnemonic by group, then by sub-opcode (0 to 3) or 4 for the immediate
// form. The texts read "ADD R%d R%d R%d", or "ADD R%d R%d #%d" with the
// signed immediate, the operands separated by single blanks.
const char *const kMnemonics[2][5] = {
    {"ADD", "MUL", "SUB", "DIV", "ADD"},
    {"AND", "NOT", "OR", "XOR", "AND"},
};
}  // namespace

// Copies `text` without its terminator to `out`; returns the end.
static char *put_text(char *out, const char *text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

// " R" and a register number, 0 to 7.
static char *put_register(char *out, uint16_t number) {
  *out++ = ' ';
  *out++ = 'R';
  *out++ = static_cast<char>('0' + number);
  return out;
}

// " #" and a signed decimal, -16 to 15.
static char *put_immediate(char *out, int value) {
  *out++ = ' ';
  *out++ = '#';
  if (value < 0) *out++ = '-';
  unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  if (magnitude >= 10) *out++ = static_cast<char>('0' + magnitude / 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// The text of `word` in `for_assembly` and its length, or 0 for a word of
// another group; inlined into the walk, which runs it for every row.
__attribute__((always_inline)) static inline int format_word(uint16_t word, char *for_assembly) {
  uint16_t full_instruction = word;
  uint16_t opcode = full_instruction >> 12;
  if (opcode != kArithmetic && opcode != kLogic) return 0;
  uint16_t rd = (full_instruction >> 9) & 0x7;
  uint16_t rs = (full_instruction >> 6) & 0x7;
  uint16_t sub_opcode_one = (full_instruction >> 5) & 0x1;
  uint16_t sub_opcode_two = (full_instruction >> 3) & 0x3;
  uint16_t rt = full_instruction & 0x7;
  uint16_t iMM = full_instruction & 0x1F;
  int16_t SiMM = static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(iMM << 11)) >> 11);

  char *end = put_text(for_assembly, kMnemonics[opcode == kLogic][sub_opcode_one ? 4 : sub_opcode_two]);
  end = put_register(end, rd);
  end = put_register(end, rs);
  end = sub_opcode_one ? put_immediate(end, SiMM) : put_register(end, rt);
  *end = '\0';
  return static_cast<int>(end - for_assembly);
}

int disassemble_word(uint16_t word, char *for_assembly) { return format_word(word, for_assembly); }

// Gives `row` the text of its word, formatted in `for_assembly`. Returns
// kGoOn, 0 when the word ends the walk, or 1 when the text block cannot be
// allocated.
static int disassemble_row(row_of_memory *row, char *for_assembly) {
  int how_long_assembly = format_word(row->contents, for_assembly);
  if (how_long_assembly == 0) return 0;
  char *text = static_cast<char *>(malloc(static_cast<size_t>(how_long_assembly) + 1));
  if (text == NULL) return 1;
  memcpy(text, for_assembly, static_cast<size_t>(how_long_assembly) + 1);
  row->assembly = text;
  return kGoOn;
}

int reverse_assemble(tq5_memory_segmented *memory) {
  if (memory == NULL) return 1;
  for (int i = 0; i < memory->num_of_buckets; i++) {
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next) {
      if (row->assembly != NULL) continue;
      char *for_assembly = static_cast<char *>(malloc(kScratchSize));
      if (for_assembly == NULL) return 1;
      int result = disassemble_row(row, for_assembly);
      free(for_assembly);
      if (result != kGoOn) return result;
    }
  }
  return 0;
}

int disassemble_every_word(tq5_memory_segmented *memory) {
  if (memory == NULL) return 1;
  char for_assembly[kScratchSize];
  for (int i = 0; i < memory->num_of_buckets; i++)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next)
      if (row->assembly == NULL && disassemble_row(row, for_assembly) == 1) return 1;
  return 0;
}
