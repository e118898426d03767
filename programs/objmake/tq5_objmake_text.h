// The text form of an object file, read into the file's bytes:
//
//   # a comment runs to the end of the line
//   code 3000            a code section at address 3000; its words follow
//     1234 5678 9ABC     hexadecimal words of the current section, any number a line
//     ADD R1 R2 #-3      or one instruction a line, as the disassembler writes it
//   data 4000            a data section, words as for code
//   symbol 3000 START    a symbol naming 3000: the rest of the line, trimmed (may be empty)
//   raw 1234 CA          bytes as they are, outside any section: four hexadecimal
//                        digits give a word, two a single byte; a raw line holds
//                        its own bytes only
//
// Addresses and words are hexadecimal, without 0x. The count of each section
// is worked out from its words. A byte order mark before the first line is
// passed over. A line holds at most kLongestLine bytes before its comment;
// a comment of any length is passed over.
#ifndef TQ5_OBJMAKE_TEXT_H
#define TQ5_OBJMAKE_TEXT_H

#include <stddef.h>
#include <stdio.h>

#include "tq5_objmake_reason.h"

// The most bytes of a line before its comment: room for the longest line
// that --dump writes, a symbol with a name of 65535 bytes.
const size_t kLongestLine = 131072;

struct TextError {
  long line = 0;
  Reason reason;  // may hold zero bytes, echoed from the text
};

// Translates the text form read from `in` into the object file's bytes,
// written to `out` a section at a time, so that memory holds a constant
// amount (one section, one line, and buffers), whatever the input. False
// on an error, with `error` saying where (line 0: reading `in`, or no
// memory for the buffers) and what. Writes to `out` are left for the
// caller to check.
bool text_to_object(FILE *in, FILE *out, TextError &error);

#endif
