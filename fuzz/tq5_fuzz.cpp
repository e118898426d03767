// libFuzzer target: arbitrary bytes as an object file, through the whole road
// of a listing (load, disassemble, print every way, delete) under a table
// shape and hash function chosen by the first byte. On the way it checks
// what must hold for every input:
//  - the pieces the loader reports tile the file, and the rows and labels
//    of the table are exactly what those pieces say was loaded;
//  - the listing of an address range is the full listing's rows in it;
//  - the map gathered from the pieces colours exactly the table's words and
//    marks exactly its labelled ones, and draws (for the sanitizers) over
//    the whole space and over a range from the file's first bytes;
//  - giving every instruction word its text changes no text the walk gave;
//  - whatever goes to a terminal (the views with labels escaped, and any
//    bytes escaped for one) is UTF-8 with no control a terminal acts on but
//    the line break.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tq5_disassembler.h"
#include "tq5_escape.h"
#include "tq5_hash.h"
#include "tq5_listing_map.h"
#include "tq5_listing_options.h"
#include "tq5_listing_views.h"
#include "tq5_loader.h"
#include "tq5_map_svg.h"
#include "tq5_utf8.h"

namespace {

FILE *null_stream;

const int kSegmentCounts[] = {1, 2, 16, 256, 4096, 65536, 3, 7};

// Equal segments of the address space; for counts that are no power of two
// the segments are merely near equal.
int segment_of(void *table, void *address) {
  uint32_t segments = static_cast<uint32_t>(static_cast<tq5_memory_segmented *>(table)->num_of_buckets);
  return static_cast<int>((*static_cast<uint16_t *>(address) * segments) >> 16);
}

// Moves the address before choosing its segment, as the contract allows.
int moving(void *table, void *address) {
  uint16_t *a = static_cast<uint16_t *>(address);
  *a = static_cast<uint16_t>(*a ^ 0x5A5A);
  return segment_of(table, address);
}

// What the pieces of the file say was loaded, and their map.
struct Reading {
  MemoryMap map;
  long next = 0;  // where the next piece must start
  bool tiled = true;
  std::vector<bool> held = std::vector<bool>(65536);  // the addresses of the words held
  std::map<uint16_t, std::string> labels;             // the label each symbol left
  bool last_unlabelled = false;  // the last piece is a complete symbol that labelled nothing
};

void observe(const tq5_section *piece, void *context) {
  Reading *reading = static_cast<Reading *>(context);
  map_piece(&reading->map, piece);
  reading->tiled = reading->tiled && piece->offset == reading->next && piece->size > 0;
  reading->next = piece->offset + piece->size;
  reading->last_unlabelled = false;
  if (piece->kind == TQ5_CODE_SECTION || piece->kind == TQ5_DATA_SECTION) {
    for (long i = 0; i < piece->held; ++i) reading->held[static_cast<uint16_t>(piece->address + i)] = true;
  } else if (piece->kind == TQ5_SYMBOL_SECTION && piece->has_count && piece->held == piece->count) {
    if (piece->labelled)
      reading->labels[piece->address] = std::string(piece->name, strnlen(piece->name, piece->count));
    else
      reading->last_unlabelled = true;
  }
}

// The rows and labels of the table, against what the pieces said.
void check_loaded(tq5_memory_segmented *memory, const Reading &reading, int result) {
  std::vector<bool> rows(65536);
  std::map<uint16_t, std::string> labels;
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next) {
      rows[row->address] = true;
      if (row->label != NULL) labels[row->address] = row->label;
    }
  check(rows == reading.held, "the rows are the words the sections held");
  check(labels == reading.labels, "the labels are the symbols that were not dropped");
  check(result == 0 || reading.last_unlabelled, "only a symbol without its row fails the parse");
}

// The map's cells against the table's rows and labels, and the map drawn
// over the whole space and over [start, stop).
void check_map(tq5_memory_segmented *memory, const Reading &reading, uint32_t start, uint32_t stop) {
  std::vector<uint8_t> wanted(65536);
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next)
      wanted[row->address] = row->label != NULL ? 2 : 1;
  for (uint32_t address = 0; address < 65536; ++address) {
    const uint8_t cell = reading.map.cells[address];
    check(((cell & kMapFill) != 0) + ((cell & kMapLabelled) != 0) == wanted[address],
          "the map's cells are the table's words and labels");
  }
  const char *files[] = {"fuzzed.obj"};
  for (uint32_t range = 0; range < 2; ++range) {
    MemoryMapView view;
    view.start = range == 0 ? 0 : start;
    view.stop = range == 0 ? 0x10000 : stop;
    view.files = files;
    view.file_count = 1;
    if (!write_memory_map(reading.map, memory, view, null_stream)) abort();
  }
}

// The whole listing text of `memory`.
std::string listing_of(tq5_memory_segmented *memory, uint32_t start, uint32_t stop, bool whole) {
  return written([&](FILE *out) {
    if (whole)
      print_table(memory, out);
    else
      print_table_range(memory, start, stop, out);
  });
}

