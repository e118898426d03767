// The classes of bytes that the text form is read by, in ASCII alone
// (whatever the locale), for the reader of lines and the assembler alike:
// one look in a table a byte.
#ifndef TQ5_OBJMAKE_CHARS_H
#define TQ5_OBJMAKE_CHARS_H

namespace chars {

enum : unsigned char {
  kSpace = 1,              // what separates the tokens of a line: the C library's white space
  kBlank = 2,              // the blanks between an instruction's operands and around a symbol's name
  kLetter = 4,             // A to Z, a to z
  kDigit = 8,              // 0 to 9
  kHex = 16,               // 0 to 9, A to F, a to f
  kEndsToken = 32,         // white space or '#'
  kEndsOperand = 64,       // a blank, ',' or '#'
  kBetweenOperands = 128,  // a blank or ','
};

struct Table {
  unsigned char of[256];
  unsigned char hex[256];  // the value of a hexadecimal digit, 16 for any other byte
};

constexpr Table make_table() {
  Table table{};
  for (int c = 0; c < 256; ++c) {
    unsigned char bits = 0;
    if (c == ' ' || (c >= '\t' && c <= '\r')) bits |= kSpace | kEndsToken;
    if (c == ' ' || c == '\t' || c == '\r') bits |= kBlank | kEndsOperand | kBetweenOperands;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) bits |= kLetter;
    if (c >= '0' && c <= '9') bits |= kDigit | kHex;
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) bits |= kHex;
    if (c == '#') bits |= kEndsToken | kEndsOperand;
    if (c == ',') bits |= kEndsOperand | kBetweenOperands;
    table.of[c] = bits;
    table.hex[c] = static_cast<unsigned char>(c >= '0' && c <= '9' ? c - '0'
                                              : (bits & kHex) != 0 ? (c | 0x20) - 'a' + 10
                                                                   : 16);
  }
  return table;
}

inline constexpr Table kTable = make_table();

inline bool is(char c, unsigned char classes) {
  return (kTable.of[static_cast<unsigned char>(c)] & classes) != 0;
}

// The value of a hexadecimal digit, 16 for any other byte.
inline unsigned hex_value(char c) { return kTable.hex[static_cast<unsigned char>(c)]; }

}  // namespace chars

#endif
