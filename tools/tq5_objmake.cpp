// tq5_objmake: writes a TQ5 object file from its readable text form.
//
//   # a comment runs to the end of the line
//   code 3000            a code section at address 0x3000; its words follow
//     1234 5678 9ABC     hex words of the current section, any number a line
//   data 4000            a data section, words as for code
//   symbol 3000 START    a symbol section naming address 0x3000; the name is the
//                        rest of the line without surrounding blanks (may be empty)
//   raw 1234 CA          bytes written as they are, outside any section: four
//                        hex digits give a word, two give a single byte
//
// Addresses and words are hexadecimal, without 0x. The count of each section
// is worked out from its words.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "object_writer.h"

namespace {

struct Section {
  bool open = false;
  uint16_t header = 0;
  uint16_t address = 0;
  std::vector<uint16_t> words;
};

// A hexadecimal number of one to four digits.
bool parse_hex(const std::string &token, uint16_t *value) {
  if (token.empty() || token.size() > 4 ||
      token.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  *value = static_cast<uint16_t>(std::stoul(token, nullptr, 16));
  return true;
}

void close_section(Section &section, std::vector<uint8_t> &out) {
  if (section.open) object_writer::put_section(out, section.header, section.address, section.words);
  section = Section();
}

std::string trimmed(const std::string &text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Translates the text form; on an error returns false with `error` set.
bool translate(std::istream &in, std::vector<uint8_t> &out, std::string &error) {
  Section section;
  bool raw = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream tokens(line);
    std::string first;
    if (!(tokens >> first)) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    uint16_t address;
    if (first == "code" || first == "data") {
      std::string text;
      if (!(tokens >> text) || !parse_hex(text, &address))
        return error = where + "expected an address", false;
      close_section(section, out);
      raw = false;
      section.open = true;
      section.header = first == "code" ? object_writer::kCode : object_writer::kData;
      section.address = address;
    } else if (first == "symbol") {
      std::string text;
      if (!(tokens >> text) || !parse_hex(text, &address))
        return error = where + "expected an address", false;
      std::string name;
      std::getline(tokens, name);
      name = trimmed(name);
      if (name.size() > 0xFFFF) return error = where + "a name has at most 65535 bytes", false;
      close_section(section, out);
      raw = false;
      object_writer::put_symbol(out, address, name);
      continue;
    } else if (first == "raw") {
      close_section(section, out);
      raw = true;
    } else {
      tokens.seekg(0);
    }
    std::string token;
    while (tokens >> token) {
      uint16_t value;
      bool raw_byte = raw && token.size() == 2, raw_word = raw && token.size() == 4;
      if (!parse_hex(token, &value) || (raw ? !raw_byte && !raw_word : !section.open))
        return error = where + "unexpected '" + token + "'", false;
      if (raw_byte) {
        out.push_back(static_cast<uint8_t>(value));
      } else if (raw_word) {
        object_writer::put_word(out, value);
      } else if (section.words.size() == 0xFFFF) {
        return error = where + "a section has at most 65535 words", false;
      } else {
        section.words.push_back(value);
      }
    }
  }
  close_section(section, out);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: tq5_objmake TEXT OBJECT\n"
                 "Writes the object file OBJECT from its text form TEXT (see the README).\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "tq5_objmake: " << argv[1] << ": cannot open\n";
    return 1;
  }
  std::vector<uint8_t> object;
  std::string error;
  if (!translate(in, object, error)) {
    std::cerr << "tq5_objmake: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char *>(object.data()), static_cast<std::streamsize>(object.size()));
  if (!out.flush()) {
    std::cerr << "tq5_objmake: " << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
