/*
 * Writes one pair's comparison as a JSON document, front to back, without building it in memory
 * first. The differences and moves are composed through a bare pointer into the output's room and
 * handed over with done(), while names, warnings and the summary go straight to the stream with
 * stdio. Both end in the same stream, so flush() must come before each switch from the first way
 * to the second, or the parts would land out of order. A document opens with begin_diff_json,
 * takes its items, and closes with end_diff_json.
 */
#include "tq5_diff_json.h"

#include <string.h>

#include "tq5_diff_assembly.h"
#include "tq5_diff_sides.h"
#include "tq5_digits.h"

namespace {

// One side of a difference: null, or the word (with its address when
// `addressed`). (Inlined: a call costs as much as the digits.)
__attribute__((always_inline)) inline char *put_side(const DiffOutput &output, char *put,
                                                     const row_of_memory *row, bool addressed) {
  if (row == NULL) return put_text(put, "null");
  static const char kAddress[] = "{\"address\": ", kContents[] = "\"contents\": ",
                    kAssembly[] = ", \"assembly\": ";
  // The opening brace is part of kAddress, so it is put by itself only when no address leads.
  if (addressed) {
    put = put_decimal(put_text(put, kAddress), row->address);
    put = put_text(put, ", ");
  } else {
    *put++ = '{';
  }
  put = put_decimal(put_text(put, kContents), row->contents);
  put = put_json_label(*output.out, put_text(put, ", "), "label", row->label, output.escape_labels);
  put = put_text(put, kAssembly);
  int length;
  const char *assembly = assembly_of(output.assembly, row->contents, &length);
  if (length > 0) {
    // All 16 bytes, then past the text alone.
    *put++ = '"';
    // The copy has a fixed size whatever the length, so assembly must point at 16 readable bytes.
    // With a length of 5, the 11 surplus bytes are overwritten by the quote, the brace and what
    // follows. Nothing is escaped here.
    memcpy(put, assembly, 16);
    put += length;
    *put++ = '"';
  } else {
    put = put_text(put, "null");
  }
  *put++ = '}';
  return put;
}

// The change of a difference (changed, removed or added: the words that
// moved are no difference, and are in "moves").
const char *change_name(const WordEntry &entry) {
  // Whatever is neither changed nor removed comes out as "added", so a moved entry must not get
  // this far.
  return entry.change == WordChange::changed   ? "changed"
         : entry.change == WordChange::removed ? "removed"
                                               : "added";
}

// Each run of words that moved together: the same move, one after another.
void write_moves(const DiffOutput &output, const WordScript &script) {
  output.out->flush();
  JsonArray moves;
  moves.begin(output.out->stream(), "moves", "  ");
  for (size_t k = 0; k < script.count;) {
    const WordEntry &first = script.entries[k];
    if (first.change != WordChange::moved) {
      ++k;
      continue;
    }
    // A run from entry 4 with an end of 7 gives a count of 3, and the loop goes on at 7.
    const size_t end = move_run(script, k);
    char *put = moves.put_item(output.out->room());
    // snprintf returns the length it wanted, not what it wrote, so put is right only while the
    // object fits in 95 characters.
    put += snprintf(put, 96, "{\"old\": %u, \"new\": %u, \"count\": %zu, \"by\": %ld}",
                    first.old_row->address, first.new_row->address, end - k, entry_move(first));
    output.out->done(put);
    k = end;
  }
  output.out->flush();
  moves.end();
  fputs(", ", output.out->stream());
}

// A document's start: {"old": NAME, "new": NAME, WARNINGS
void write_names(const DiffOutput &output) {
  output.out->flush();
  FILE *out = output.out->stream();
  putc('{', out);
  write_json_member(out, "old", output.old_name, output.terminal);
  fputs(", ", out);
  write_json_member(out, "new", output.new_name, output.terminal);
  fputs(", ", out);
  JsonArray warnings;
  warnings.begin(out, "warnings", "  ");
  long more = 0;
  const LoadReport *const reports[] = {output.old_report, output.new_report};
  for (const LoadReport *report : reports) {
    // A side without a report adds no warnings, but the array and the count are still written.
    if (report == NULL) continue;
    more += report->more_warnings;
    for (size_t k = 0; k < report->warnings.size(); ++k) {
      const SideWarning &warning = report->warnings[k];
      warnings.item();
      putc('{', out);
      write_json_member(out, "file", warning.file, output.terminal);
      if (warning.offset >= 0)
        fprintf(out, ", \"offset\": %ld, \"text\": ", warning.offset);
      else
        fputs(", \"offset\": null, \"text\": ", out);
      write_json_text(out, report->texts.data() + warning.text, false);
      putc('}', out);
    }
  }
  warnings.end();
  // No comma follows: each caller puts its own before its next member.
  fprintf(out, ", \"more_warnings\": %ld", more);
}

}  // namespace

