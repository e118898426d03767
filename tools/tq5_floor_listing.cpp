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
inline int next_byte() {
  if (input.at == input.size) {
    input.size = fread(input.chunk, 1, kChunk, input.file);
    input.at = 0;
    if (input.size == 0) return -1;
  }
  return input.chunk[input.at++];
}

// The next big-endian word; false at the end of the file.
inline bool next_word(uint16_t *word) {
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
    for (uint16_t i = 0; i < count; ++i) {
      int byte = next_byte();
      if (byte < 0) {
        free(name);
        return true;
      }
      name[i] = static_cast<char>(byte);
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

// The text of an arithmetic or logic word into `text` (17 bytes), and its
// length; 0 for a word of another group. The mnemonic (by bits 14 and 5 to
// 3) and the immediate are put as 8-byte moves.
size_t disassemble(uint16_t word, char *text) {
  struct Piece {
    char text[8];
    size_t length;
  };
  static const Piece kNames[16] = {{"ADD R", 5}, {"MUL R", 5}, {"SUB R", 5}, {"DIV R", 5},
                                   {"ADD R", 5}, {"ADD R", 5}, {"ADD R", 5}, {"ADD R", 5},
                                   {"AND R", 5}, {"NOT R", 5}, {"OR R", 4},  {"XOR R", 5},
                                   {"AND R", 5}, {"AND R", 5}, {"AND R", 5}, {"AND R", 5}};
  static const Piece kImmediates[32] = {
      {" #0", 3},   {" #1", 3},   {" #2", 3},   {" #3", 3},   {" #4", 3},   {" #5", 3},   {" #6", 3},
      {" #7", 3},   {" #8", 3},   {" #9", 3},   {" #10", 4},  {" #11", 4},  {" #12", 4},  {" #13", 4},
      {" #14", 4},  {" #15", 4},  {" #-16", 5}, {" #-15", 5}, {" #-14", 5}, {" #-13", 5}, {" #-12", 5},
      {" #-11", 5}, {" #-10", 5}, {" #-9", 4},  {" #-8", 4},  {" #-7", 4},  {" #-6", 4},  {" #-5", 4},
      {" #-4", 4},  {" #-3", 4},  {" #-2", 4},  {" #-1", 4}};
  unsigned opcode = word >> 12;
  if (opcode != 1 && opcode != 5) return 0;
  const Piece &name = kNames[(word >> 11 & 8) | (word >> 3 & 7)];
  memcpy(text, name.text, 8);
  char *put = text + name.length;
  const char registers[] = {static_cast<char>('0' + ((word >> 9) & 7)), ' ', 'R',
                            static_cast<char>('0' + ((word >> 6) & 7))};
  memcpy(put, registers, sizeof registers);
  put += sizeof registers;
  if (word & 0x20) {
    const Piece &immediate = kImmediates[word & 0x1F];
    memcpy(put, immediate.text, 8);
    put += immediate.length;
  } else {
    const char third[] = {' ', 'R', static_cast<char>('0' + (word & 7))};
    memcpy(put, third, sizeof third);
    put += sizeof third;
  }
  *put = '\0';
  return static_cast<size_t>(put - text);
}

// Gives the rows their texts in walk order, up to the first word of another
// group; false when memory runs out.
__attribute__((noinline)) bool disassemble_all(tq5_memory_segmented *memory) {
  for (int i = 0; i < memory->num_of_buckets; ++i) {
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next) {
      if (row->assembly != NULL) continue;
      char *scratch = static_cast<char *>(malloc(kScratch));
      if (scratch == NULL) return false;
      size_t length = disassemble(row->contents, scratch);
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

// The lines, gathered and written in large pieces.
struct Output {
  char buffer[kChunk];
  size_t used;
};
Output output;

void flush() {
  fwrite(output.buffer, 1, output.used, stdout);
  output.used = 0;
}

// Puts `length` bytes, however many.
void put_bytes(const char *bytes, size_t length) {
  while (length > kChunk - output.used) {
    size_t room = kChunk - output.used;
    memcpy(output.buffer + output.used, bytes, room);
    output.used += room;
    bytes += room;
    length -= room;
    flush();
  }
  memcpy(output.buffer + output.used, bytes, length);
  output.used += length;
}

char hex_pairs[256][2];

// Four hex digits.
void put_hex(char *put, uint16_t value) {
  memcpy(put, hex_pairs[value >> 8], 2);
  memcpy(put + 2, hex_pairs[value & 0xFF], 2);
}

__attribute__((noinline)) void print(tq5_memory_segmented *memory) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) {
    hex_pairs[i][0] = kDigits[i >> 4];
    hex_pairs[i][1] = kDigits[i & 15];
  }
  // The columns after a label, from where a line's begin: the blanks of a
  // missing label, the address and the contents with their blanks.
  static const char kColumns[] = "           0000        0000                    ";
  const size_t kColumnsSize = 36;
  put_bytes("<label>   <address>   <contents>   <assembly>\n", 46);
  for (int i = 0; i < memory->num_of_buckets; ++i) {
    for (const row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next) {
      const char *label = row->label;
      size_t skip = 0;
      bool end = false;
      if (label != NULL) {
        end = label[0] == 'E' && label[1] == 'N' && label[2] == 'D' && label[3] == '\0';
        skip = end ? 3 : 11;
        put_bytes(label, strlen(label));
      }
      size_t length = row->assembly != NULL ? strlen(row->assembly) : 0;
      if (kChunk - output.used < kColumnsSize + length + 1) flush();
      char *put = output.buffer + output.used;
      memcpy(put, kColumns + skip, kColumnsSize);
      put_hex(put + 11 - skip, row->address);
      put_hex(put + 23 - skip, row->contents);
      put += kColumnsSize - skip;
      output.used = static_cast<size_t>(put - output.buffer);
      if (length >= 8 && length <= 16) {
        memcpy(put, row->assembly, 8);
        memcpy(put + length - 8, row->assembly + length - 8, 8);
        put += length;
      } else if (length > 0) {
        put_bytes(row->assembly, length);
        put = output.buffer + output.used;
      }
      if (row->assembly != NULL || !end) *put++ = '\n';
      output.used = static_cast<size_t>(put - output.buffer);
    }
  }
  flush();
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
