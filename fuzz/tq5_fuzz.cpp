// libFuzzer target: arbitrary bytes as an object file, through the whole road
// of a listing (load, disassemble, print every way, delete) under a table
// shape and hash function chosen by the first byte.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "tq5_disassembler.h"
#include "tq5_hash.h"
#include "tq5_loader.h"

namespace {

FILE *null_stream;

const int kSegmentCounts[] = {1, 2, 16, 256, 4096, 65536, 3, 7};

// Equal segments of the address space; for counts that are no power of two
// the segments are merely near equal.
int segment_of(void *table, void *address) {
  uint32_t segments = static_cast<uint32_t>(static_cast<tq5_memory_segmented *>(table)->num_of_buckets);
  return static_cast<int>((*static_cast<uint16_t *>(address) * segments) >> 16);
}

// Moves the address before choosing its segment, as the contract allows.
int moving(void *table, void *address) {
  uint16_t *a = static_cast<uint16_t *>(address);
  *a = static_cast<uint16_t>(*a ^ 0x5A5A);
  return segment_of(table, address);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  null_stream = fopen("/dev/null", "w");
  // The loader's messages go to standard output; keep the fuzzer's terminal quiet.
  if (freopen("/dev/null", "w", stdout) == NULL) return 1;
  return null_stream == NULL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  uint8_t shape = data[0];
  int segments = kSegmentCounts[shape & 7];
  tq5_memory_segmented *memory = create_hash_table(segments, shape & 8 ? moving : segment_of);
  if (memory == NULL) return 0;

  // fmemopen refuses a zero-sized buffer on some systems; an empty file is a valid object.
  static uint8_t empty;
  FILE *file = fmemopen(size > 1 ? const_cast<uint8_t *>(data + 1) : &empty, size > 1 ? size - 1 : 0, "rb");
  if (file != NULL && parse_file(file, memory) != 0) fclose(file);

  reverse_assemble(memory);
  if (shape & 16) reverse_assemble(memory);
  print_table(memory, null_stream);
  for (int i = 0; i < memory->num_of_buckets; ++i)
    if (memory->buckets[i] != NULL || segments <= 256) print_bucket(memory, i, null_stream);
  delete_table(memory);
  return 0;
}
