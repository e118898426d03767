/*
 * Turns a comparison into one byte per address and hands the bytes to write_map_svg() to be drawn.
 * write_words_svg() allocates the cells, map_differences() fills them through show(), and the
 * drawing gets its texts from title(), caption(), description() and word(), which read a Drawing
 * passed as their context. The numeric order of Difference carries the logic, since show() keeps
 * the greatest value. The cells have to be filled before the picture is written, because the
 * callbacks only read.
 */
#include "tq5_diff_map.h"

#include <string.h>

#include "tq5_buffer.h"
#include "tq5_diff_text.h"
#include "tq5_gathered.h"
#include "tq5_map_svg.h"
#include "tq5_xml.h"

namespace {

const uint8_t kKind = kMapFill;
// The fourth field is the Difference value that a cell stores, so a new difference needs an entry
// here too. Difference::none has no entry: a cell still 0 has nothing to show.
const MapKind kKinds[] = {
    {"same", "the same", kKind, static_cast<uint8_t>(Difference::same), "#c2c2c2", MapGlyph::none},
    {"moved", "moved", kKind, static_cast<uint8_t>(Difference::moved), "#56b4e9", MapGlyph::arrow},
    {"relabelled", "relabelled", kKind, static_cast<uint8_t>(Difference::relabelled), "#f0e442",
     MapGlyph::dot},
    {"added", "only in NEW", kKind, static_cast<uint8_t>(Difference::added), "#009e73", MapGlyph::plus},
    {"removed", "only in OLD, at its address there", kKind, static_cast<uint8_t>(Difference::removed),
     "#cc79a7", MapGlyph::bar},
    {"changed", "changed", kKind, static_cast<uint8_t>(Difference::changed), "#d55e00", MapGlyph::cross},
};

// Borrows everything: its pointers lead to the arguments and local buffers of write_words_svg(),
// so it is of use only until that returns.
struct Drawing {
  const DiffOptions *options;
  const WordScript *script;
  const DiffOutput *output;
  const row_of_memory **rows;  // by address: the row each cell shows, where it writes words
};

// Shows `row` at its address as `difference`, unless the address shows
// one that differs more.
void show(uint8_t *cells, const row_of_memory **rows, const row_of_memory *row, Difference difference) {
  uint8_t &cell = cells[row->address];
  // A tie keeps the first row. With removed (5) in the cell, an added word (4) at that address
  // changes nothing; the other way round, removed replaces both cell and row.
  if (static_cast<uint8_t>(difference) <= cell) return;
  cell = static_cast<uint8_t>(difference);
  if (rows != NULL) rows[row->address] = row;
}

// Every address's fill, and where asked for the row it shows: NEW's words
// compared the same, then what the script says of each.
void map_differences(const DiffOptions &options, const WordScript &script, const ComparedMemory &new_side,
                     uint8_t *cells, const row_of_memory **rows) {
  const tq5_memory_segmented *memory = new_side.memory;
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (const row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next)
      if (row->address >= options.start && row->address < options.stop && compared(options, new_side, row))
        show(cells, rows, row, Difference::same);
  for (size_t k = 0; k < script.count; ++k) {
    const WordEntry &entry = script.entries[k];
    // An entry with a row in NEW fills that row's address; one without falls back to OLD's row and
    // address. The range is not tested again, as the script holds only words within it.
    show(cells, rows, entry.new_row != NULL ? entry.new_row : entry.old_row, entry_difference(entry));
  }
}

void put_names(Gathered &out, const DiffOutput &output) {
  write_xml_text(out, output.old_name, strlen(output.old_name));
  out.write(" and ");
  write_xml_text(out, output.new_name, strlen(output.new_name));
}

void title(void *context, Gathered &out) {
  out.write("Comparison map of ");
  put_names(out, *static_cast<const Drawing *>(context)->output);
}

void caption(void *context, Gathered &out) {
  const Drawing *drawing = static_cast<const Drawing *>(context);
  out.done(put_words_counts(out.room(), *drawing->options, drawing->script->summary));
}

void description(void *context, Gathered &out) {
  const Drawing *drawing = static_cast<const Drawing *>(context);
  out.write("The words of OLD, ");
  write_xml_text(out, drawing->output->old_name, strlen(drawing->output->old_name));
  out.write(", and NEW, ");
  write_xml_text(out, drawing->output->new_name, strlen(drawing->output->new_name));
  gather_text(out, drawing->options->match == WordMatch::aligned ? ", aligned as two sequences of words"
                                                                 : ", compared address by address");
  out.write(
      ": each word of NEW a cell at its address, coloured and marked by what differs (the same, moved, "
      "relabelled, only in NEW or changed), and each word only in OLD at its address there.");
}

// Must be asked only for filled cells: show() sets a cell and its row together, and the row of an
// unfilled one is null.
bool word(void *context, uint32_t address, uint16_t *contents, const char **label) {
  const row_of_memory *row = static_cast<const Drawing *>(context)->rows[address];
  *contents = row->contents;
  *label = row->label;
  return true;
}

}  // namespace

Difference entry_difference(const WordEntry &entry) {
  switch (entry.change) {
    case WordChange::same:
      return Difference::same;
    case WordChange::moved:
      return Difference::moved;
    case WordChange::changed:
      // Equal contents, say 0x1234 on both sides, leave the label as the difference.
      return entry.old_row->contents == entry.new_row->contents ? Difference::relabelled
                                                                : Difference::changed;
    case WordChange::removed:
      return Difference::removed;
    case WordChange::added:
      break;
  }
  return Difference::added;
}

bool write_words_svg(const DiffOptions &options, const WordScript &script, const ComparedMemory &new_side,
                     const DiffOutput &output) {
  const bool written = map_geometry(options.start, options.stop).row_words == kMapWordsWritten;
  Buffer<uint8_t> cells;
  Buffer<const row_of_memory *> rows;
  // Both buffers cover the whole address space, not just the range, because the address is the
  // index. `rows` is sized only when the words are written in the cells, the same condition under
  // which word() is installed below.
  if (!cells.resize(kMapAddresses, 0) || (written && !rows.resize(kMapAddresses, NULL))) return false;
  map_differences(options, script, new_side, cells.data(), written ? rows.data() : NULL);
  Drawing drawing = {&options, &script, &output, rows.data()};
  MapPicture picture;
  picture.start = options.start;
  picture.stop = options.stop;
  picture.cells = cells.data();
  picture.nothing = "no word";
  picture.kinds = kKinds;
  picture.kind_count = sizeof kKinds / sizeof kKinds[0];
  picture.context = &drawing;
  picture.title = title;
  picture.description = description;
  picture.caption = caption;
  if (written) picture.word = word;
  write_map_svg(*output.out, picture);
  return true;
}
