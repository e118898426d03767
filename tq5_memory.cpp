// The sorted row list and its listing form.
#include "tq5_memory.h"

#include <stdlib.h>
#include <string.h>

// One walk finds both the row of `address` and, when there is none, the link
// where a new row belongs: the first row not below the address.
int add_to_list(row_of_memory **head, uint16_t address, uint16_t contents) {
  row_of_memory **link = head;
  while (*link != NULL && (*link)->address < address) link = &(*link)->next;
  if (*link != NULL && (*link)->address == address) {
    (*link)->contents = contents;
    return 0;
  }
  row_of_memory *row = static_cast<row_of_memory *>(malloc(sizeof *row));
  if (row == NULL) return -1;
  row->address = address;
  row->label = NULL;
  row->contents = contents;
  row->assembly = NULL;
  row->next = *link;
  *link = row;
  return 0;
}

row_of_memory *search_address(row_of_memory *head, uint16_t address) {
  for (row_of_memory *row = head; row != NULL; row = row->next)
    if (row->address == address) return row;
  return NULL;
}

row_of_memory *search_opcode(row_of_memory *head, uint16_t opcode) {
  for (row_of_memory *row = head; row != NULL; row = row->next)
    if (row->contents >> 12 == opcode) return row;
  return NULL;
}

static void free_row(row_of_memory *row) {
  free(row->label);
  free(row->assembly);
  free(row);
}

int delete_from_list(row_of_memory **head, uint16_t address) {
  for (row_of_memory **link = head; *link != NULL; link = &(*link)->next) {
    row_of_memory *row = *link;
    if (row->address == address) {
      *link = row->next;
      free_row(row);
      return 0;
    }
  }
  return -1;
}

void delete_list(row_of_memory **head) {
  row_of_memory *row = *head;
  while (row != NULL) {
    row_of_memory *next = row->next;
    free_row(row);
    row = next;
  }
  *head = NULL;
}

// Each piece of a line is written the moment it is decided; a label is data,
// never a format.
void print_list(row_of_memory *head, FILE *output_file) {
  if (head == NULL) {
    fputs("The head is NULL.", output_file);
    return;
  }
  for (row_of_memory *row = head; row != NULL; row = row->next) {
    bool is_end = row->label != NULL && strcmp(row->label, "END") == 0;
    if (row->label == NULL) {
      fputs("           ", output_file);
    } else {
      fputs(row->label, output_file);
      if (is_end) fputs("        ", output_file);
    }
    fprintf(output_file, "%04X        ", row->address);
    fprintf(output_file, "%04X         ", row->contents);
    if (row->assembly != NULL)
      fprintf(output_file, "%s\n", row->assembly);
    else if (!is_end)
      fputs("\n", output_file);
  }
}