// What a terminal is shown is UTF-8 with no control it acts on but the line break.
void check_safe_for_a_terminal(const std::string &shown, const char *what) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(shown.data());
  for (size_t at = 0; at < shown.size();) {
    size_t length = utf8_sequence(bytes + at, shown.size() - at);
    check(length != 0, what);
    uint32_t code_point = utf8_code_point(bytes + at, length);
    check(code_point == '\n' || !is_terminal_control(code_point), what);
    at += length;
  }
}

// The views as a terminal gets them: labels escaped, JSON for a terminal.
void check_terminal_views(tq5_memory_segmented *memory, const uint8_t *data, size_t size) {
  check_safe_for_a_terminal(
      written([&](FILE *out) { write_escaped(out, reinterpret_cast<const char *>(data), size, true); }),
      "escaped bytes are safe for a terminal");
  ListingOptions options;
  check_safe_for_a_terminal(written([&](FILE *out) { write_symbols(options, memory, true, out); }),
                            "the symbol table is safe for a terminal");
  check_safe_for_a_terminal(written([&](FILE *out) { write_symbols_json(options, memory, true, out); }),
                            "the symbols' JSON is safe for a terminal");
  check_safe_for_a_terminal(written([&](FILE *out) { write_rows_json(options, memory, true, out); }),
                            "the rows' JSON is safe for a terminal");
  if (!escape_every_label(memory)) return;  // out of memory
  check_safe_for_a_terminal(listing_of(memory, 0, 0, true), "the listing is safe for a terminal");
}

// A copy of the rows in [start, stop), texts included, in a table of its own
// (which lists them in the same order: equal segments list in address order).
tq5_memory_segmented *rows_in(tq5_memory_segmented *memory, uint32_t start, uint32_t stop) {
  tq5_memory_segmented *part = create_hash_table(4096, segment_of);
  if (part == NULL) abort();
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next) {
      if (row->address < start || row->address >= stop) continue;
      add_entry_to_tbl(part, row->address, row->contents);
      row_of_memory *copy = search_tbl_by_address(part, row->address);
      if (copy == NULL) abort();
      copy->label = row->label != NULL ? strdup(row->label) : NULL;
      copy->assembly = row->assembly != NULL ? strdup(row->assembly) : NULL;
    }
  return part;
}

void check_range(tq5_memory_segmented *memory, uint32_t start, uint32_t stop) {
  tq5_memory_segmented *part = rows_in(memory, start, stop);
  check(listing_of(memory, start, stop, false) == listing_of(part, 0, 0, true),
        "the range listing is the full listing's rows in the range");
  delete_table(part);
}

void check_disassemble_all(tq5_memory_segmented *memory) {
  std::vector<std::string> walk;
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next)
      walk.push_back(row->assembly != NULL ? row->assembly : "");
  if (disassemble_every_word(memory) != 0) return;  // out of memory
  size_t n = 0;
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next, ++n) {
      char text[TQ5_ASSEMBLY_SIZE];
      int length = disassemble_word(row->contents, text);
      if (!walk[n].empty())
        check(walk[n] == row->assembly, "-D keeps every text the walk gave");
      else if (length == 0)
        check(row->assembly == NULL, "-D gives no text to a word of another group");
      else
        check(row->assembly != NULL && strcmp(row->assembly, text) == 0, "-D gives the disassembler's text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  null_stream = quiet_streams();
  return null_stream == NULL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  uint8_t shape = data[0];
  int segments = kSegmentCounts[shape & 7];
  bool plain = !(shape & 8);
  tq5_memory_segmented *memory = create_hash_table(segments, plain ? segment_of : moving);
  if (memory == NULL) return 0;

  // fmemopen refuses a zero-sized buffer on some systems; an empty file is a valid object.
  static uint8_t empty;
  FILE *file = fmemopen(size > 1 ? const_cast<uint8_t *>(data + 1) : &empty, size > 1 ? size - 1 : 0, "rb");
  if (file == NULL) abort();
  Reading reading;
  if (!begin_memory_map(&reading.map)) abort();
  int result = parse_file_observed(file, memory, observe, &reading);
  if (result != 0) fclose(file);
  check(reading.tiled, "the pieces tile the file");
  check(result != 0 || reading.next == static_cast<long>(size - 1), "the pieces cover the whole file");
  if (plain) check_loaded(memory, reading, result);

  reverse_assemble(memory);
  if (shape & 16) reverse_assemble(memory);
  print_table(memory, null_stream);
  for (int i = 0; i < memory->num_of_buckets; ++i)
    if (memory->buckets[i] != NULL || segments <= 256) print_bucket(memory, i, null_stream);
  if (plain && size >= 5) {
    // The range comes from the file's own first bytes.
    uint32_t a = static_cast<uint32_t>(data[1] << 8 | data[2]),
             b = static_cast<uint32_t>(data[3] << 8 | data[4]);
    check_range(memory, a < b ? a : b, (a < b ? b : a) + 1);
    if (result == 0 && (shape & 128)) check_map(memory, reading, a < b ? a : b, (a < b ? b : a) + 1);
  }
  if (shape & 32) check_disassemble_all(memory);
  if (shape & 64) check_terminal_views(memory, data, size);
  delete_table(memory);
  return 0;
}
