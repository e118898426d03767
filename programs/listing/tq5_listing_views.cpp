/*
 * Shows a loaded memory as a listing, a symbol table or JSON arrays, for the rows picked by
 * segment and address range. The symbol and JSON writers share one path: a Gathered is begun on
 * the output, selected_rows walks the buckets, a lambda builds each row's text in the gathered
 * room, and a flush sends what is left. write_listing hands the work to the print functions
 * instead, and escape_every_label changes the labels in the memory itself.
 */
#include "tq5_listing_views.h"

#include <stdlib.h>
#include <string.h>

#include "tq5_digits.h"
#include "tq5_disassembler.h"
#include "tq5_escape.h"
#include "tq5_gathered.h"
#include "tq5_json.h"

namespace {

// Calls `visit` for every row, bucket by bucket in list order.
template <typename Visit>
bool every_row(tq5_memory_segmented *memory, Visit visit) {
  // The first false from visit ends the whole walk, not just its bucket; a memory without rows
  // gives true.
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next)
      if (!visit(row)) return false;
  return true;
}

// Calls `visit` for every row the options select, in ascending address: the
// rows of the one segment or of all, within the address range.
template <typename Visit>
void selected_rows(const ListingOptions &options, tq5_memory_segmented *memory, Visit visit) {
  // A negative segment selects every bucket. Segment 3 gives first = last = 3, so the loop below
  // runs once.
  int first = options.segment >= 0 ? static_cast<int>(options.segment) : 0;
  int last = options.segment >= 0 ? first : memory->num_of_buckets - 1;
  for (int i = first; i <= last; ++i) {
    row_of_memory *row = search_address_from(memory->buckets[i], options.start);
    // The row found for stop ends the walk unvisited, so stop is exclusive: 0x10000 still takes in
    // a row at 0xFFFF.
    row_of_memory *end = search_address_from(row, options.stop);
    for (; row != end; row = row->next) visit(row);
  }
}

}  // namespace

bool escape_every_label(tq5_memory_segmented *memory) {
  return every_row(memory, [](row_of_memory *row) {
    if (row->label == NULL) return true;
    bool changed;
    char *escaped = escaped_copy(row->label, &changed);
    // Tested before the null check, so a null copy means lack of memory only for a label that
    // needed escaping.
    if (!changed) return true;
    if (escaped == NULL) return false;
    // Freed only once its replacement exists, so a failure leaves this row's old label in place.
    free(row->label);
    row->label = escaped;
    return true;
  });
}

void write_listing(const ListingOptions &options, tq5_memory_segmented *memory, FILE *out) {
  if (options.segment >= 0)
    print_list_range(memory->buckets[options.segment], options.start, options.stop, out);
  else if (options.start == 0 && options.stop == 0x10000)
    print_table(memory, out);
  else
    print_table_range(memory, options.start, options.stop, out);
}

bool write_symbols(const ListingOptions &options, tq5_memory_segmented *memory, bool escape, FILE *out) {
  Gathered gathered;
  if (!gathered.begin(out)) return false;
  selected_rows(options, memory, [&](row_of_memory *row) {
    if (row->label == NULL) return;
    const size_t length = strlen(row->label);
    char *put = put_hex4(gathered.room(), row->address);
    *put++ = ' ';
    // The 6 stands for four hex digits, the blank and the newline: a label of 3 bytes makes a line
    // of 9.
    if (!escape && length < Gathered::kRoom - 6) {
      gathered.done(put_text(put, row->label, length) + 1);
      put[length] = '\n';
      return;
    }
    // A label longer than the room, or looked at for what it holds.
    gathered.done(put);
    write_escaped(gathered, row->label, length, escape);
    gathered.write("\n");
  });
  gathered.flush();
  return true;
}

bool write_rows_json(const ListingOptions &options, tq5_memory_segmented *memory, bool escape, FILE *out) {
  static const char kAddress[] = "{\"address\": ", kContents[] = ", \"contents\": ",
                    kAssembly[] = ", \"assembly\": ";
  Gathered gathered;
  if (!gathered.begin(out)) return false;
  JsonArray rows;
  rows.begin(out, "rows", "  ");
  selected_rows(options, memory, [&](row_of_memory *row) {
    char *put = put_text(rows.put_item(gathered.room()), kAddress);
    put = put_decimal(put, row->address);
    put = put_text(put, kContents);
    put = put_decimal(put, row->contents);
    put = put_json_label(gathered, put_text(put, ", "), "label", row->label, escape);
    put = put_text(put, kAssembly);
    put = row->assembly != NULL ? put_json_string(put, row->assembly, strlen(row->assembly), false)
                                : put_text(put, "null");
    *put++ = '}';
    gathered.done(put);
  });
  // The array was begun on out itself, not on gathered, so rows still held must go out before end
  // closes it.
  gathered.flush();
  rows.end();
  return true;
}

bool write_symbols_json(const ListingOptions &options, tq5_memory_segmented *memory, bool escape, FILE *out) {
  static const char kAddress[] = "{\"address\": ";
  Gathered gathered;
  if (!gathered.begin(out)) return false;
  JsonArray symbols;
  symbols.begin(out, "symbols", "  ");
  selected_rows(options, memory, [&](row_of_memory *row) {
    // Skipped before put_item, so that an unlabelled row starts no item in the array.
    if (row->label == NULL) return;
    char *put = put_text(symbols.put_item(gathered.room()), kAddress);
    put = put_decimal(put, row->address);
    put = put_json_label(gathered, put_text(put, ", "), "name", row->label, escape);
    *put++ = '}';
    gathered.done(put);
  });
  gathered.flush();
  symbols.end();
  return true;
}
