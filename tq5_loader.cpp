// The object file loader: code, data and symbol sections into the table.
#include "tq5_loader.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {
const uint16_t kCodeHeader = 0xCADE;
const uint16_t kDataHeader = 0xDADA;
const uint16_t kSymbolHeader = 0xC3B7;
// Returned by a section reader when parsing goes on with the next header.
const int kGoOn = -1;
}  // namespace

void swapEndianness(uint16_t *read_num) {
  *read_num = static_cast<uint16_t>((*read_num & 0x00FF) << 8 | *read_num >> 8);
}

FILE *open_file(const char *file_name) {
  FILE *file = fopen(file_name, "rb");
  if (file == NULL) {
    int reason = errno;
    fputs("error in open", stdout);
    errno = reason;
  }
  return file;
}

// Reads one big-endian word; false when the file gives out first. Bytes come
// from the stream's own buffer, so the stream's position stays exact.
static bool read_word(FILE *file, uint16_t *word) {
  int high = getc_unlocked(file);
  if (high == EOF) return false;
  int low = getc_unlocked(file);
  if (low == EOF) return false;
  const unsigned char bytes[2] = {static_cast<unsigned char>(high), static_cast<unsigned char>(low)};
  memcpy(word, bytes, sizeof bytes);
  swapEndianness(word);
  return true;
}

// The result where the file gave out: 0 at its end, 1 after a read error.
static int file_gave_out(FILE *file) { return ferror_unlocked(file) ? 1 : 0; }

static int fail_with(const char *message) {
  fputs(message, stdout);
  fflush(stdout);
  return 1;
}

static int read_words(FILE *file, tq5_memory_segmented *memory, uint16_t address, uint16_t count) {
  for (; count > 0; --count, ++address) {
    uint16_t word;
    if (!read_word(file, &word)) return file_gave_out(file);
    add_entry_to_tbl(memory, address, word);
  }
  return kGoOn;
}

// Reads a name of `length` bytes and makes it the label of the row at `address`.
static int read_symbol(FILE *file, tq5_memory_segmented *memory, uint16_t address, uint16_t length) {
  char *text = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
  if (text == NULL) return fail_with("temp_char malloc fails");
  if (fread_unlocked(text, 1, length, file) != length) {
    free(text);
    return file_gave_out(file);
  }
  text[length] = '\0';
  row_of_memory *row = search_tbl_by_address(memory, address);
  if (row == NULL) {
    free(text);
    return fail_with("for_symbol malloc fails");
  }
  free(row->label);
  row->label = text;
  return kGoOn;
}

static int read_sections(FILE *my_obj_file, tq5_memory_segmented *memory) {
  int result = kGoOn;
  while (result == kGoOn) {
    uint16_t header, address, count;
    if (!read_word(my_obj_file, &header)) return file_gave_out(my_obj_file);
    if (header != kCodeHeader && header != kDataHeader && header != kSymbolHeader) continue;
    if (!read_word(my_obj_file, &address) || !read_word(my_obj_file, &count))
      return file_gave_out(my_obj_file);
    result = header == kSymbolHeader ? read_symbol(my_obj_file, memory, address, count)
                                     : read_words(my_obj_file, memory, address, count);
  }
  return result;
}

// The stream is locked once for the whole parse, and closed after it when the
// file ended.
int parse_file(FILE *my_obj_file, tq5_memory_segmented *memory) {
  flockfile(my_obj_file);
  int result = read_sections(my_obj_file, memory);
  funlockfile(my_obj_file);
  if (result == 0) fclose(my_obj_file);
  return result;
}
