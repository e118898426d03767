// The object file loader: code, data and symbol sections into the table.
#include "tq5_loader.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {
const uint16_t kCodeHeader = TQ5_CODE_HEADER;
const uint16_t kDataHeader = TQ5_DATA_HEADER;
const uint16_t kSymbolHeader = TQ5_SYMBOL_HEADER;
const long kSectionHead = TQ5_SECTION_HEAD_SIZE;
// Returned by a section reader when parsing goes on with the next header.
const int kGoOn = -1;
// The words of a code or data section read at once (4 KB).
const long kWordsAtOnce = 2048;

// One parse: where it reads, what it fills and who is told.
struct Reading {
  FILE *file;
  tq5_memory_segmented *memory;  // null: the layout is read alone
  tq5_section_observer observer;
  void *context;
  long offset;        // where the next piece starts
  tq5_section stray;  // the run of stray words being gathered; none while held is 0
};
}  // namespace

void swapEndianness(uint16_t *read_num) {
  *read_num = static_cast<uint16_t>((*read_num & 0x00FF) << 8 | *read_num >> 8);
}

FILE *open_file(const char *file_name) {
  FILE *file = fopen(file_name, "rb");
  if (file == NULL) {
    int reason = errno;
    fputs("error in open", tq5_message_stream());
    errno = reason;
  }
  return file;
}

// Reads one big-endian word and returns how many of its two bytes the file
// held: 2 for a whole word; 1 leaves the lone byte in *word. Bytes come from
// the stream's own buffer, so the stream's position stays exact.
__attribute__((always_inline)) static inline int read_word(FILE *file, uint16_t *word) {
  int high = getc_unlocked(file);
  if (high == EOF) return 0;
  int low = getc_unlocked(file);
  if (low == EOF) {
    *word = static_cast<uint16_t>(high);
    return 1;
  }
  const unsigned char bytes[2] = {static_cast<unsigned char>(high), static_cast<unsigned char>(low)};
  memcpy(word, bytes, sizeof bytes);
  swapEndianness(word);
  return 2;
}

// The result where the file gave out: 0 at its end, 1 after a read error.
static int file_gave_out(FILE *file) { return ferror_unlocked(file) ? 1 : 0; }

static int fail_with(const char *message) {
  FILE *messages = tq5_message_stream();
  fputs(message, messages);
  fflush(messages);
  return 1;
}

// Tells the observer of a piece that takes up `size` bytes, and moves past it.
static void tell(Reading *reading, tq5_section *piece, long size) {
  piece->size = size;
  reading->offset += size;
  if (reading->observer != NULL) reading->observer(piece, reading->context);
}

// Adds a stray word to the run being gathered; the run starts at the first
// byte not yet told.
static void gather_stray(Reading *reading, uint16_t word) {
  tq5_section *stray = &reading->stray;
  if (stray->held == 0) {
    *stray = tq5_section();
    stray->kind = TQ5_STRAY_WORDS;
    stray->offset = reading->offset;
    stray->first = word;
  }
  ++stray->held;
}

// Tells the run of stray words gathered so far, if any.
static void end_stray(Reading *reading) {
  if (reading->stray.held == 0) return;
  tell(reading, &reading->stray, 2 * reading->stray.held);
  reading->stray.held = 0;
}

// Reads the words of a code or data section into the table, in reads of
// up to kWordsAtOnce words. fread takes exactly the bytes asked for, up to
// the end of the file or an error, so the stream's position stays exact.
static int read_words(Reading *reading, tq5_section *section) {
  FILE *file = reading->file;
  tq5_memory_segmented *memory = reading->memory;
  unsigned char bytes[2 * kWordsAtOnce];
  uint16_t address = section->address;
  long held = 0, left = section->count;
  size_t got = 0, wanted = 0;
  while (left > 0) {
    wanted = 2 * static_cast<size_t>(left < kWordsAtOnce ? left : kWordsAtOnce);
    got = fread_unlocked(bytes, 1, wanted, file);
    const size_t words = got / 2;
    if (memory != NULL)
      for (size_t i = 0; i < words; ++i, ++address) {
        uint16_t word;
        memcpy(&word, bytes + 2 * i, sizeof word);
        swapEndianness(&word);
        add_entry_to_tbl(memory, address, word);
      }
    held += static_cast<long>(words);
    left -= static_cast<long>(words);
    if (got < wanted) break;
  }
  section->held = held;
  // A lone byte of a word that the end of the file cut short is part of the section.
  tell(reading, section, kSectionHead + 2 * held + static_cast<long>(got % 2));
  return got < wanted ? file_gave_out(file) : kGoOn;
}

