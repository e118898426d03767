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

row_of_memory *search_address_from(row_of_memory *head, uint32_t address) {
  row_of_memory *row = head;
  while (row != NULL && row->address < address) row = row->next;
  return row;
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
// Room for a line after its label: eleven blanks at most, the address and
// contents columns, and an assembly text of the disassembler with its newline.
static const size_t kLineRoom = 11 + 12 + 13 + 64;

// Puts `value` as four upper-case hex digits followed by `blanks` blanks.
static char *put_hex(char *out, uint16_t value, size_t blanks) {
  for (int i = 0; i < 4; i++) out[i] = kHexDigits[(value >> (12 - 4 * i)) & 0xF];
  memcpy(out + 4, kBlanks, blanks);
  return out + 4 + blanks;
}

// Writes the lines of the rows from `first` up to, not including, `end`.
// A label is written as it is, as data and never as a format; the rest of
// a line is gathered and written in one piece. The stream is locked once for
// all of them.
static void print_rows(row_of_memory *first, row_of_memory *end, FILE *output_file) {
  flockfile(output_file);
  for (row_of_memory *row = first; row != end; row = row->next) {
    char line[kLineRoom];
    char *put = line;
    bool is_end = row->label != NULL && strcmp(row->label, "END") == 0;
    if (row->label == NULL) {
      memcpy(put, kBlanks, 11);
      put += 11;
    } else {
      fputs_unlocked(row->label, output_file);
      if (is_end) {
        memcpy(put, kBlanks, 8);
        put += 8;
      }
    }
    put = put_hex(put, row->address, 8);
    put = put_hex(put, row->contents, 9);
    if (row->assembly != NULL) {
      size_t length = strlen(row->assembly);
      if (length < static_cast<size_t>(line + sizeof line - put)) {
        memcpy(put, row->assembly, length);
        put += length;
      } else {
        // A text longer than the disassembler's, set by a caller.
        fwrite_unlocked(line, 1, static_cast<size_t>(put - line), output_file);
        fputs_unlocked(row->assembly, output_file);
        put = line;
      }
      *put++ = '\n';
    } else if (!is_end) {
      *put++ = '\n';
    }
    fwrite_unlocked(line, 1, static_cast<size_t>(put - line), output_file);
  }
  funlockfile(output_file);
}

void print_list(row_of_memory *head, FILE *output_file) {
  if (head == NULL) {
    fputs("The head is NULL.", output_file);
    return;
  }
  print_rows(head, NULL, output_file);
}

void print_list_range(row_of_memory *head, uint32_t start, uint32_t stop, FILE *output_file) {
  if (head == NULL) {
    fputs("The head is NULL.", output_file);
    return;
  }
  row_of_memory *first = search_address_from(head, start);
  print_rows(first, start < stop ? search_address_from(first, stop) : first, output_file);
}
