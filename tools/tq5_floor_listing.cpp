// tq5_floor_listing: the floor of the performance comparison. It makes the
// bytes of tq5_listing's default listing with the modules' fixed structures
// done tightly: a table of 4096 buckets from create_hash_table, the hash
// function called through the table's pointer, sorted lists of malloc'd rows
// (add_to_list, search_address), a malloc'd label of N + 1 bytes per symbol
// and a text of exactly its length + 1 per instruction, a 17-byte scratch
// buffer per row as the disassembler has, delete_table at the end; the file
// read in 64 KB reads and the lines formatted by hand into a 64 KB buffer.
// It is a measuring tool, not a program users run: it has its own small
// loops over the same records instead of the loader, the disassembler and
// print_table, reads well-formed files alone (stray words passed over, a file
// cut short ends the reading) and says nothing about them.
// usage: tq5_floor_listing OBJECT
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "listing_lines.h"
#include "tq5_hash.h"
#include "tq5_loader.h"

namespace {

const int kBuckets = 4096;
const size_t kChunk = 65536;
const size_t kScratch = 17;

// Equal segments in ascending address, as tq5_listing makes them.
int segment_of(void *table, void *address) {
  uint32_t buckets = static_cast<uint32_t>(static_cast<tq5_memory_segmented *>(table)->num_of_buckets);
  return static_cast<int>((*static_cast<uint16_t *>(address) * buckets) >> 16);
}

// The file, read in large pieces.
struct Input {
  FILE *file;
  unsigned char chunk[kChunk];
  size_t at, size;
};
Input input;

// The next byte, or -1 at the end of the file.
__attribute__((always_inline)) inline int next_byte() {
  if (input.at == input.size) {
    input.size = fread(input.chunk, 1, kChunk, input.file);
    input.at = 0;
    if (input.size == 0) return -1;
  }
  return input.chunk[input.at++];
}

// The next big-endian word; false at the end of the file.
__attribute__((always_inline)) inline bool next_word(uint16_t *word) {
  if (input.size - input.at >= 2) {
    *word = static_cast<uint16_t>(input.chunk[input.at] << 8 | input.chunk[input.at + 1]);
    input.at += 2;
    return true;
  }
  int high = next_byte(), low = high < 0 ? -1 : next_byte();
  if (low < 0) return false;
  *word = static_cast<uint16_t>(high << 8 | low);
  return true;
}

// The next `count` bytes into `out`, copied whole where the chunk holds
// them; false at the end of the file.
inline bool next_bytes(char *out, size_t count) {
  if (input.size - input.at >= count) {
    memcpy(out, input.chunk + input.at, count);
    input.at += count;
    return true;
  }
  for (size_t i = 0; i < count; ++i) {
    int byte = next_byte();
    if (byte < 0) return false;
    out[i] = static_cast<char>(byte);
  }
  return true;
}

row_of_memory **bucket_of(tq5_memory_segmented *memory, uint16_t *address) {
  return &memory->buckets[memory->hash_function(memory, address)];
}

// Loads code, data and symbol sections; false when a symbol names an
// address without a row or memory runs out.
__attribute__((noinline)) bool load(tq5_memory_segmented *memory) {
  uint16_t header, address, count;
  while (next_word(&header)) {
    if (header != TQ5_CODE_HEADER && header != TQ5_DATA_HEADER && header != TQ5_SYMBOL_HEADER) continue;
    if (!next_word(&address) || !next_word(&count)) return true;
    if (header != TQ5_SYMBOL_HEADER) {
      for (uint16_t word; count > 0 && next_word(&word); --count, ++address) {
        uint16_t at = address;
        if (add_to_list(bucket_of(memory, &at), at, word) != 0) return false;
      }
      if (count > 0) return true;
      continue;
    }
    char *name = static_cast<char *>(malloc(static_cast<size_t>(count) + 1));
    if (name == NULL) return false;
    if (!next_bytes(name, count)) {
      free(name);
      return true;
    }
    name[count] = '\0';
    row_of_memory *row = search_address(*bucket_of(memory, &address), address);
    if (row == NULL) {
      free(name);
      return false;
    }
    free(row->label);
    row->label = name;
  }
  return true;
}

// Gives the rows their texts in walk order, up to the first word of another
// group; false when memory runs out.
__attribute__((noinline)) bool disassemble_all(tq5_memory_segmented *memory) {
  for (int i = 0; i < memory->num_of_buckets; ++i) {
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next) {
      if (row->assembly != NULL) continue;
      char *scratch = static_cast<char *>(malloc(kScratch));
      if (scratch == NULL) return false;
      size_t length = listing_lines::disassemble(row->contents, scratch);
      char *text = length == 0 ? NULL : static_cast<char *>(malloc(length + 1));
      if (text != NULL) {
        memcpy(text, scratch, 8);  // 12 to 15 bytes: two moves that may overlap
        memcpy(text + length + 1 - 8, scratch + length + 1 - 8, 8);
      }
      free(scratch);
      if (length == 0) return true;
      if (text == NULL) return false;
      row->assembly = text;
    }
  }
  return true;
}

listing_lines::Lines lines;

// The lines, in bucket order.
__attribute__((noinline)) void print(tq5_memory_segmented *memory) {
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (const row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next)
      lines.line(row->address, row->contents, row->label, row->label != NULL ? strlen(row->label) : 0,
                 row->assembly, row->assembly != NULL ? strlen(row->assembly) : 0);
  lines.flush();
}

}  // namespace

int main(int argc, char **argv) {
  input.file = argc == 2 ? fopen(argv[1], "rb") : NULL;
  if (input.file == NULL) {
    fputs("usage: tq5_floor_listing OBJECT\n", stderr);
    return 2;
  }
  tq5_memory_segmented *memory = create_hash_table(kBuckets, segment_of);
  bool done = memory != NULL && load(memory) && disassemble_all(memory);
  fclose(input.file);
  if (done) print(memory);
  if (memory != NULL) delete_table(memory);
  return done && fflush(stdout) == 0 ? 0 : 1;
}
