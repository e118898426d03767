// The disassembler for the arithmetic and logic instruction groups.
#include "tq5_disassembler.h"

#include <stdlib.h>
#include <string.h>

namespace {
const uint16_t kArithmetic = 1;
const uint16_t kLogic = 5;
// Large enough for the longest text, "ADD R7 R7 #-16", and its terminator.
const size_t kScratchSize = 17;
// Returned by disassemble_row when the walk goes on with the next row.
const int kGoOn = -1;

// By group, then by sub-opcode (0 to 3) or 4 for the immediate form.
const char *const kFormats[2][5] = {
    {"ADD R%d R%d R%d", "MUL R%d R%d R%d", "SUB R%d R%d R%d", "DIV R%d R%d R%d", "ADD R%d R%d #%d"},
    {"AND R%d R%d R%d", "NOT R%d R%d R%d", "OR R%d R%d R%d", "XOR R%d R%d R%d", "AND R%d R%d #%d"},
};
}  // namespace

// Gives `row` the text of its word, formatted in `for_assembly`. Returns
// kGoOn, 0 when the word ends the walk, or 1 when the text block cannot be
// allocated.
static int disassemble_row(row_of_memory *row, char *for_assembly) {
  uint16_t full_instruction = row->contents;
  uint16_t opcode = full_instruction >> 12;
  if (opcode != kArithmetic && opcode != kLogic) return 0;
  uint16_t rd = (full_instruction >> 9) & 0x7;
  uint16_t rs = (full_instruction >> 6) & 0x7;
  uint16_t sub_opcode_one = (full_instruction >> 5) & 0x1;
  uint16_t sub_opcode_two = (full_instruction >> 3) & 0x3;
  uint16_t rt = full_instruction & 0x7;
  uint16_t iMM = full_instruction & 0x1F;
  int16_t SiMM = static_cast<int16_t>(static_cast<uint16_t>(iMM << 11)) >> 11;

  const char *format = kFormats[opcode == kLogic][sub_opcode_one ? 4 : sub_opcode_two];
  int how_long_assembly = snprintf(for_assembly, kScratchSize, format, rd, rs, sub_opcode_one ? SiMM : rt);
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
