#include "tq5_listing_views.h"

#include <stdlib.h>
#include <string.h>

#include "tq5_digits.h"
#include "tq5_disassembler.h"
#include "tq5_escape.h"
#include "tq5_json.h"

namespace {

// Calls `visit` for every row, bucket by bucket in list order.
template <typename Visit>
bool every_row(tq5_memory_segmented *memory, Visit visit) {
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next)
      if (!visit(row)) return false;
  return true;
}

// Calls `visit` for every row the options select, in ascending address: the
// rows of the one segment or of all, within the address range.
template <typename Visit>
void selected_rows(const ListingOptions &options, tq5_memory_segmented *memory, Visit visit) {
  int first = options.segment >= 0 ? static_cast<int>(options.segment) : 0;
  int last = options.segment >= 0 ? first : memory->num_of_buckets - 1;
  for (int i = first; i <= last; ++i) {
    row_of_memory *row = search_address_from(memory->buckets[i], options.start);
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
    if (!changed) return true;
    if (escaped == NULL) return false;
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

void write_symbols(const ListingOptions &options, tq5_memory_segmented *memory, bool escape, FILE *out) {
  selected_rows(options, memory, [&](row_of_memory *row) {
    if (row->label == NULL) return;
    fprintf(out, "%04X ", row->address);
    write_escaped(out, row->label, strlen(row->label), escape);
    putc('\n', out);
  });
}

namespace {

// JSON rows formatted by hand and gathered in a buffer, which is written
// when full: the rows of a full memory are 65536 lines. A text longer than
// kGathered bytes is written on its own, after what was gathered. (No
// destructor: tq5_listing runs without the C++ runtime.)
class RowWriter {
 public:
  static const size_t kGathered = 256;
  explicit RowWriter(FILE *out) : out_(out) { flockfile(out); }
  void finish() {
    flush();
    funlockfile(out_);
  }

  // Makes room for a row of numbers, punctuation and gathered texts.
  char *row() {
    if (static_cast<size_t>(put_ - buffer_) > sizeof buffer_ - kRowRoom) flush();
    return put_;
  }
  void end_row(char *end) { put_ = end; }

  char *text(char *put, const char *text, size_t length) {
    memcpy(put, text, length);
    return put + length;
  }
  // A JSON string or null.
  char *json(char *put, const char *text, bool escape) {
    if (text == NULL) return this->text(put, "null", 4);
    size_t length = strlen(text);
    if (length <= kGathered) return put_json_string(put, text, length, escape);
    put_ = put;
    flush();
    write_json_string(out_, text, length, escape);
    return put_;
  }

 private:
  // A row with two gathered texts and its numbers and punctuation.
  static const size_t kRowRoom = 2 * json_string_room(kGathered) + 96;
  void flush() {
    fwrite_unlocked(buffer_, 1, static_cast<size_t>(put_ - buffer_), out_);
    put_ = buffer_;
  }
  FILE *out_;
  // Off the stack, one for each thread, since the views may be written
  // from several threads at once (the Python package does).
  static thread_local char buffer_[16384];
  char *put_ = buffer_;
};

thread_local char RowWriter::buffer_[16384];

}  // namespace

void write_rows_json(const ListingOptions &options, tq5_memory_segmented *memory, bool escape, FILE *out) {
  static const char kAddress[] = "{\"address\": ", kContents[] = ", \"contents\": ",
                    kLabel[] = ", \"label\": ", kAssembly[] = ", \"assembly\": ";
  JsonArray rows;
  rows.begin(out, "rows", "  ");
  RowWriter writer(out);
  selected_rows(options, memory, [&](row_of_memory *row) {
    char *put = writer.text(rows.put_item(writer.row()), kAddress, sizeof kAddress - 1);
    put = put_decimal(put, row->address);
    put = writer.text(put, kContents, sizeof kContents - 1);
    put = put_decimal(put, row->contents);
    put = writer.json(writer.text(put, kLabel, sizeof kLabel - 1), row->label, escape);
    put = writer.json(writer.text(put, kAssembly, sizeof kAssembly - 1), row->assembly, false);
    *put++ = '}';
    writer.end_row(put);
  });
  writer.finish();
  rows.end();
}

void write_symbols_json(const ListingOptions &options, tq5_memory_segmented *memory, bool escape, FILE *out) {
  JsonArray symbols;
  symbols.begin(out, "symbols", "  ");
  selected_rows(options, memory, [&](row_of_memory *row) {
    if (row->label == NULL) return;
    symbols.item();
    fprintf(out, "{\"address\": %u, \"name\": ", row->address);
    write_json_text(out, row->label, escape);
    putc('}', out);
  });
  symbols.end();
}
