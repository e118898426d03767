// tq5_reference_listing: the listing of one object file from a flat array,
// for the performance comparison: what the text costs without the modules'
// structures. The file is read whole; the words, and where each label's
// bytes lie in the file, are kept in arrays indexed by address; the texts
// are made as the lines are, in ascending address (the disassembler's walk
// order for tq5_listing's equal segments), by hand into a 64 KB buffer. It
// reads well-formed files (code, data and symbol sections, stray words
// passed over) and gives the text tq5_listing gives them.
// usage: tq5_reference_listing OBJECT
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "listing_lines.h"

namespace {

struct Memory {
  uint16_t words[65536];
  bool present[65536];
  uint32_t label_at[65536];  // where the label's bytes begin in the file
  uint16_t label_length[65536];
  bool labelled[65536];
};
Memory memory;
listing_lines::Lines lines;

uint16_t word_at(const unsigned char *file, size_t at) {
  return static_cast<uint16_t>(file[at] << 8 | file[at + 1]);
}

// Loads the sections; false when a symbol names an address without a word.
bool load(const unsigned char *file, size_t size) {
  size_t at = 0;
  while (at + 2 <= size) {
    uint16_t header = word_at(file, at);
    if ((header != 0xCADE && header != 0xDADA && header != 0xC3B7) || at + 6 > size) {
      at += 2;
      continue;
    }
    uint16_t address = word_at(file, at + 2), count = word_at(file, at + 4);
    at += 6;
    if (header == 0xC3B7) {
      if (at + count > size) return true;
      if (!memory.present[address]) return false;
      const void *zero = memchr(file + at, '\0', count);
      memory.label_at[address] = static_cast<uint32_t>(at);
      memory.label_length[address] = static_cast<uint16_t>(
          zero != NULL ? static_cast<const unsigned char *>(zero) - (file + at) : count);
      memory.labelled[address] = true;
      at += count;
      continue;
    }
    for (uint16_t i = 0; i < count && at + 2 <= size; ++i, at += 2) {
      memory.words[static_cast<uint16_t>(address + i)] = word_at(file, at);
      memory.present[static_cast<uint16_t>(address + i)] = true;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  FILE *in = argc == 2 ? fopen(argv[1], "rb") : NULL;
  if (in == NULL) {
    fputs("usage: tq5_reference_listing OBJECT\n", stderr);
    return 2;
  }
  size_t size = 0, capacity = 1 << 16;
  unsigned char *file = static_cast<unsigned char *>(malloc(capacity));
  for (size_t got; file != NULL && (got = fread(file + size, 1, capacity - size, in)) > 0;) {
    size += got;
    if (size == capacity) file = static_cast<unsigned char *>(realloc(file, capacity *= 2));
  }
  fclose(in);
  if (file == NULL || !load(file, size)) return 1;
  bool walking = true;  // the disassembler's walk, up to the first word of another group
  for (uint32_t address = 0; address < 65536; ++address) {
    if (!memory.present[address]) continue;
    char assembly[17];
    size_t length = walking ? listing_lines::disassemble(memory.words[address], assembly) : 0;
    walking = length > 0;
    const char *label =
        memory.labelled[address] ? reinterpret_cast<const char *>(file) + memory.label_at[address] : NULL;
    lines.line(static_cast<uint16_t>(address), memory.words[address], label, memory.label_length[address],
               walking ? assembly : NULL, length);
  }
  lines.flush();
  free(file);
  return fflush(stdout) == 0 ? 0 : 1;
}
