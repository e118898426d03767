// Lists an object file with the installed modules, from C++, and checks the
// row list on the side. usage: consumer_cpp OBJECT
#include <cstdio>
#include <cstring>

#include "tq5_disassembler.h"
#include "tq5_hash.h"
#include "tq5_loader.h"
#include "tq5_memory.h"

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  row_of_memory *head = nullptr;
  bool rows = add_to_list(&head, 2, 0x1234) == 0 && add_to_list(&head, 1, 0x5678) == 0 && head->address == 1;
  delete_list(&head);
  char text[TQ5_ASSEMBLY_SIZE];
  bool word = disassemble_word(0x1283, text) > 0 && std::strcmp(text, "ADD R1 R2 R3") == 0;
  tq5_memory_segmented *memory = create_hash_table(1, [](void *, void *) { return 0; });
  if (!rows || !word || memory == nullptr) return 1;
  std::FILE *file = open_file(argv[1]);
  int status = file == nullptr || parse_file(file, memory) != 0 || reverse_assemble(memory) != 0;
  if (status == 0) print_table(memory, stdout);
  delete_table(memory);
  return status;
}
