// Instructions of the arithmetic and logic groups, read as the disassembler
// writes them ("ADD R1 R2 #-3"): the inverse of disassemble_word.
#ifndef TQ5_ASSEMBLE_H
#define TQ5_ASSEMBLE_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_objmake_reason.h"

enum class Instruction {
  none,       // the line does not start with a word of letters and a register
  assembled,  // *word holds the instruction
  wrong,      // *error says what is wrong with it
};

// Reads the instruction that the `length` bytes of `line` start with, if
// they do: a mnemonic (ADD MUL SUB DIV AND NOT OR XOR, in any case), then
// three operands separated by blanks or commas: two registers R0 to R7 and
// a third register, or, for ADD and AND, an immediate #-16 to #15. A '#'
// that does not begin an immediate begins a comment.
Instruction assemble_instruction(const char *line, size_t length, uint16_t *word, Reason *error);

// Whether the line starts as an instruction does (a word of letters and a
// register), whatever follows; if so, *comment is where its comment
// begins, or `length` when it has none.
bool starts_as_instruction(const char *line, size_t length, size_t *comment);

#endif
