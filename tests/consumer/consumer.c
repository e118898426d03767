/* Lists an object file with the installed modules: the road of a listing,
 * from C. usage: consumer_c OBJECT */
#include <stdio.h>

#include "tq5_disassembler.h"
#include "tq5_hash.h"
#include "tq5_loader.h"
#include "tq5_version.h"

/* 256 equal segments, in address order. */
static int segment_of(void *table, void *address) {
  (void)table;
  return *(unsigned short *)address >> 8;
}

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  fprintf(stderr, "tq5 %s (%d.%d.%d)\n", TQ5_VERSION_STRING, TQ5_VERSION_MAJOR, TQ5_VERSION_MINOR,
          TQ5_VERSION_PATCH);
  tq5_memory_segmented *memory = create_hash_table(256, segment_of);
  if (memory == NULL) return 1;
  FILE *file = open_file(argv[1]);
  int status = file == NULL || parse_file(file, memory) != 0 || reverse_assemble(memory) != 0;
  if (status == 0) print_table(memory, stdout);
  delete_table(memory);
  return status;
}
