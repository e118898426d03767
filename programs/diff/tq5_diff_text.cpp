#include "tq5_diff_text.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "tq5_diff_hunks.h"
#include "tq5_disassembler.h"
#include "tq5_escape.h"
#include "tq5_plural.h"

namespace {

// The colour of each kind of line, as git colours its diffs: none for
// context, OLD's lines red, NEW's green, file names bold, hunk headers cyan.
const char *const kColors[] = {NULL, "\033[31m", "\033[32m", "\033[1m", "\033[36m"};
const char kReset[] = "\033[m";

const char *color_of(const DiffOutput &output, Line kind) {
  return output.color ? kColors[static_cast<int>(kind)] : NULL;
}

// Records that a line of `kind` begins at the output's place; the record
// stops growing when memory runs out.
void record_line(LineRecord *lines, long start, Line kind) {
  if (lines->out_of_memory) return;
  if (lines->count == lines->room) {
    size_t room = lines->room == 0 ? 256 : 2 * lines->room;
    void *more = realloc(lines->entries, room * sizeof *lines->entries);
    if (more == NULL) {
      lines->out_of_memory = true;
      return;
    }
    lines->entries = static_cast<LineRecord::Entry *>(more);
    lines->room = room;
  }
  lines->entries[lines->count++] = {start, start, static_cast<int>(kind)};
}

void write_name(const DiffOutput &output, const char *name) {
  write_escaped(output.out, name, strlen(name), output.terminal);
}

void write_header_line(const DiffOutput &output, const char *mark, const char *name) {
  begin_line(output, Line::file);
  fputs(mark, output.out);
  write_name(output, name);
  end_line(output, Line::file);
}

// The longest assembly text: the column the labels follow.
const int kAssemblyWidth = 14;

// A word's line: mark, address, contents, assembly text of the arithmetic
// and logic words, and the label in quotes.
void write_word_line(const DiffOutput &output, Line kind, const row_of_memory *row) {
  char assembly[TQ5_ASSEMBLY_SIZE] = "";
  int length = disassemble_word(row->contents, assembly);
  begin_line(output, kind);
  fprintf(output.out, "%04X  %04X", row->address, row->contents);
  if (row->label != NULL)
    fprintf(output.out, "  %-*s  \"", kAssemblyWidth, assembly);
  else if (length > 0)
    fprintf(output.out, "  %s", assembly);
  if (row->label != NULL) {
    write_escaped(output.out, row->label, strlen(row->label), output.escape_labels);
    putc('"', output.out);
  }
  end_line(output, kind);
}

// A hunk: its header, then every word from `first` to `last`.
void write_word_hunk(const DiffOutput &output, tq5_memory_segmented *old_memory,
                     tq5_memory_segmented *new_memory, size_t first, size_t last) {
  write_hunk_header(output, "%04zX-%04zX", first, last);
  walk_words(old_memory, new_memory, static_cast<uint32_t>(first), static_cast<uint32_t>(last + 1),
             [&](const WordPair &pair) {
               if (!pair_differs(pair)) {
                 write_word_line(output, Line::context, pair.new_row);
                 return true;
               }
               if (pair.old_row != NULL) write_word_line(output, Line::removed, pair.old_row);
               if (pair.new_row != NULL) write_word_line(output, Line::added, pair.new_row);
               return true;
             });
}

}  // namespace

void write_file_header(const DiffOutput &output) {
  write_header_line(output, "--- ", output.old_name);
  write_header_line(output, "+++ ", output.new_name);
}

void write_hunk_header(const DiffOutput &output, const char *format, ...) {
  begin_line(output, Line::hunk);
  fputs("@@ ", output.out);
  va_list arguments;
  va_start(arguments, format);
  vfprintf(output.out, format, arguments);
  va_end(arguments);
  fputs(" @@", output.out);
  end_line(output, Line::hunk);
}

void begin_line(const DiffOutput &output, Line kind) {
  if (output.lines != NULL) record_line(output.lines, ftell(output.out), kind);
  const char *color = color_of(output, kind);
  if (color != NULL) fputs(color, output.out);
  if (kind == Line::context || kind == Line::removed || kind == Line::added)
    putc(" -+"[static_cast<int>(kind)], output.out);
}

void end_line(const DiffOutput &output, Line kind) {
  if (color_of(output, kind) != NULL) fputs(kReset, output.out);
  putc('\n', output.out);
  LineRecord *lines = output.lines;
  if (lines != NULL && !lines->out_of_memory && lines->count > 0)
    lines->entries[lines->count - 1].end = ftell(output.out);
}

void write_brief(const DiffOutput &output) {
  fputs("Files ", output.out);
  write_name(output, output.old_name);
  fputs(" and ", output.out);
  write_name(output, output.new_name);
  fputs(" differ\n", output.out);
}

bool write_words_text(const DiffOptions &options, tq5_memory_segmented *old_memory,
                      tq5_memory_segmented *new_memory, const DiffOutput &output, WordSummary *summary) {
  HunkFinder hunks;
  if (!hunks.begin(options.context, options.stop - options.start)) return false;
  bool headed = false;
  auto hunk = [&](size_t first, size_t last) {
    if (!headed) write_file_header(output);
    headed = true;
    write_word_hunk(output, old_memory, new_memory, first, last);
  };
  walk_words(old_memory, new_memory, options.start, options.stop, [&](const WordPair &pair) {
    hunks.entry(pair.address, summary->count(pair), hunk);
    return true;
  });
  hunks.finish(hunk);
  hunks.end();
  return true;
}

void write_words_stat(const DiffOutput &output, const WordSummary &summary) {
  fprintf(output.out, "%ld word%s changed, %ld only in OLD, %ld only in NEW, %ld label%s changed\n",
          summary.changed, plural(summary.changed), summary.removed, summary.added, summary.relabelled,
          plural(summary.relabelled));
}
