#include "tq5_assemble.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "tq5_escape.h"

namespace {

struct Mnemonic {
  const char *name;
  uint16_t opcode;
  uint16_t sub_opcode;
  bool takes_immediate;
};

const Mnemonic kMnemonics[] = {
    {"ADD", 1, 0, true}, {"MUL", 1, 1, false}, {"SUB", 1, 2, false}, {"DIV", 1, 3, false},
    {"AND", 5, 0, true}, {"NOT", 5, 1, false}, {"OR", 5, 2, false},  {"XOR", 5, 3, false},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The tokens of an instruction line: the word of letters it starts with and
// the operands after it, up to the end of the line or a comment.
struct Tokens {
  std::string mnemonic;
  std::vector<std::string> operands;
  bool lone_hash = false;  // a '#' with nothing after it ends the line
};

Tokens tokens_of(const std::string &line) {
  Tokens tokens;
  size_t at = 0;
  while (at < line.size() && is_blank(line[at])) ++at;
  while (at < line.size() && std::isalpha(static_cast<unsigned char>(line[at])))
    tokens.mnemonic += line[at++];
  for (;;) {
    while (at < line.size() && (is_blank(line[at]) || line[at] == ',')) ++at;
    if (at == line.size()) break;
    bool immediate = line[at] == '#';
    if (immediate &&
        !(at + 1 < line.size() && (is_digit(line[at + 1]) || line[at + 1] == '-' || line[at + 1] == '+'))) {
      // A comment, or an immediate left out.
      tokens.lone_hash = line.find_first_not_of(" \t\r", at + 1) == std::string::npos;
      break;
    }
    size_t start = at++;
    while (at < line.size() && !is_blank(line[at]) && line[at] != ',' && line[at] != '#') ++at;
    tokens.operands.push_back(line.substr(start, at - start));
  }
  return tokens;
}

// Whether `token` is written as a register: R or r and decimal digits.
bool looks_like_register(const std::string &token) {
  return token.size() >= 2 && (token[0] == 'R' || token[0] == 'r') &&
         token.find_first_not_of("0123456789", 1) == std::string::npos;
}

// The register number of a register token, or -1 when it is beyond R7.
int register_number(const std::string &token) {
  return token.size() == 2 && token[1] <= '7' ? token[1] - '0' : -1;
}

bool fail(std::string *error, const std::string &reason) {
  *error = reason;
  return false;
}

bool read_register(const std::string &token, uint16_t *number, std::string *error) {
  if (!looks_like_register(token)) return fail(error, "'" + echoed_token(token) + "' is no register");
  int value = register_number(token);
  if (value < 0) return fail(error, "register " + echoed_token(token) + " out of range (R0 to R7)");
  *number = static_cast<uint16_t>(value);
  return true;
}

// An immediate: '#', an optional sign, decimal digits, from -16 to 15.
bool read_immediate(const std::string &token, int *value, std::string *error) {
  size_t digits = token[1] == '-' || token[1] == '+' ? 2 : 1;
  if (token.size() <= digits || token.find_first_not_of("0123456789", digits) != std::string::npos)
    return fail(error, "'" + echoed_token(token) + "' is no immediate");
  std::string magnitude = token.substr(digits);
  magnitude.erase(0, std::min(magnitude.find_first_not_of('0'), magnitude.size() - 1));
  long number = magnitude.size() > 3 ? 1000 : std::stol(magnitude);
  if (token[1] == '-') number = -number;
  if (number < -16 || number > 15)
    return fail(error, "immediate " + echoed_token(token) + " out of range (#-16 to #15)");
  *value = static_cast<int>(number);
  return true;
}

const Mnemonic *mnemonic_named(const std::string &name) {
  for (const Mnemonic &mnemonic : kMnemonics)
    if (strcasecmp(mnemonic.name, name.c_str()) == 0) return &mnemonic;
  return nullptr;
}

bool assemble(const Tokens &tokens, uint16_t *word, std::string *error) {
  const Mnemonic *mnemonic = mnemonic_named(tokens.mnemonic);
  if (mnemonic == nullptr) return fail(error, "unknown mnemonic '" + echoed_token(tokens.mnemonic) + "'");
  const std::string name = mnemonic->name;
  if (tokens.operands.size() == 2 && tokens.lone_hash)
    return fail(error, "'#' is no immediate: " + name + " takes #-16 to #15 there");
  if (tokens.operands.size() != 3)
    return fail(error, name + " takes three operands, not " + std::to_string(tokens.operands.size()));
  uint16_t rd, rs, rt;
  if (!read_register(tokens.operands[0], &rd, error) || !read_register(tokens.operands[1], &rs, error))
    return false;
  uint16_t fields = static_cast<uint16_t>(mnemonic->opcode << 12 | rd << 9 | rs << 6);
  const std::string &third = tokens.operands[2];
  if (third[0] != '#') {
    if (!read_register(third, &rt, error)) return false;
    *word = static_cast<uint16_t>(fields | mnemonic->sub_opcode << 3 | rt);
    return true;
  }
  if (!mnemonic->takes_immediate)
    return fail(error, name + " takes no immediate, only a register: '" + echoed_token(third) + "'");
  int immediate;
  if (!read_immediate(third, &immediate, error)) return false;
  *word = static_cast<uint16_t>(fields | 1 << 5 | (immediate & 0x1F));
  return true;
}

}  // namespace

std::string echoed_token(const std::string &token) {
  char shown[72];
  return echoed(token.c_str(), shown, sizeof shown);
}

Instruction assemble_instruction(const std::string &line, uint16_t *word, std::string *error) {
  Tokens tokens = tokens_of(line);
  if (tokens.mnemonic.empty() || tokens.operands.empty() || !looks_like_register(tokens.operands[0]))
    return Instruction::none;
  return assemble(tokens, word, error) ? Instruction::assembled : Instruction::wrong;
}
