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
// The bytes read ahead at a time (16 KB), and the most a read of exactly
// what is wanted takes a byte at a time.
const size_t kInputSize = 16384;
const size_t kByTheByte = 8;

// The file's bytes as the parse takes them. Where the stream can seek back
// they are read ahead a buffer at a time, and what the parse has not taken
// is given back when it leaves the stream open; elsewhere (a pipe) exactly
// the bytes it takes are read. Either way the stream's position is exact
// for a caller who gets it back.
struct Input {
  FILE *file;
  bool ahead;                       // read ahead: the stream seeks
  bool over;                        // a read came short: the file ended or failed
  const unsigned char *at, *end;    // taken up to at, read up to end
  unsigned char bytes[kInputSize];  // what is read
};

// One parse: where it reads, what it fills and who is told.
struct Reading {
  tq5_memory_segmented *memory;  // null: the layout is read alone
  tq5_section_observer observer;
  void *context;
  bool whole_words_told;  // the code and data sections held whole are told too
  long offset;            // where the next piece starts
  tq5_section stray;      // the run of stray words being gathered; none while held is 0
  Input input;
};
}  // namespace

// The word with its two bytes exchanged: swapEndianness's rule, inlined
// where the loader reads words.
static inline uint16_t exchanged(uint16_t word) {
  return static_cast<uint16_t>((word & 0x00FF) << 8 | word >> 8);
}

void swapEndianness(uint16_t *read_num) { *read_num = exchanged(*read_num); }

FILE *open_file(const char *file_name) {
  FILE *file = fopen(file_name, "rb");
  if (file == NULL) {
    int reason = errno;
    fputs("error in open", tq5_message_stream());
    errno = reason;
  }
  return file;
}

// The big-endian word at `bytes`.
static inline uint16_t word_at(const unsigned char *bytes) {
  uint16_t word;
  memcpy(&word, bytes, sizeof word);
  return exchanged(word);
}

// Reads until `wanted` bytes (at most kInputSize) are ready to take, unless
// the file gives out first; returns how many are ready.
static size_t fill(Input *input, size_t wanted) {
  size_t ready = static_cast<size_t>(input->end - input->at);
  if (input->over) return ready;
  memmove(input->bytes, input->at, ready);
  input->at = input->bytes;
  size_t room = input->ahead ? kInputSize - ready : wanted - ready, got = 0;
  if (!input->ahead && room <= kByTheByte) {
    for (int byte; got < room && (byte = getc_unlocked(input->file)) != EOF; ++got)
      input->bytes[ready + got] = static_cast<unsigned char>(byte);
  } else {
    got = fread_unlocked(input->bytes + ready, 1, room, input->file);
  }
  input->over = got < room;
  input->end = input->bytes + ready + got;
  return ready + got;
}

// The bytes ready to take, at least `wanted` unless the file gives out.
__attribute__((always_inline)) static inline size_t ready(Input *input, size_t wanted) {
  size_t ready = static_cast<size_t>(input->end - input->at);
  return ready >= wanted ? ready : fill(input, wanted);
}

// Gives the stream back what was read ahead and not taken, keeping errno.
static void give_back(Input *input) {
  long untaken = static_cast<long>(input->end - input->at);
  if (!input->ahead || untaken == 0) return;
  int reason = errno;
  fseek(input->file, -untaken, SEEK_CUR);
  errno = reason;
}

// The result where the file gave out: 0 at its end, 1 after a read error.
static int file_gave_out(FILE *file) { return ferror_unlocked(file) ? 1 : 0; }

