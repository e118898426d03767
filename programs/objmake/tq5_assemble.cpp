#include "tq5_assemble.h"

#include "tq5_objmake_chars.h"

namespace {

using chars::is;
using chars::kBetweenOperands;
using chars::kBlank;
using chars::kDigit;
using chars::kEndsOperand;
using chars::kLetter;

// A mnemonic's letters in upper case, packed into one number.
constexpr uint32_t key_of(const char *name) {
  uint32_t key = 0;
  for (; *name != '\0'; ++name) key = key << 8 | static_cast<unsigned char>(*name);
  return key;
}

struct Mnemonic {
  Literal name;
  uint32_t key;
  uint16_t opcode;
  uint16_t sub_opcode;
  bool takes_immediate;
};

// The sub-opcode tells apart the entries that share an opcode and goes into bits 3 and 4 of the
// register form. The immediate form uses those bits for its value and carries no sub-opcode.
const Mnemonic kMnemonics[] = {
    {"ADD", key_of("ADD"), 1, 0, true},  {"MUL", key_of("MUL"), 1, 1, false},
    {"SUB", key_of("SUB"), 1, 2, false}, {"DIV", key_of("DIV"), 1, 3, false},
    {"AND", key_of("AND"), 5, 0, true},  {"NOT", key_of("NOT"), 5, 1, false},
    {"OR", key_of("OR"), 5, 2, false},   {"XOR", key_of("XOR"), 5, 3, false},
};

// A run of bytes of the line.
struct Piece {
  const char *at = nullptr;
  size_t length = 0;
  char operator[](size_t i) const { return at[i]; }
};

// The tokens of an instruction line: the word of letters it starts with and
// the operands after it (the first three kept, all counted), up to the end
// of the line or a comment. A line that starts otherwise is read no further.
struct Tokens {
  bool instruction = false;  // a word of letters, then a register
  Piece mnemonic;
  Piece operands[3];
  size_t count = 0;
  size_t end = 0;        // where the tokens stopped: the line's end or its comment's '#'
  bool comment = false;  // whether they stopped at a comment
};

bool begins_number(char c) { return is(c, kDigit) || c == '-' || c == '+'; }

bool looks_like_register(const Piece &token);

Tokens tokens_of(const char *line, size_t length) {
  Tokens tokens;
  size_t at = 0;
  while (at < length && is(line[at], kBlank)) ++at;
  size_t start = at;
  while (at < length && is(line[at], kLetter)) ++at;
  tokens.mnemonic = {line + start, at - start};
  if (tokens.mnemonic.length == 0) return tokens;
  for (;;) {
    while (at < length && is(line[at], kBetweenOperands)) ++at;
    if (at == length) break;
    // A '#' opens an immediate only when a digit or a sign follows at once: "#-3" is an operand,
    // "# 3" starts a comment.
    if (line[at] == '#' && !(at + 1 < length && begins_number(line[at + 1]))) {
      tokens.comment = true;  // or an immediate left out
      break;
    }
    // The first byte is taken untested, because the '#' of an immediate is itself a byte that ends
    // operands; testing it would yield empty pieces without end.
    start = at++;
    while (at < length && !is(line[at], kEndsOperand)) ++at;
    if (tokens.count < 3) tokens.operands[tokens.count] = {line + start, at - start};
    // The first operand decides whether this is an instruction. "code 3000" stops here, since 3000
    // is no register, with `instruction` still false.
    if (++tokens.count == 1 && !looks_like_register(tokens.operands[0])) return tokens;
  }
  tokens.instruction = tokens.count > 0;
  tokens.end = at;
  return tokens;
}

// A '#' with nothing after it but blanks ends the line.
bool lone_hash(const char *line, size_t length, const Tokens &tokens) {
  if (!tokens.comment) return false;
  for (size_t at = tokens.end + 1; at < length; ++at)
    if (!is(line[at], kBlank)) return false;
  return true;
}

// Whether `token` is written as a register: R or r and decimal digits.
bool looks_like_register(const Piece &token) {
  if (token.length < 2 || (token[0] != 'R' && token[0] != 'r')) return false;
  for (size_t i = 1; i < token.length; ++i)
    if (!is(token[i], kDigit)) return false;
  return true;
}

// Says `before`, the token echoed, then `after`; false.
bool refused_at(Reason *error, Literal before, const Piece &token, Literal after) {
  return refused(error, before, token.at, token.length, after);
}

bool read_register(const Piece &token, uint16_t *number, Reason *error) {
  if (!looks_like_register(token)) return refused_at(error, "'", token, "' is no register");
  // R0 to R7: one digit.
  if (token.length != 2 || token[1] > '7')
    return refused_at(error, "register ", token, " out of range (R0 to R7)");
  *number = static_cast<uint16_t>(token[1] - '0');
  return true;
}

// An immediate: '#', an optional sign, decimal digits, from -16 to 15.
bool read_immediate(const Piece &token, int *value, Reason *error) {
  size_t digits = token[1] == '-' || token[1] == '+' ? 2 : 1;
  bool number = token.length > digits;
  for (size_t i = digits; i < token.length; ++i) number = number && is(token[i], kDigit);
  if (!number) return refused_at(error, "'", token, "' is no immediate");
  while (digits + 1 < token.length && token[digits] == '0') ++digits;
  long magnitude = 0;
  if (token.length - digits > 3) {
    magnitude = 1000;
  } else {
    for (size_t i = digits; i < token.length; ++i) magnitude = magnitude * 10 + (token[i] - '0');
  }
  long signed_value = token[1] == '-' ? -magnitude : magnitude;
  if (signed_value < -16 || signed_value > 15)
    return refused_at(error, "immediate ", token, " out of range (#-16 to #15)");
  *value = static_cast<int>(signed_value);
  return true;
}

const Mnemonic *mnemonic_named(const Piece &name) {
  if (name.length < 2 || name.length > 3) return nullptr;
  uint32_t key = 0;
  // Clearing bit 0x20 turns a lower-case letter into upper case ('d', 0x64, becomes 'D', 0x44);
  // this is right only because the name holds nothing but letters.
  for (size_t i = 0; i < name.length; ++i) key = key << 8 | static_cast<unsigned char>(name[i] & ~0x20);
  for (const Mnemonic &mnemonic : kMnemonics)
    if (mnemonic.key == key) return &mnemonic;
  return nullptr;
}

bool assemble(const char *line, size_t length, const Tokens &tokens, uint16_t *word, Reason *error) {
  const Mnemonic *mnemonic = mnemonic_named(tokens.mnemonic);
  if (mnemonic == nullptr) return refused_at(error, "unknown mnemonic '", tokens.mnemonic, "'");
  const Literal name = mnemonic->name;
  if (tokens.count == 2 && lone_hash(line, length, tokens)) {
    error->add("'#' is no immediate: ").add(name).add(" takes #-16 to #15 there");
    return false;
  }
  if (tokens.count != 3) {
    error->add(name).add(" takes three operands, not ").add_decimal(tokens.count);
    return false;
  }
  uint16_t rd, rs, rt;
  if (!read_register(tokens.operands[0], &rd, error) || !read_register(tokens.operands[1], &rs, error))
    return false;
  uint16_t fields = static_cast<uint16_t>(mnemonic->opcode << 12 | rd << 9 | rs << 6);
  const Piece &third = tokens.operands[2];
  if (third[0] != '#') {
    if (!read_register(third, &rt, error)) return false;
    *word = static_cast<uint16_t>(fields | mnemonic->sub_opcode << 3 | rt);
    return true;
  }
  if (!mnemonic->takes_immediate)
    return refused_at(&error->add(name), " takes no immediate, only a register: '", third, "'");
  int immediate = 0;
  if (!read_immediate(third, &immediate, error)) return false;
  *word = static_cast<uint16_t>(fields | 1 << 5 | (immediate & 0x1F));
  return true;
}

}  // namespace

Instruction assemble_instruction(const char *line, size_t length, uint16_t *word, Reason *error) {
  Tokens tokens = tokens_of(line, length);
  if (!tokens.instruction) return Instruction::none;
  return assemble(line, length, tokens, word, error) ? Instruction::assembled : Instruction::wrong;
}

// An unknown mnemonic before a register, as in "FOO R1", also counts; *comment is left alone when
// the answer is false.
bool starts_as_instruction(const char *line, size_t length, size_t *comment) {
  Tokens tokens = tokens_of(line, length);
  if (!tokens.instruction) return false;
  *comment = tokens.comment ? tokens.end : length;
  return true;
}
