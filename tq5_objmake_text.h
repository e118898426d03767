// The text form of an object file, read into the file's bytes:
//
//   # a comment runs to the end of the line
//   code 3000            a code section at address 3000; its words follow
//     1234 5678 9ABC     hexadecimal words of the current section, any number a line
//     ADD R1 R2 #-3      or one instruction a line, as the disassembler writes it
//   data 4000            a data section, words as for code
//   symbol 3000 START    a symbol naming 3000: the rest of the line, trimmed (may be empty)
//   raw 1234 CA          bytes as they are, outside any section: four hexadecimal
//                        digits give a word, two a single byte; the lines after a
//                        raw line go on with raw bytes until the next section
//
// Addresses and words are hexadecimal, without 0x. The count of each section
// is worked out from its words.
#ifndef TQ5_OBJMAKE_TEXT_H
#define TQ5_OBJMAKE_TEXT_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct TextError {
  long line = 0;
  std::string reason;
};

// Translates the text form read from `in` into `object`. False on an
// error, with `error` saying where and what.
bool text_to_object(std::istream &in, std::vector<uint8_t> &object, TextError &error);

#endif
