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

namespace {

// The lines are gathered here and written to the stream in large pieces.
const size_t kGathered = 4096;

struct Lines {
  FILE *out;
  char *put;  // where the next byte goes
  char buffer[kGathered];
};

// The two upper-case hex digits of every byte.
struct HexPairs {
  char pair[256][2] = {};
  constexpr HexPairs() {
    const char digits[] = "0123456789ABCDEF";
    for (int byte = 0; byte < 256; ++byte) {
      pair[byte][0] = digits[byte >> 4];
      pair[byte][1] = digits[byte & 0xF];
    }
  }
};
constexpr HexPairs kHex;

// A line's columns after its label: the eleven blanks of a missing label
// (the last eight follow "END"), the address and eight blanks, the contents
// and nine blanks; the digits are put over the zeros. Eleven more bytes
// let the whole template be copied from where a line's columns begin.
const char kColumns[] = "           0000        0000                    ";
const size_t kColumnsSize = 11 + 12 + 13;
const size_t kAddressDigits = 11, kContentsDigits = 23;
static_assert(sizeof kColumns - 1 >= kColumnsSize + 11, "the template is copied whole from any start");

void flush(Lines *lines, char *put) {
  fwrite_unlocked(lines->buffer, 1, static_cast<size_t>(put - lines->buffer), lines->out);
}

// Puts `length` bytes at `put`, however many: what does not fit after what
// is gathered goes to the stream on its own, after it. Returns where the
// next byte goes.
char *put_text(Lines *lines, char *put, const char *text, size_t length) {
  if (length > static_cast<size_t>(lines->buffer + kGathered - put)) {
    flush(lines, put);
    put = lines->buffer;
    if (length > kGathered) {
      fwrite_unlocked(text, 1, length, lines->out);
      return put;
    }
  }
  memcpy(put, text, length);
  return put + length;
}

// Four hex digits of `value` at `put`.
inline void put_hex(char *put, uint16_t value) {
  memcpy(put, kHex.pair[value >> 8], 2);
  memcpy(put + 2, kHex.pair[value & 0xFF], 2);
}

// Copies `length` bytes that fit at `put`; a text of 8 to 16 bytes, as the
// disassembler's are, in two moves that may overlap.
inline void copy_short(char *put, const char *text, size_t length) {
  if (length >= 8 && length <= 16) {
    memcpy(put, text, 8);
    memcpy(put + length - 8, text + length - 8, 8);
  } else {
    memcpy(put, text, length);
  }
}

// Puts the lines of the rows from `first` up to, not including, `end`. A
// label is put as it is, as data and never as a format.
void put_lines(Lines *lines, const row_of_memory *first, const row_of_memory *end) {
  char *put = lines->put;
  char *const last = lines->buffer + kGathered;
  for (const row_of_memory *row = first; row != end; row = row->next) {
    const char *label = row->label;
    const char *assembly = row->assembly;
    size_t skip = 0;  // the template's blanks that a label takes the place of
    bool is_end = false;
    if (label != NULL) {
      is_end = label[0] == 'E' && label[1] == 'N' && label[2] == 'D' && label[3] == '\0';
      skip = is_end ? 3 : 11;
      put = put_text(lines, put, label, strlen(label));
    }
    size_t length = assembly != NULL ? strlen(assembly) : 0;
    if (static_cast<size_t>(last - put) < kColumnsSize + 1 + length) {
      flush(lines, put);
      put = lines->buffer;
    }
    memcpy(put, kColumns + skip, kColumnsSize);
    put_hex(put + kAddressDigits - skip, row->address);
    put_hex(put + kContentsDigits - skip, row->contents);
    put += kColumnsSize - skip;
    if (assembly != NULL) {
      if (length < static_cast<size_t>(last - put)) {
        copy_short(put, assembly, length);
        put += length;
      } else {
        // A text longer than the disassembler's, set by a caller.
        put = put_text(lines, put, assembly, length);
      }
    }
    if (put == last) {
      flush(lines, put);
      put = lines->buffer;
    }
    if (assembly != NULL || !is_end) *put++ = '\n';
  }
  lines->put = put;
}

// The rows of `head` from `start` up to `stop`.
void put_range(Lines *lines, row_of_memory *head, uint32_t start, uint32_t stop) {
  row_of_memory *first = start == 0 ? head : search_address_from(head, start);
  row_of_memory *end = stop > 0xFFFF ? NULL : start < stop ? search_address_from(first, stop) : first;
  put_lines(lines, first, end);
}

// Starts gathering for `output_file`, which is locked once for all the lines.
void begin(Lines *lines, FILE *output_file) {
  lines->out = output_file;
  lines->put = lines->buffer;
  flockfile(output_file);
}

void finish(Lines *lines) {
  flush(lines, lines->put);
  funlockfile(lines->out);
}

}  // namespace

void print_list(row_of_memory *head, FILE *output_file) {
  if (head == NULL) {
    fputs("The head is NULL.", output_file);
    return;
  }
  Lines lines;
  begin(&lines, output_file);
  put_lines(&lines, head, NULL);
  finish(&lines);
}

void print_list_range(row_of_memory *head, uint32_t start, uint32_t stop, FILE *output_file) {
  if (head == NULL) {
    fputs("The head is NULL.", output_file);
    return;
  }
  Lines lines;
  begin(&lines, output_file);
  put_range(&lines, head, start, stop);
  finish(&lines);
}

void print_lists_range(row_of_memory *const *heads, int count, uint32_t start, uint32_t stop,
                       FILE *output_file) {
  Lines lines;
  begin(&lines, output_file);
  for (int i = 0; i < count; i++)
    if (heads[i] != NULL) put_range(&lines, heads[i], start, stop);
  finish(&lines);
}

// Null until a caller names a stream: `stdout` is then looked up at each
// message, so a caller that moves `stdout` moves the messages with it.
static FILE *message_stream = NULL;

void tq5_set_message_stream(FILE *stream) { message_stream = stream; }

FILE *tq5_message_stream(void) { return message_stream != NULL ? message_stream : stdout; }
