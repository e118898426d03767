/*
 * Gathers, while object files are read, one byte of kind and marks and one section number per
 * address, then turns both arrays into an SVG picture. begin_memory_map has to come first, since
 * map_piece adds to what a cell already holds. Pieces arrive in reading order, directly or through
 * the watcher, and a later section takes over the words it shares with an earlier one.
 * write_memory_map counts the visible sections, then passes the arrays and a set of callbacks to
 * the map engine, which asks through them for the title, the texts and a word's contents.
 */
#include "tq5_listing_map.h"

#include <stdlib.h>
#include <string.h>

#include "tq5_digits.h"
#include "tq5_gathered.h"
#include "tq5_map_svg.h"
#include "tq5_plural.h"
#include "tq5_xml.h"

namespace {

// The kinds, in the legend's order.
enum { kCode, kData, kOverlap, kLabelled, kKindCount };
// Indexed by the enum above, so the rows must stay in its order. The two fills have a colour and
// no glyph; the two marks have a glyph and no colour, as they go over a fill.
const MapKind kKinds[kKindCount] = {
    {"code", "code", kMapFill, kMapCode, "#56b4e9", MapGlyph::none},
    {"data", "data", kMapFill, kMapData, "#e69f00", MapGlyph::none},
    {"overlap", "loaded more than once", kMapOverlap, kMapOverlap, NULL, MapGlyph::hatch},
    {"labelled", "labelled", kMapLabelled, kMapLabelled, NULL, MapGlyph::corner},
};

void piece_read(void *context, const tq5_section *section, const char *) noexcept {
  map_piece(static_cast<MemoryMap *>(context), section);
}

// What the picture says of the words in its range, kind by kind (as
// kKinds lists them), and the sections whose words show.
struct Counts {
  // The engine gets this array's address as picture.counts, and caption reads its numbers from
  // here.
  long kinds[kKindCount] = {};
  long sections = 0;
};

// The context behind the void pointer of the four picture callbacks. It owns nothing and lives on
// write_memory_map's stack, so it is valid just for that call.
struct Drawing {
  const MemoryMapView *view;
  tq5_memory_segmented *memory;
  Counts counts;
};

void put_count(Gathered &out, long count, const char *word) {
  gather_number(out, count);
  out.write(" ");
  gather_text(out, word);
  gather_text(out, plural(count));
}

// The files' names, "a, b and c".
void put_files(Gathered &out, const MemoryMapView &view) {
  for (int i = 0; i < view.file_count; ++i) {
    // With three files, i = 1 puts ", " and i = 2, the last, puts " and "; with two, " and "
    // alone.
    if (i > 0) gather_text(out, i + 1 == view.file_count ? " and " : ", ");
    write_xml_text(out, view.files[i], strlen(view.files[i]));
  }
}

void title(void *context, Gathered &out) {
  const Drawing *drawing = static_cast<const Drawing *>(context);
  out.write("Memory map of ");
  put_files(out, *drawing->view);
}

// "17 words: 14 code, 3 data; 4 labelled; 0 loaded more than once; 2 sections"
void caption(void *context, Gathered &out) {
  const Counts &c = static_cast<const Drawing *>(context)->counts;
  // Code and data add up to all loaded words, because a cell holds one fill at a time: load_words
  // replaces the kind and keeps nothing but the marks.
  put_count(out, c.kinds[kCode] + c.kinds[kData], "word");
  out.write(": ");
  gather_number(out, c.kinds[kCode]);
  out.write(" code, ");
  gather_number(out, c.kinds[kData]);
  out.write(" data; ");
  gather_number(out, c.kinds[kLabelled]);
  out.write(" labelled; ");
  gather_number(out, c.kinds[kOverlap]);
  out.write(" loaded more than once; ");
  put_count(out, c.sections, "section");
}

void description(void *context, Gathered &out) {
  const MemoryMapView &view = *static_cast<const Drawing *>(context)->view;
  out.write("The memory that ");
  put_files(out, view);
  gather_text(out, view.file_count == 1 ? " loads" : " load");
  out.write(
      ", each word a cell coloured by the kind of section that loaded it last, marked where a symbol "
      "labels it and where more than one section loaded it, each section's words outlined.");
}

bool word(void *context, uint32_t address, uint16_t *contents, const char **label) {
  const Drawing *drawing = static_cast<const Drawing *>(context);
  const row_of_memory *row = search_tbl_by_address(drawing->memory, static_cast<uint16_t>(address));
  // An address without a row leaves both outputs untouched.
  if (row == NULL) return false;
  *contents = row->contents;
  *label = row->label;
  return true;
}

// The end of the run of words of one section from `at`, before `end`,
// looked at eight at a time.
size_t section_run_end(const uint32_t *sections, size_t at, size_t end) {
  const uint32_t number = sections[at];
  // The number twice in 64 bits, so that one XOR compares two entries: the result is zero just
  // when both are equal, and the OR below joins four such results.
  const uint64_t two = number | static_cast<uint64_t>(number) << 32;
  size_t i = at + 1;
  for (; i + 8 <= end; i += 8) {
    uint64_t eight[4];
    memcpy(eight, sections + i, sizeof eight);
    // A block with a foreign number is left to the loop below, which finds the exact end and also
    // handles a tail shorter than eight. A run of 13 from 0 passes block 1 to 8, stops at block 9
    // to 16, then steps singly to 13.
    if (((eight[0] ^ two) | (eight[1] ^ two) | (eight[2] ^ two) | (eight[3] ^ two)) != 0) break;
  }
  while (i < end && sections[i] == number) ++i;
  return i;
}

// The sections whose words show in the range. False when out of memory.
bool count_sections(const MemoryMap &map, const MemoryMapView &view, long *count) {
  Buffer<uint8_t> seen;
  // One bit per section number. Numbers run from 1 to section_count, so the extra byte makes room
  // for the highest: with 8 sections, number 8 is bit 0 of byte 1.
  if (!seen.resize(map.section_count / 8 + 1, 0)) return false;
  for (size_t at = view.start; at < view.stop;) {
    const uint32_t number = map.sections[at];
    at = section_run_end(map.sections.data(), at, view.stop);
    // A later section loaded into the middle of an earlier one splits it into two runs, and the
    // bit keeps it from counting twice. A section wholly replaced has no run and does not count.
    if (number == 0 || (seen[number / 8] >> (number % 8) & 1) != 0) continue;
    seen[number / 8] = static_cast<uint8_t>(seen[number / 8] | 1u << (number % 8));
    ++*count;
  }
  return true;
}

// `count` cells of `value` from `cells`, and `count` numbers, eight at a
// time: a fill of a whole section's words costs little.
void fill_cells(uint8_t *cells, uint8_t value, uint32_t count) {
  // The multiplication repeats the byte: value 2 gives 0x0202020202020202.
  const uint64_t eight = 0x0101010101010101ull * value;
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) memcpy(cells + i, &eight, 8);
  for (; i < count; ++i) cells[i] = value;
}

