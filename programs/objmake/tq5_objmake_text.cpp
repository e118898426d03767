#include "tq5_objmake_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "tq5_assemble.h"
#include "tq5_object_writer.h"

namespace {

struct Section {
  bool open = false;
  uint16_t header = 0;
  uint16_t address = 0;
  std::vector<uint16_t> words;
};

// Where the translation stands: the section whose words are being read,
// and the bytes made and not yet written.
struct Translation {
  FILE *out;
  Section section;
  std::vector<uint8_t> bytes;
};

void write_bytes(Translation &t) {
  if (t.bytes.empty()) return;
  std::fwrite(t.bytes.data(), 1, t.bytes.size(), t.out);
  t.bytes.clear();
}

// A hexadecimal number of one to four digits.
bool parse_hex(const std::string &token, uint16_t *value) {
  if (token.empty() || token.size() > 4 ||
      token.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  *value = static_cast<uint16_t>(std::stoul(token, nullptr, 16));
  return true;
}

void close_section(Translation &t) {
  if (t.section.open)
    object_writer::put_section(t.bytes, t.section.header, t.section.address, t.section.words);
  t.section = Section();
  write_bytes(t);
}

std::string trimmed(const std::string &text) {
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

// The words of a section's line, from `tokens` on.
bool read_words(Translation &t, std::istringstream &tokens, std::string *reason) {
  std::string token;
  while (tokens >> token) {
    uint16_t value;
    if (!parse_hex(token, &value)) return fail(reason, "unexpected '" + echoed_token(token) + "'");
    if (!t.section.open)
      return fail(reason, "word '" + echoed_token(token) + "' outside a code or data section");
    if (!add_word(t, value, reason)) return false;
  }
  return true;
}

// The bytes of a raw line, from `tokens` on: four hexadecimal digits a word,
// two a single byte.
bool read_raw(Translation &t, std::istringstream &tokens, std::string *reason) {
  std::string token;
  while (tokens >> token) {
    uint16_t value;
    if (!parse_hex(token, &value) || (token.size() != 2 && token.size() != 4))
      return fail(reason, "unexpected '" + echoed_token(token) + "'");
    if (token.size() == 2)
      t.bytes.push_back(static_cast<uint8_t>(value));
    else
      object_writer::put_word(t.bytes, value);
  }
  write_bytes(t);
  return true;
}

// A line that starts with a keyword, without its comment.
bool read_keyword_line(Translation &t, const std::string &keyword, std::istringstream &tokens,
                       std::string *reason) {
  if (keyword == "raw") {
    close_section(t);
    return read_raw(t, tokens, reason);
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
    object_writer::put_symbol(t.bytes, address, name);
    write_bytes(t);
    return true;
  }
  t.section.open = true;
  t.section.header = keyword == "code" ? object_writer::kCode : object_writer::kData;
  t.section.address = address;
  return read_words(t, tokens, reason);
}

bool read_line(Translation &t, const std::string &line, std::string *reason) {
  std::istringstream first_token(line);
  std::string first;
  first_token >> first;
  if (first != "code" && first != "data" && first != "symbol" && first != "raw") {
    uint16_t word;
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
  tokens.seekg(0);
  return read_words(t, tokens, reason);
}

}  // namespace

bool text_to_object(FILE *in, FILE *out, TextError &error) {
  Translation t{out, Section(), {}};
  char *line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  long number = 1;
  bool read = true;
  for (; (length = getline(&line, &capacity, in)) != -1; ++number) {
    std::string text(line, static_cast<size_t>(length));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (number == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    read = read_line(t, text, &error.reason);
    if (!read) break;
  }
  int reason = errno;
  std::free(line);
  if (!read) {
    error.line = number;
    return false;
  }
  // getline stops at the end of the input, at an error, or without memory
  // for a line.
  if (!std::feof(in)) {
    error.line = 0;
    error.reason = reason == ENOMEM && !std::ferror(in)
                       ? "out of memory"
                       : "cannot read: " + std::string(std::strerror(reason));
    return false;
  }
  close_section(t);
  return true;
}