// Reads a name and makes it the label of the row at the section's address.
static int read_symbol(Reading *reading, tq5_section *section) {
  char *text = static_cast<char *>(malloc(static_cast<size_t>(section->count) + 1));
  if (text == NULL) return fail_with("temp_char malloc fails");
  section->held = static_cast<long>(fread_unlocked(text, 1, section->count, reading->file));
  section->name = text;
  long size = kSectionHead + section->held;
  if (section->held != section->count) {
    tell(reading, section, size);
    free(text);
    return file_gave_out(reading->file);
  }
  text[section->count] = '\0';
  if (reading->memory == NULL) {
    tell(reading, section, size);
    free(text);
    return kGoOn;
  }
  row_of_memory *row = search_tbl_by_address(reading->memory, section->address);
  if (row == NULL) {
    tell(reading, section, size);
    free(text);
    return fail_with("for_symbol malloc fails");
  }
  free(row->label);
  row->label = text;
  section->labelled = 1;
  tell(reading, section, size);
  return kGoOn;
}

// Reads the address and count words and then the body of a section.
static int read_section(Reading *reading, uint16_t header) {
  tq5_section section = tq5_section();
  section.kind = header == kCodeHeader   ? TQ5_CODE_SECTION
                 : header == kDataHeader ? TQ5_DATA_SECTION
                                         : TQ5_SYMBOL_SECTION;
  section.offset = reading->offset;
  section.first = header;
  int got = read_word(reading->file, &section.address);
  if (got == 2) {
    section.has_address = 1;
    got = read_word(reading->file, &section.count);
    if (got == 2) {
      section.has_count = 1;
      return section.kind == TQ5_SYMBOL_SECTION ? read_symbol(reading, &section)
                                                : read_words(reading, &section);
    }
  }
  tell(reading, &section, 2 + 2 * (section.has_address + section.has_count) + got);
  return file_gave_out(reading->file);
}

static int read_sections(Reading *reading) {
  int result = kGoOn;
  while (result == kGoOn) {
    uint16_t header;
    int got = read_word(reading->file, &header);
    if (got < 2) {
      end_stray(reading);
      if (got == 1) {
        tq5_section lone = tq5_section();
        lone.kind = TQ5_LONE_BYTE;
        lone.offset = reading->offset;
        lone.first = header;
        lone.held = 1;
        tell(reading, &lone, 1);
      }
      return file_gave_out(reading->file);
    }
    if (header != kCodeHeader && header != kDataHeader && header != kSymbolHeader) {
      gather_stray(reading, header);
      continue;
    }
    end_stray(reading);
    result = read_section(reading, header);
  }
  return result;
}

int parse_file(FILE *my_obj_file, tq5_memory_segmented *memory) {
  return parse_file_observed(my_obj_file, memory, NULL, NULL);
}

// The stream is locked once for the whole parse, and closed after it when the
// file ended.
int parse_file_observed(FILE *my_obj_file, tq5_memory_segmented *memory, tq5_section_observer observer,
                        void *context) {
  Reading reading = {my_obj_file, memory, observer, context, 0, tq5_section()};
  flockfile(my_obj_file);
  int result = read_sections(&reading);
  funlockfile(my_obj_file);
  if (result == 0) fclose(my_obj_file);
  return result;
}