void begin_diff_json(const DiffOutput &output, JsonArray *items, const char *name) {
  write_names(output);
  fputs(", ", output.out->stream());
  items->begin(output.out->stream(), name, "  ");
}

void end_diff_json(const DiffOutput &output, const char *const *names, const long *values, int count,
                   int similarity, int status) {
  output.out->flush();
  FILE *out = output.out->stream();
  fputs("\"summary\": {", out);
  for (int i = 0; i < count; ++i) fprintf(out, "%s\"%s\": %ld", i == 0 ? "" : ", ", names[i], values[i]);
  putc('}', out);
  if (similarity >= 0) fprintf(out, ", \"similarity\": %d", similarity);
  // A negative status means the document stands alone and ends its line; otherwise the line is
  // left open after the status.
  if (status < 0)
    fputs("}\n", out);
  else
    fprintf(out, ", \"status\": %d}", status);
}

void write_failed_pair_json(const DiffOutput &output, const char *file, const char *reason) {
  write_names(output);
  FILE *out = output.out->stream();
  fputs(", \"error\": {", out);
  if (file != NULL)
    write_json_member(out, "file", file, output.terminal);
  else
    fputs("\"file\": null", out);
  fputs(", \"text\": ", out);
  write_json_text(out, reason, output.terminal);
  fputs(output.many ? "}, \"status\": 2}" : "}, \"status\": 2}\n", out);
}

void write_words_json(const DiffOptions &options, const WordScript &script, const DiffOutput &output,
                      int status) {
  const bool aligned = options.match == WordMatch::aligned;
  JsonArray differences;
  begin_diff_json(output, &differences, "differences");
  static const char kAddress[] = "{\"address\": ", kChange[] = "{\"change\": \"",
                    kOld[] = ", \"old\": ", kNew[] = ", \"new\": ";
  for (size_t k = 0; k < script.count; ++k) {
    const WordEntry &entry = script.entries[k];
    if (!entry_differs(entry)) continue;
    char *put = differences.put_item(output.out->room());
    if (aligned) {
      const char *change = change_name(entry);
      put = put_text(put_text(put, kChange), change, strlen(change));
      *put++ = '"';
    } else {
      // Without alignment the address is given once, from whichever side has the word, so one of
      // the two rows must be present.
      const row_of_memory *row = entry.old_row != NULL ? entry.old_row : entry.new_row;
      put = put_decimal(put_text(put, kAddress), row->address);
    }
    put = put_side(output, put_text(put, kOld), entry.old_row, aligned);
    put = put_side(output, put_text(put, kNew), entry.new_row, aligned);
    *put++ = '}';
    output.out->done(put);
  }
  output.out->flush();
  differences.end();
  fputs(", ", output.out->stream());
  // The moves go between the differences and the summary, and leave the comma that the summary
  // needs.
  if (aligned) write_moves(output, script);
  const WordSummary &s = script.summary;
  // Names and values run in step, and "moved" must stay last: passing 4 rather than 5 is what
  // drops it when the words are not aligned.
  static const char *const kNames[] = {"changed", "removed", "added", "relabelled", "moved"};
  const long values[] = {s.changed, s.removed, s.added, s.relabelled, s.moved};
  end_diff_json(output, kNames, values, aligned ? 5 : 4, similarity(s), status);
}
