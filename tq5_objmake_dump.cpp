#include "tq5_objmake_dump.h"

#include <cstdio>
#include <new>

#include "tq5_disassembler.h"
#include "tq5_loader.h"
#include "tq5_section_text.h"

namespace {

// Raw tokens a line: short enough to read.
const int kRawPerLine = 8;

struct Dump {
  const std::vector<uint8_t> &object;
  std::string &text;
  bool out_of_memory = false;
};

std::string hex_word(uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", word);
  return text;
}

uint16_t word_at(const std::vector<uint8_t> &object, long offset) {
  return static_cast<uint16_t>(object[static_cast<size_t>(offset)] << 8 |
                               object[static_cast<size_t>(offset) + 1]);
}

// Whether a symbol's name can stand as it is on a symbol line, which ends
// at a '#' or a line break and is trimmed of blanks.
bool name_fits_a_line(const char *name, long length) {
  if (length > 0 && (name[0] == ' ' || name[length - 1] == ' ')) return false;
  for (long i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '#') return false;
  }
  return true;
}

// A whole code or data section: a word a line, an instruction by name with
// its word in a comment.
void write_words(Dump &dump, const tq5_section &section) {
  dump.text += section_kind_name(section.kind) + std::string(" ") + hex_word(section.address) + "\n";
  for (long i = 0; i < section.held; ++i) {
    uint16_t word = word_at(dump.object, section.offset + 6 + 2 * i);
    char instruction[17], line[48];
    if (disassemble_word(word, instruction) > 0)
      std::snprintf(line, sizeof line, "  %-16s# %04X\n", instruction, word);
    else
      std::snprintf(line, sizeof line, "  %04X\n", word);
    dump.text += line;
  }
}

// The piece's bytes as raw lines, the first with `comment`: its words (the
// first `word_bytes` bytes, two by two), then single bytes.
void write_raw(Dump &dump, const tq5_section &section, long word_bytes, const char *comment) {
  std::vector<std::string> tokens;
  for (long at = 0; at < section.size;) {
    bool word = at + 1 < word_bytes && at + 1 < section.size;
    char token[8];
    long offset = section.offset + at;
    if (word)
      std::snprintf(token, sizeof token, "%04X", word_at(dump.object, offset));
    else
      std::snprintf(token, sizeof token, "%02X", dump.object[static_cast<size_t>(offset)]);
    tokens.push_back(token);
    at += word ? 2 : 1;
  }
  for (size_t i = 0; i < tokens.size(); i += kRawPerLine) {
    std::string line = "raw";
    for (size_t j = i; j < tokens.size() && j < i + kRawPerLine; ++j) line += " " + tokens[j];
    if (i == 0) line += std::string(line.size() < 40 ? 40 - line.size() : 1, ' ') + "# " + comment;
    dump.text += line + "\n";
  }
}

void write_piece(Dump &dump, const tq5_section &section) {
  char irregular[160];
  bool is_irregular = describe_irregularity(&section, irregular, sizeof irregular);
  bool whole = !section_cut_short(&section);
  if (section.kind == TQ5_SYMBOL_SECTION && whole) {
    if (name_fits_a_line(section.name, section.held)) {
      dump.text += "symbol " + hex_word(section.address);
      if (section.held > 0) dump.text += " " + std::string(section.name, static_cast<size_t>(section.held));
      dump.text += "\n";
    } else {
      std::string comment = is_irregular ? std::string(irregular)
                                         : "symbol at " + hex_word(section.address) +
                                               " with a '#', a control byte or a blank at an end of its name";
      write_raw(dump, section, 6, comment.c_str());
    }
  } else if ((section.kind == TQ5_CODE_SECTION || section.kind == TQ5_DATA_SECTION) && whole) {
    write_words(dump, section);
  } else {
    write_raw(dump, section, section.kind == TQ5_SYMBOL_SECTION ? 6 : section.size, irregular);
  }
}

void observe(const tq5_section *section, void *context) {
  Dump *dump = static_cast<Dump *>(context);
  if (dump->out_of_memory) return;
  try {
    write_piece(*dump, *section);
  } catch (const std::bad_alloc &) {
    dump->out_of_memory = true;
  }
}

}  // namespace

bool object_to_text(const std::vector<uint8_t> &object, std::string &text) {
  text.clear();
  if (object.empty()) return true;
  FILE *file = fmemopen(const_cast<uint8_t *>(object.data()), object.size(), "rb");
  if (file == nullptr) return false;
  Dump dump{object, text};
  // Without a table the loader reads the layout alone; only a name that
  // cannot be allocated makes it fail.
  if (parse_file_observed(file, nullptr, observe, &dump) != 0) {
    std::fclose(file);
    return false;
  }
  return !dump.out_of_memory;
}
