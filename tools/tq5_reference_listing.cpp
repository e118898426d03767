// tq5_reference_listing: the listing of one object file made the plain way,
// for the performance comparison: the words in an array indexed by address,
// every line formatted with snprintf into one buffer, written at once. It
// reads well-formed files (code, data and symbol sections, stray words
// passed over) and gives the text tq5_listing gives them.
// usage: tq5_reference_listing OBJECT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Memory {
  uint16_t words[65536];
  bool present[65536];
  std::string labels[65536];
  bool labelled[65536];
};

uint16_t word_at(const std::vector<unsigned char> &file, size_t at) {
  return static_cast<uint16_t>(file[at] << 8 | file[at + 1]);
}

// Loads the sections; false when a symbol names an address without a word.
bool load(const std::vector<unsigned char> &file, Memory &memory) {
  size_t at = 0;
  while (at + 2 <= file.size()) {
    uint16_t header = word_at(file, at);
    if ((header != 0xCADE && header != 0xDADA && header != 0xC3B7) || at + 6 > file.size()) {
      at += 2;
      continue;
    }
    uint16_t address = word_at(file, at + 2), count = word_at(file, at + 4);
    at += 6;
    if (header == 0xC3B7) {
      if (at + count > file.size()) return true;
      if (!memory.present[address]) return false;
      memory.labels[address].assign(reinterpret_cast<const char *>(&file[at]),
                                    strnlen(reinterpret_cast<const char *>(&file[at]), count));
      memory.labelled[address] = true;
      at += count;
      continue;
    }
    for (uint16_t i = 0; i < count && at + 2 <= file.size(); ++i, at += 2) {
      memory.words[static_cast<uint16_t>(address + i)] = word_at(file, at);
      memory.present[static_cast<uint16_t>(address + i)] = true;
    }
  }
  return true;
}

// The text of an arithmetic or logic word, or false for another group.
bool disassemble(uint16_t word, char *text, size_t size) {
  static const char *const kNames[2][5] = {{"ADD", "MUL", "SUB", "DIV", "ADD"},
                                           {"AND", "NOT", "OR", "XOR", "AND"}};
  unsigned opcode = word >> 12, rd = (word >> 9) & 7, rs = (word >> 6) & 7, immediate = (word >> 5) & 1;
  if (opcode != 1 && opcode != 5) return false;
  const char *name = kNames[opcode == 5][immediate ? 4 : (word >> 3) & 3];
  if (immediate)
    snprintf(text, size, "%s R%u R%u #%d", name, rd, rs, static_cast<int16_t>(word << 11) >> 11);
  else
    snprintf(text, size, "%s R%u R%u R%u", name, rd, rs, word & 7);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  FILE *in = argc == 2 ? fopen(argv[1], "rb") : nullptr;
  if (in == nullptr) {
    fprintf(stderr, "usage: tq5_reference_listing OBJECT\n");
    return 2;
  }
  std::vector<unsigned char> file;
  unsigned char chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, in)) > 0;)
    file.insert(file.end(), chunk, chunk + got);
  fclose(in);
  Memory *memory = new Memory();
  if (!load(file, *memory)) return 1;

  std::string out = "<label>   <address>   <contents>   <assembly>\n";
  bool walking = true;  // the disassembler's walk, up to the first word of another group
  for (uint32_t address = 0; address < 65536; ++address) {
    if (!memory->present[address]) continue;
    char assembly[32] = "", line[160];
    walking = walking && disassemble(memory->words[address], assembly, sizeof assembly);
    const std::string &label = memory->labels[address];
    bool end = memory->labelled[address] && label == "END";
    int length = snprintf(line, sizeof line, "%s%s%04X        %04X         %s%s",
                          memory->labelled[address] ? "" : "           ", end ? "        " : "", address,
                          memory->words[address], walking ? assembly : "", walking || !end ? "\n" : "");
    out += label;
    out.append(line, static_cast<size_t>(length));
  }
  fwrite(out.data(), 1, out.size(), stdout);
  delete memory;
  return 0;
}