void fill_numbers(uint32_t *numbers, uint32_t value, uint32_t count) {
  const uint64_t two = value | static_cast<uint64_t>(value) << 32;
  const uint64_t eight[4] = {two, two, two, two};
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) memcpy(numbers + i, eight, sizeof eight);
  for (; i < count; ++i) numbers[i] = value;
}

// The `count` words from `from` (no wrapping) loaded as `kind` by section
// `number`: each loaded before is loaded more than once now, and keeps its
// label.
void load_words(MemoryMap *map, uint32_t from, uint32_t count, uint8_t kind, uint32_t number) {
  uint8_t *cells = map->cells.data() + from;
  bool loaded = false;
  uint32_t i = 0;
  // Any cell that is not zero counts as loaded. A range of zeros, the usual case for a first load,
  // can then be filled in blocks without looking at old marks.
  for (; !loaded && i + 8 <= count; i += 8) {
    uint64_t eight;
    memcpy(&eight, cells + i, 8);
    loaded = eight != 0;
  }
  for (; !loaded && i < count; ++i) loaded = cells[i] != 0;
  if (!loaded) {
    fill_cells(cells, kind, count);
  } else {
    // Labelled code, 0x21, loaded again as data becomes 0x02 | 0x10 | 0x20 = 0x32. A cell still
    // zero gets the bare kind.
    for (i = 0; i < count; ++i)
      cells[i] = static_cast<uint8_t>(kind | (cells[i] != 0 ? kMapOverlap : 0) | (cells[i] & kMapLabelled));
  }
  fill_numbers(map->sections.data() + from, number, count);
}

}  // namespace

bool begin_memory_map(MemoryMap *map) {
  if (!map->cells.resize(kMapAddresses) || !map->sections.resize(kMapAddresses)) return false;
  // section_count is not touched here, so numbering starts at 1 for a freshly made MemoryMap.
  fill_cells(map->cells.data(), 0, kMapAddresses);
  fill_numbers(map->sections.data(), 0, kMapAddresses);
  return true;
}

void map_piece(MemoryMap *map, const tq5_section *section) {
  if (section->kind == TQ5_SYMBOL_SECTION && section->labelled) map->cells[section->address] |= kMapLabelled;
  // An empty section returns before it takes a number, as does a piece that is neither code nor
  // data.
  if ((section->kind != TQ5_CODE_SECTION && section->kind != TQ5_DATA_SECTION) || section->held == 0) return;
  const uint8_t kind = section->kind == TQ5_CODE_SECTION ? kMapCode : kMapData;
  const uint32_t number = ++map->section_count, held = static_cast<uint32_t>(section->held);
  // The words run up to FFFF, then on from 0.
  const uint32_t before_end =
      held < kMapAddresses - section->address ? held : kMapAddresses - section->address;
  // Five words from FFFE: two go to FFFE and FFFF, the other three to 0, 1 and 2, under the same
  // number, so they count as one section. Without a wrap the second call has a count of 0 and
  // writes nothing.
  load_words(map, section->address, before_end, kind, number);
  load_words(map, 0, held - before_end, kind, number);
}

// The watcher keeps a bare pointer to the map, which must stay in place until the last file is
// read.
ObjectWatcher memory_map_watcher(MemoryMap *map) {
  ObjectWatcher watcher;
  watcher.context = map;
  watcher.piece = piece_read;
  return watcher;
}

bool write_memory_map(const MemoryMap &map, tq5_memory_segmented *memory, const MemoryMapView &view,
                      FILE *out) {
  Drawing drawing = {&view, memory, Counts()};
  Gathered gathered;
  // Both steps that can run out of memory come before the first byte of the picture, which keeps
  // the promise that false means nothing was written.
  if (!count_sections(map, view, &drawing.counts.sections) || !gathered.begin(out)) return false;
  MapPicture picture;
  picture.start = view.start;
  picture.stop = view.stop;
  picture.cells = map.cells.data();
  picture.regions = map.sections.data();
  picture.nothing = "nothing loaded";
  picture.outlined = "a section's words";
  picture.kinds = kKinds;
  picture.kind_count = kKindCount;
  picture.context = &drawing;
  picture.title = title;
  picture.description = description;
  picture.caption = caption;
  picture.word = word;
  picture.counts = drawing.counts.kinds;
  write_map_svg(gathered, picture);
  gathered.flush();
  return true;
}
