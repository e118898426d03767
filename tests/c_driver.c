/* A C11 caller of the modules: the headers are C as well as C++. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>

#include "tq5_disassembler.h"
#include "tq5_hash.h"
#include "tq5_loader.h"
#include "tq5_memory.h"

/* Returns 0 for every address, the one index that a table of one bucket has. */
static int first_bucket(void *table, void *address) {
  (void)table;
  (void)address;
  return 0;
}

int main(void) {
  row_of_memory *head = NULL;
  if (add_to_list(&head, 2, 0x5678) != 0 || add_to_list(&head, 1, 0x1234) != 0) return 1;
  /* Row 2 goes in first, yet row 1 must end up at the head; opcode 5 is the top four bits of
     0x5678, the word of row 2, hence head->next. */
  int ok = head->address == 1 && search_opcode(head, 5) == head->next;
  delete_list(&head);

  tq5_memory_segmented *table = create_hash_table(1, first_bucket);
  if (table == NULL) return 1;
  add_entry_to_tbl(table, 0x0010, 0x9ABC);
  uint16_t word = 0x00FF;
  swapEndianness(&word);
  ok = ok && word == 0xFF00 && reverse_assemble(table) == 0;
  char listing[128] = {0};
  /* One byte less than the array, so the last zero stays and strcmp finds an end. */
  FILE *out = fmemopen(listing, sizeof listing - 1, "w");
  if (out == NULL) return 1;
  print_table(table, out);
  fclose(out);
  ok = ok && strcmp(listing,
                    "<label>   <address>   <contents>   <assembly>\n"
                    "           0010        9ABC         \n") == 0;
  ok = ok && search_tbl_by_address(table, 0x0010) != NULL;
  delete_table(table);

  char message[64] = {0};
  FILE *messages = fmemopen(message, sizeof message - 1, "w");
  if (messages == NULL) return 1;
  tq5_set_message_stream(messages);
  ok = ok && create_hash_table(-1, first_bucket) == NULL && tq5_message_stream() == messages;
  /* NULL brings back stdout before the stream is closed; the text is read after fclose, which
     flushes it. */
  tq5_set_message_stream(NULL);
  fclose(messages);
  ok = ok && strcmp(message, "malloc fials for buckets") == 0 && tq5_message_stream() == stdout;
  return ok ? 0 : 1;
}
