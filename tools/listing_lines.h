// The listing's text made by hand, for the programs that tq5_listing is
// measured against (tq5_floor_listing, tq5_reference_listing): an
// instruction's assembly text, and the lines gathered in a 64 KB buffer
// that goes to standard output in large writes. Their own code, apart from
// the modules', so that the comparison checks the listing's bytes too.
#ifndef TQ5_TOOLS_LISTING_LINES_H
#define TQ5_TOOLS_LISTING_LINES_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace listing_lines {

// A piece of text put as one 8-byte move; what follows it overwrites the
// bytes after it.
struct Piece {
  char text[8];
  size_t length;
};

// The assembly text of an arithmetic or logic word into `text` (17 bytes),
// and its length; 0 for a word of another group. The mnemonic is chosen by
// bits 14 (the logic group) and 5 to 3 (the immediate flag, the sub-opcode).
inline size_t disassemble(uint16_t word, char *text) {
  static const Piece kNames[16] = {{"ADD R", 5}, {"MUL R", 5}, {"SUB R", 5}, {"DIV R", 5},
                                   {"ADD R", 5}, {"ADD R", 5}, {"ADD R", 5}, {"ADD R", 5},
                                   {"AND R", 5}, {"NOT R", 5}, {"OR R", 4},  {"XOR R", 5},
                                   {"AND R", 5}, {"AND R", 5}, {"AND R", 5}, {"AND R", 5}};
  static const Piece kImmediates[32] = {
      {" #0", 3},   {" #1", 3},   {" #2", 3},   {" #3", 3},   {" #4", 3},   {" #5", 3},   {" #6", 3},
      {" #7", 3},   {" #8", 3},   {" #9", 3},   {" #10", 4},  {" #11", 4},  {" #12", 4},  {" #13", 4},
      {" #14", 4},  {" #15", 4},  {" #-16", 5}, {" #-15", 5}, {" #-14", 5}, {" #-13", 5}, {" #-12", 5},
      {" #-11", 5}, {" #-10", 5}, {" #-9", 4},  {" #-8", 4},  {" #-7", 4},  {" #-6", 4},  {" #-5", 4},
      {" #-4", 4},  {" #-3", 4},  {" #-2", 4},  {" #-1", 4}};
  unsigned opcode = word >> 12;
  if (opcode != 1 && opcode != 5) return 0;
  const Piece &name = kNames[(word >> 11 & 8) | (word >> 3 & 7)];
  memcpy(text, name.text, 8);
  char *put = text + name.length;
  const char registers[] = {static_cast<char>('0' + ((word >> 9) & 7)), ' ', 'R',
                            static_cast<char>('0' + ((word >> 6) & 7))};
  memcpy(put, registers, sizeof registers);
  put += sizeof registers;
  if (word & 0x20) {
    const Piece &immediate = kImmediates[word & 0x1F];
    memcpy(put, immediate.text, 8);
    put += immediate.length;
  } else {
    const char third[] = {' ', 'R', static_cast<char>('0' + (word & 7))};
    memcpy(put, third, sizeof third);
    put += sizeof third;
  }
  *put = '\0';
  return static_cast<size_t>(put - text);
}

// The lines, gathered and written in large pieces.
class Lines {
 public:
  static const size_t kSize = 65536;

  Lines() {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
      hex_[i][0] = kDigits[i >> 4];
      hex_[i][1] = kDigits[i & 15];
    }
    put("<label>   <address>   <contents>   <assembly>\n", 46);
  }

  // `length` bytes, however many.
  void put(const char *bytes, size_t length) {
    while (length > kSize - used_) {
      size_t room = kSize - used_;
      memcpy(buffer_ + used_, bytes, room);
      used_ += room;
      bytes += room;
      length -= room;
      flush();
    }
    memcpy(buffer_ + used_, bytes, length);
    used_ += length;
  }

  // The line of a row: its label (null: none), address, contents and
  // assembly text (null: none), the texts of `label_length` and
  // `assembly_length` bytes.
  void line(uint16_t address, uint16_t contents, const char *label, size_t label_length, const char *assembly,
            size_t assembly_length) {
    // The columns after a label from where a line's begin: the blanks of a
    // missing label, the address and the contents with their blanks.
    static const char kColumns[] = "           0000        0000                    ";
    const size_t kColumnsSize = 36;
    size_t skip = 0;
    bool end = false;
    if (label != NULL) {
      end = label_length == 3 && memcmp(label, "END", 3) == 0;
      skip = end ? 3 : 11;
      put(label, label_length);
    }
    if (kSize - used_ < kColumnsSize + assembly_length + 1) flush();
    char *at = buffer_ + used_;
    memcpy(at, kColumns + skip, kColumnsSize);
    put_hex(at + 11 - skip, address);
    put_hex(at + 23 - skip, contents);
    at += kColumnsSize - skip;
    used_ = static_cast<size_t>(at - buffer_);
    if (assembly_length >= 8 && assembly_length <= 16) {
      memcpy(at, assembly, 8);
      memcpy(at + assembly_length - 8, assembly + assembly_length - 8, 8);
      at += assembly_length;
    } else if (assembly_length > 0) {
      put(assembly, assembly_length);
      at = buffer_ + used_;
    }
    if (assembly != NULL || !end) *at++ = '\n';
    used_ = static_cast<size_t>(at - buffer_);
  }

  void flush() {
    fwrite(buffer_, 1, used_, stdout);
    used_ = 0;
  }

 private:
  void put_hex(char *at, uint16_t value) {
    memcpy(at, hex_[value >> 8], 2);
    memcpy(at + 2, hex_[value & 0xFF], 2);
  }

  char hex_[256][2];
  char buffer_[kSize];
  size_t used_ = 0;
};

}  // namespace listing_lines

#endif
