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

// The mnemonic with the " R" of the first register, by the word's bits 14
// (the logic group) and 5 to 3 (the immediate flag and the sub-opcode): the
// texts read "ADD R%d R%d R%d", or "ADD R%d R%d #%d" with the signed
// immediate, the operands separated by single blanks. Each piece is put as
// one 8-byte move, and what follows it overwrites the bytes after it.
struct Piece {
  char text[8];
  size_t length;
};
const Piece kMnemonics[16] = {
    {"ADD R", 5}, {"MUL R", 5}, {"SUB R", 5}, {"DIV R", 5},  // arithmetic, by sub-opcode
    {"ADD R", 5}, {"ADD R", 5}, {"ADD R", 5}, {"ADD R", 5},  // arithmetic, immediate
    {"AND R", 5}, {"NOT R", 5}, {"OR R", 4},  {"XOR R", 5},  // logic, by sub-opcode
    {"AND R", 5}, {"AND R", 5}, {"AND R", 5}, {"AND R", 5},  // logic, immediate
};

// " #" and the signed immediate of every iMM, 0 to 31.
struct Immediates {
  Piece piece[32] = {};
  constexpr Immediates() {
    for (uint16_t iMM = 0; iMM < 32; ++iMM) {
      int SiMM = static_cast<int16_t>(static_cast<uint16_t>(iMM << 11)) >> 11;
      Piece &put = piece[iMM];
      put.text[put.length++] = ' ';
      put.text[put.length++] = '#';
      if (SiMM < 0) put.text[put.length++] = '-';
      int magnitude = SiMM < 0 ? -SiMM : SiMM;
      if (magnitude >= 10) put.text[put.length++] = static_cast<char>('0' + magnitude / 10);
      put.text[put.length++] = static_cast<char>('0' + magnitude % 10);
    }
  }
};
constexpr Immediates kImmediates;
static_assert(9 + sizeof(Piece::text) <= kScratchSize, "the immediate's move stays in the scratch buffer");
}  // namespace

// The text of `word` in `for_assembly` and its length, or 0 for a word of
// another group; inlined into the walk, which runs it for every row. The
// longest text, "ADD R7 R7 #-16", has its immediate put at 9: the 8-byte
// move ends at the scratch buffer's end.
__attribute__((always_inline)) static inline int format_word(uint16_t word, char *for_assembly) {
  uint16_t full_instruction = word;
  uint16_t opcode = full_instruction >> 12;
  if (opcode != kArithmetic && opcode != kLogic) return 0;
  uint16_t rd = (full_instruction >> 9) & 0x7;
  uint16_t rs = (full_instruction >> 6) & 0x7;
  uint16_t sub_opcode_one = (full_instruction >> 5) & 0x1;
  uint16_t rt = full_instruction & 0x7;
  uint16_t iMM = full_instruction & 0x1F;

  const Piece &mnemonic = kMnemonics[(full_instruction >> 11 & 0x8) | (full_instruction >> 3 & 0x7)];
  memcpy(for_assembly, mnemonic.text, sizeof mnemonic.text);
  char *end = for_assembly + mnemonic.length;
  const char registers[] = {static_cast<char>('0' + rd), ' ', 'R', static_cast<char>('0' + rs)};
  memcpy(end, registers, sizeof registers);
  end += sizeof registers;
  if (sub_opcode_one) {
    const Piece &immediate = kImmediates.piece[iMM];
    memcpy(end, immediate.text, sizeof immediate.text);
    end += immediate.length;
  } else {
    const char third[] = {' ', 'R', static_cast<char>('0' + rt)};
    memcpy(end, third, sizeof third);
    end += sizeof third;
  }
  *end = '\0';
  return static_cast<int>(end - for_assembly);
}

int disassemble_word(uint16_t word, char *for_assembly) { return format_word(word, for_assembly); }

// Gives `row` the text of its word, formatted in `for_assembly`. Returns
// kGoOn, 0 when the word ends the walk, or 1 when the text block cannot be
// allocated.
__attribute__((always_inline)) static inline int disassemble_row(row_of_memory *row, char *for_assembly) {
  int how_long_assembly = format_word(row->contents, for_assembly);
  if (how_long_assembly == 0) return 0;
  size_t size = static_cast<size_t>(how_long_assembly) + 1;
  char *text = static_cast<char *>(malloc(size));
  if (text == NULL) return 1;
  // 12 to 15 bytes with the terminator: two moves of 8 that may overlap.
  memcpy(text, for_assembly, 8);
  memcpy(text + size - 8, for_assembly + size - 8, 8);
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
