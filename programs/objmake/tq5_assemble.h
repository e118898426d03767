// Instructions of the arithmetic and logic groups, read as the disassembler
// writes them ("ADD R1 R2 #-3"): the inverse of disassemble_word.
#ifndef TQ5_ASSEMBLE_H
#define TQ5_ASSEMBLE_H

#include <cstdint>
#include <string>

enum class Instruction {
  none,       // the line does not start with a word of letters and a register
  assembled,  // *word holds the instruction
  wrong,      // *error says what is wrong with it
};

// Reads the instruction that `line` starts with, if it does: a mnemonic
// (ADD MUL SUB DIV AND NOT OR XOR, in any case), then three operands
// separated by blanks or commas: two registers R0 to R7 and a third
// register, or, for ADD and AND, an immediate #-16 to #15. A '#' that does
// not begin an immediate begins a comment.
Instruction assemble_instruction(const std::string &line, uint16_t *word, std::string *error);

// A token of a text line as the errors echo it: its first 64 bytes, and
// "..." when it is longer.
std::string echoed_token(const std::string &token);

#endif
