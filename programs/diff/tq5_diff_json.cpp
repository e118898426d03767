#include "tq5_diff_json.h"

#include "tq5_disassembler.h"

namespace {

// One side of a difference: null, or the word.
void write_side(const DiffOutput &output, const row_of_memory *row) {
  FILE *out = output.out;
  if (row == NULL) {
    fputs("null", out);
    return;
  }
  fprintf(out, "{\"contents\": %u, \"label\": ", row->contents);
  write_json_text(out, row->label, output.escape_labels);
  fputs(", \"assembly\": ", out);
  char assembly[TQ5_ASSEMBLY_SIZE];
  write_json_text(out, disassemble_word(row->contents, assembly) > 0 ? assembly : NULL, false);
  putc('}', out);
}

}  // namespace

void begin_diff_json(const DiffOutput &output, JsonArray *items, const char *name) {
  fputs("{\"old\": ", output.out);
  write_json_text(output.out, output.old_name, output.terminal);
  fputs(", \"new\": ", output.out);
  write_json_text(output.out, output.new_name, output.terminal);
  fputs(", ", output.out);
  items->begin(output.out, name, "  ");
}

void end_diff_json(JsonArray *items, const char *const *names, const long *values, int count) {
  items->end();
  fputs(", \"summary\": {", items->out);
  for (int i = 0; i < count; ++i)
    fprintf(items->out, "%s\"%s\": %ld", i == 0 ? "" : ", ", names[i], values[i]);
  fputs("}}\n", items->out);
}

void write_words_json(const DiffOptions &options, tq5_memory_segmented *old_memory,
                      tq5_memory_segmented *new_memory, const DiffOutput &output, WordSummary *summary) {
  JsonArray differences;
  begin_diff_json(output, &differences, "differences");
  walk_words(old_memory, new_memory, options.start, options.stop, [&](const WordPair &pair) {
    if (!summary->count(pair)) return true;
    differences.item();
    fprintf(output.out, "{\"address\": %u, \"old\": ", pair.address);
    write_side(output, pair.old_row);
    fputs(", \"new\": ", output.out);
    write_side(output, pair.new_row);
    putc('}', output.out);
    return true;
  });
  static const char *const kNames[] = {"changed", "removed", "added", "relabelled"};
  const long values[] = {summary->changed, summary->removed, summary->added, summary->relabelled};
  end_diff_json(&differences, kNames, values, 4);
}
