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

static const char kHexDigits[] = "0123456789ABCDEF";
static const char kBlanks[] = "           ";  // eleven: the width of a missing label

// Writes `value` as four upper-case hex digits followed by `blanks` blanks,
// as one piece.
static void write_hex_piece(uint16_t value, size_t blanks, FILE *output_file) {
  char piece[4 + sizeof kBlanks];
  for (int i = 0; i < 4; i++) piece[i] = kHexDigits[(value >> (12 - 4 * i)) & 0xF];
  memcpy(piece + 4, kBlanks, blanks);
  fwrite_unlocked(piece, 1, 4 + blanks, output_file);
}

// Writes an assembly text and its newline as one piece.
static void write_assembly_piece(const char *assembly, FILE *output_file) {
  char piece[64];
  size_t length = strlen(assembly);
  if (length >= sizeof piece) {
    fputs_unlocked(assembly, output_file);
    putc_unlocked('\n', output_file);
    return;
  }
  memcpy(piece, assembly, length);
  piece[length] = '\n';
  fwrite_unlocked(piece, 1, length + 1, output_file);
}

// Each piece of a line is written the moment it is decided; a label is data,
// never a format. The stream is locked once for the whole list.
void print_list(row_of_memory *head, FILE *output_file) {
  if (head == NULL) {
    fputs("The head is NULL.", output_file);
    return;
  }
  flockfile(output_file);
  for (row_of_memory *row = head; row != NULL; row = row->next) {
    bool is_end = row->label != NULL && strcmp(row->label, "END") == 0;
    if (row->label == NULL) {
      fwrite_unlocked(kBlanks, 1, 11, output_file);
    } else {
      fputs_unlocked(row->label, output_file);
      if (is_end) fwrite_unlocked(kBlanks, 1, 8, output_file);
    }
    write_hex_piece(row->address, 8, output_file);
    write_hex_piece(row->contents, 9, output_file);
    if (row->assembly != NULL)
      write_assembly_piece(row->assembly, output_file);
    else if (!is_end)
      putc_unlocked('\n', output_file);
  }
  funlockfile(output_file);
}