// Fails the parse with `message`, the stream left open where the parse
// stopped.
static int fail_with(Reading *reading, const char *message) {
  give_back(&reading->input);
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

// Tells the observer of a code or data section held whole, if it wants it.
static void tell_whole_words(Reading *reading, tq5_section *section) {
  long size = kSectionHead + 2 * section->held;
  if (reading->whole_words_told)
    tell(reading, section, size);
  else
    reading->offset += size;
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

// Stores `words` words from `bytes` from `address` on, unless the layout
// is read alone; returns the address after them.
static inline uint16_t store_words(tq5_memory_segmented *memory, uint16_t address, const unsigned char *bytes,
                                   size_t words) {
  if (memory != NULL)
    for (size_t i = 0; i < words; ++i, ++address) add_entry_to_tbl(memory, address, word_at(bytes + 2 * i));
  return address;
}

// Reads the words of a code or data section into the table: at once when
// they are ready, as most sections' are, else as many at a time as can be.
static int read_words(Reading *reading, tq5_section *section) {
  Input *input = &reading->input;
  size_t left = section->count, lone = 0;
  if (static_cast<size_t>(input->end - input->at) >= 2 * left) {
    store_words(reading->memory, section->address, input->at, left);
    input->at += 2 * left;
    section->held = section->count;
    tell_whole_words(reading, section);
    return kGoOn;
  }
  uint16_t address = section->address;
  while (left > 0) {
    size_t wanted = 2 * (left < kInputSize / 2 ? left : kInputSize / 2);
    size_t got = ready(input, wanted);
    if (got > wanted) got = wanted;
    const size_t words = got / 2;
    address = store_words(reading->memory, address, input->at, words);
    input->at += 2 * words;
    left -= words;
    if (got < wanted) {
      // A lone byte of a word that the end of the file cut short is part of the section.
      lone = got % 2;
      input->at += lone;
      break;
    }
  }
  section->held = section->count - static_cast<long>(left);
  if (left == 0) {
    tell_whole_words(reading, section);
    return kGoOn;
  }
  tell(reading, section, kSectionHead + 2 * section->held + static_cast<long>(lone));
  return file_gave_out(input->file);
}

// Reads a name and makes it the label of the row at the section's address.
static int read_symbol(Reading *reading, tq5_section *section) {
  Input *input = &reading->input;
  const size_t count = section->count;
  char *text = static_cast<char *>(malloc(count + 1));
  if (text == NULL) return fail_with(reading, "temp_char malloc fails");
  // What is ready is copied; the rest of a long name is read straight into it.
  size_t taken = static_cast<size_t>(input->end - input->at);
  if (taken > count) taken = count;
  memcpy(text, input->at, taken);
  input->at += taken;
  if (taken < count && !input->over) taken += fread_unlocked(text + taken, 1, count - taken, input->file);
  section->held = static_cast<long>(taken);
  section->name = text;
  long size = kSectionHead + section->held;
  if (taken != count) {
    input->over = true;
    tell(reading, section, size);
    free(text);
    return file_gave_out(input->file);
  }
  text[count] = '\0';
  if (reading->memory == NULL) {
    tell(reading, section, size);
    free(text);
    return kGoOn;
  }
  row_of_memory *row = search_tbl_by_address(reading->memory, section->address);
  if (row == NULL) {
    tell(reading, section, size);
    free(text);
    return fail_with(reading, "for_symbol malloc fails");
  }
  free(row->label);
  row->label = text;
  section->labelled = 1;
  tell(reading, section, size);
  return kGoOn;
}

// Reads the address and count words after the header and then the body of
// a section.
static int read_section(Reading *reading, uint16_t header) {
  Input *input = &reading->input;
  tq5_section section = tq5_section();
  section.kind = header == kCodeHeader   ? TQ5_CODE_SECTION
                 : header == kDataHeader ? TQ5_DATA_SECTION
                                         : TQ5_SYMBOL_SECTION;
  section.offset = reading->offset;
  section.first = header;
  size_t got = ready(input, 4);
  if (got >= 4) {
    section.has_address = section.has_count = 1;
    section.address = word_at(input->at);
    section.count = word_at(input->at + 2);
    input->at += 4;
    return section.kind == TQ5_SYMBOL_SECTION ? read_symbol(reading, &section)
                                              : read_words(reading, &section);
  }
  if (got >= 2) {
    section.has_address = 1;
    section.address = word_at(input->at);
  }
  input->at += got;
  tell(reading, &section, 2 + static_cast<long>(got));
  return file_gave_out(input->file);
}

static int read_sections(Reading *reading) {
  Input *input = &reading->input;
  int result = kGoOn;
  while (result == kGoOn) {
    size_t got = ready(input, 2);
    if (got < 2) {
      end_stray(reading);
      if (got == 1) {
        tq5_section lone = tq5_section();
        lone.kind = TQ5_LONE_BYTE;
        lone.offset = reading->offset;
        lone.first = *input->at++;
        lone.held = 1;
        tell(reading, &lone, 1);
      }
      return file_gave_out(input->file);
    }
    uint16_t header = word_at(input->at);
    input->at += 2;
    if (header != kCodeHeader && header != kDataHeader && header != kSymbolHeader) {
      gather_stray(reading, header);
      continue;
    }
    end_stray(reading);
    result = read_section(reading, header);
  }
  return result;
}

// The parse of parse_file and both observed readings. The stream is locked
// once for the whole parse, and closed after it when the file ended. It is
// read ahead when it can tell its position, and so seek back to it.
static int parse(FILE *my_obj_file, tq5_memory_segmented *memory, tq5_section_observer observer,
                 void *context, bool whole_words_told) {
  Reading reading;
  reading.memory = memory;
  reading.observer = observer;
  reading.context = context;
  reading.whole_words_told = whole_words_told;
  reading.offset = 0;
  reading.stray = tq5_section();
  Input *input = &reading.input;
  input->file = my_obj_file;
  input->over = false;
  input->at = input->end = input->bytes;
  flockfile(my_obj_file);
  int reason = errno;
  input->ahead = ftell(my_obj_file) >= 0;
  errno = reason;
  int result = read_sections(&reading);
  funlockfile(my_obj_file);
  if (result == 0) fclose(my_obj_file);
  return result;
}

int parse_file(FILE *my_obj_file, tq5_memory_segmented *memory) {
  return parse(my_obj_file, memory, NULL, NULL, true);
}

int parse_file_observed(FILE *my_obj_file, tq5_memory_segmented *memory, tq5_section_observer observer,
                        void *context) {
  return parse(my_obj_file, memory, observer, context, true);
}

int parse_file_observed_except_words(FILE *my_obj_file, tq5_memory_segmented *memory,
                                     tq5_section_observer observer, void *context) {
  return parse(my_obj_file, memory, observer, context, false);
}
