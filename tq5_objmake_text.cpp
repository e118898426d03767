/*
 * Translates the text form line by line into object bytes appended to the caller's vector.
 * read_line sorts each line into a keyword line, an instruction or hexadecimal values. Words of a
 * code or data section collect in the Translation until close_section writes them, since their
 * number is known only then. Symbols and raw bytes go out at once, so an open section must be
 * closed before them to keep the order of the text.
 */
#include "tq5_objmake_text.h"

#include <sstream>

#include "tq5_assemble.h"
#include "tq5_object_writer.h"

namespace {

struct Section {
  bool open = false;
  uint16_t header = 0;
  uint16_t address = 0;
  std::vector<uint16_t> words;
};

// Where the translation stands: the bytes so far, the section whose words
// are being read, or raw bytes.
struct Translation {
  std::vector<uint8_t> &out;
  Section section;
  // Never true while a section is open: close_section clears both before a keyword sets either.
  bool raw = false;
};

// A hexadecimal number of one to four digits.
bool parse_hex(const std::string &token, uint16_t *value) {
  // These checks come before stoul, which would throw on a text without digits and accept a sign
  // or 0x. So 7f gives 127, while 0x7F and 12345 are refused.
  if (token.empty() || token.size() > 4 ||
      token.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  *value = static_cast<uint16_t>(std::stoul(token, nullptr, 16));
  return true;
}

void close_section(Translation &t) {
  if (t.section.open) object_writer::put_section(t.out, t.section.header, t.section.address, t.section.words);
  t.section = Section();
  t.raw = false;
}

std::string trimmed(const std::string &text) {
  // The carriage return counts as a blank, so a line ending in CR LF leaves none in a name.
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool fail(std::string *reason, const std::string &text) {
  *reason = text;
  return false;
}

bool add_word(Translation &t, uint16_t word, std::string *reason) {
  if (t.section.words.size() == 0xFFFF) return fail(reason, "a section has at most 65535 words");
  t.section.words.push_back(word);
  return true;
}

// The words or raw bytes of a line, from `tokens` on.
bool read_values(Translation &t, std::istringstream &tokens, std::string *reason) {
  std::string token;
  while (tokens >> token) {
    uint16_t value;
    // Among raw bytes the digit count decides: CA is one byte, 0042 is two, and 042 is refused. In
    // a section, 42 is the word 0042.
    bool raw_byte = t.raw && token.size() == 2, raw_word = t.raw && token.size() == 4;
    if (!parse_hex(token, &value) || (t.raw ? !raw_byte && !raw_word : !t.section.open))
      return fail(reason, "unexpected '" + token + "'");
    if (raw_byte)
      t.out.push_back(static_cast<uint8_t>(value));
    else if (raw_word)
      object_writer::put_word(t.out, value);
    else if (!add_word(t, value, reason))
      return false;
  }
  return true;
}

// A line that starts with a keyword, without its comment.
bool read_keyword_line(Translation &t, const std::string &keyword, std::istringstream &tokens,
                       std::string *reason) {
  if (keyword == "raw") {
    close_section(t);
    t.raw = true;
    return read_values(t, tokens, reason);
  }
  std::string text;
  uint16_t address;
  if (!(tokens >> text) || !parse_hex(text, &address)) return fail(reason, "expected an address");
  close_section(t);
  if (keyword == "symbol") {
    std::string name;
    std::getline(tokens, name);
    name = trimmed(name);
    if (name.size() > 0xFFFF) return fail(reason, "a name has at most 65535 bytes");
    object_writer::put_symbol(t.out, address, name);
    return true;
  }
  t.section.open = true;
  t.section.header = keyword == "code" ? object_writer::kCode : object_writer::kData;
  t.section.address = address;
  return read_values(t, tokens, reason);
}

bool read_line(Translation &t, const std::string &line, std::string *reason) {
  std::istringstream first_token(line);
  std::string first;
  first_token >> first;
  if (first != "code" && first != "data" && first != "symbol" && first != "raw") {
    uint16_t word;
    // A '#' also marks an immediate, as in ADD R1 R2 #-3, so the assembler gets the line uncut. It
    // is asked before the hexadecimal reading because ADD is itself made of hexadecimal digits.
    switch (assemble_instruction(line, &word, reason)) {
      case Instruction::assembled:
        if (!t.section.open) return fail(reason, "an instruction outside a code or data section");
        return add_word(t, word, reason);
      case Instruction::wrong:
        return false;
      case Instruction::none:
        break;
    }
  }
  std::istringstream tokens(line.substr(0, line.find('#')));
  std::string keyword;
  if (!(tokens >> keyword)) return true;
  if (keyword == "code" || keyword == "data" || keyword == "symbol" || keyword == "raw")
    return read_keyword_line(t, keyword, tokens, reason);
  // The first token was no keyword but a value, so reading starts over; seekg also clears the
  // end-of-file state that a lone token leaves.
  tokens.seekg(0);
  return read_values(t, tokens, reason);
}

}  // namespace

bool text_to_object(std::istream &in, std::vector<uint8_t> &object, TextError &error) {
  Translation t{object, Section(), false};
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    if (!read_line(t, line, &error.reason)) {
      error.line = number;
      return false;
    }
  }
  // No later keyword closes the last section, so without this call its words would be lost.
  close_section(t);
  return true;
}
