/*
 * Turns the differences between two loaded memories into diff-like text on `text.out`.
 * write_words_text walks both memories once, feeds each pair of words to a HunkFinder, and prints
 * every hunk the finder hands back through a second, narrower walk over that hunk's addresses.
 * Each line of the diff is framed by begin_line and end_line, which must be given the same kind so
 * that a colour that was started is also reset.
 */
#include "tq5_diff_text.h"

#include <stdarg.h>
#include <string.h>

#include "tq5_diff_hunks.h"
#include "tq5_disassembler.h"
#include "tq5_escape.h"

namespace {

// The colour of each kind of line, as git colours its diffs: none for
// context, OLD's lines red, NEW's green, file names bold, hunk headers cyan.
const char *const kColors[] = {NULL, "\033[31m", "\033[32m", "\033[1m", "\033[36m"};
const char kReset[] = "\033[m";

// NULL means no colour codes at all, either because colour is off or because the kind has none.
// The kind is used as an index, so kColors must keep the order of the Line values.
const char *color_of(const DiffOutput &text, Line kind) {
  return text.color ? kColors[static_cast<int>(kind)] : NULL;
}

const char *plural(long count) { return count == 1 ? "" : "s"; }

void write_name(const DiffOutput &text, const char *name) {
  write_escaped(text.out, name, strlen(name), text.terminal);
}

void write_header_line(const DiffOutput &text, const char *mark, const char *name) {
  begin_line(text, Line::file);
  fputs(mark, text.out);
  write_name(text, name);
  end_line(text, Line::file);
}

// The longest assembly text: the column the labels follow.
const int kAssemblyWidth = 14;

// A word's line: mark, address, contents, assembly text of the arithmetic
// and logic words, and the label in quotes.
void write_word_line(const DiffOutput &text, Line kind, const row_of_memory *row) {
  // Starts as an empty string because the labelled branch below prints it without looking at
  // `length`.
  char assembly[17] = "";
  int length = disassemble_word(row->contents, assembly);
  begin_line(text, kind);
  fprintf(text.out, "%04X  %04X", row->address, row->contents);
  // Only a labelled word has its assembly padded, so that the quoted labels line up; an unlabelled
  // one gets no trailing blanks.
  if (row->label != NULL)
    fprintf(text.out, "  %-*s  \"", kAssemblyWidth, assembly);
  else if (length > 0)
    fprintf(text.out, "  %s", assembly);
  if (row->label != NULL) {
    write_escaped(text.out, row->label, strlen(row->label), text.terminal);
    putc('"', text.out);
  }
  end_line(text, kind);
}

// A hunk: its header, then every word from `first` to `last`.
void write_word_hunk(const DiffOutput &text, tq5_memory_segmented *old_memory,
                     tq5_memory_segmented *new_memory, size_t first, size_t last) {
  write_hunk_header(text, "%04zX-%04zX", first, last);
  // `last` belongs to the hunk, while the walk takes the address after the end: a hunk ending at
  // FFFF passes 0x10000, which is why the bounds are 32 bits wide.
  walk_words(old_memory, new_memory, static_cast<uint32_t>(first), static_cast<uint32_t>(last + 1),
             [&](const WordPair &pair) {
               if (!pair_differs(pair)) {
                 write_word_line(text, Line::context, pair.new_row);
                 return true;
               }
               if (pair.old_row != NULL) write_word_line(text, Line::removed, pair.old_row);
               if (pair.new_row != NULL) write_word_line(text, Line::added, pair.new_row);
               return true;
             });
}

}  // namespace

void write_file_header(const DiffOutput &text) {
  write_header_line(text, "--- ", text.old_name);
  write_header_line(text, "+++ ", text.new_name);
}

void write_hunk_header(const DiffOutput &text, const char *format, ...) {
  begin_line(text, Line::hunk);
  fputs("@@ ", text.out);
  va_list arguments;
  va_start(arguments, format);
  vfprintf(text.out, format, arguments);
  va_end(arguments);
  fputs(" @@", text.out);
  end_line(text, Line::hunk);
}

// The colour goes out before the mark, so the mark is coloured too. The string index needs
// context, removed and added to be 0, 1 and 2: removed picks '-'.
void begin_line(const DiffOutput &text, Line kind) {
  const char *color = color_of(text, kind);
  if (color != NULL) fputs(color, text.out);
  if (kind == Line::context || kind == Line::removed || kind == Line::added)
    putc(" -+"[static_cast<int>(kind)], text.out);
}

void end_line(const DiffOutput &text, Line kind) {
  // Reset before the newline, so that no colour runs on into the next line.
  if (color_of(text, kind) != NULL) fputs(kReset, text.out);
  putc('\n', text.out);
}

void write_brief(const DiffOutput &text) {
  fputs("Files ", text.out);
  write_name(text, text.old_name);
  fputs(" and ", text.out);
  write_name(text, text.new_name);
  fputs(" differ\n", text.out);
}

// Returns false, with nothing written, if the finder cannot begin. The file header waits for the
// first hunk, so memories without differences print nothing. `summary` is added to, not cleared.
bool write_words_text(const DiffOptions &options, tq5_memory_segmented *old_memory,
                      tq5_memory_segmented *new_memory, const DiffOutput &text, WordSummary *summary) {
  HunkFinder hunks;
  if (!hunks.begin(options.context, options.stop - options.start)) return false;
  bool headed = false;
  auto hunk = [&](size_t first, size_t last) {
    if (!headed) write_file_header(text);
    headed = true;
    write_word_hunk(text, old_memory, new_memory, first, last);
  };
  walk_words(old_memory, new_memory, options.start, options.stop, [&](const WordPair &pair) {
    // count both updates the totals and tells the finder about this pair, so it must run exactly
    // once per pair.
    hunks.entry(pair.address, summary->count(pair), hunk);
    return true;
  });
  // A hunk still open when the walk ends is printed here, so this must come before end.
  hunks.finish(hunk);
  hunks.end();
  return true;
}

void write_words_stat(const DiffOutput &text, const WordSummary &summary) {
  fprintf(text.out, "%ld word%s changed, %ld only in OLD, %ld only in NEW, %ld label%s changed\n",
          summary.changed, plural(summary.changed), summary.removed, summary.added, summary.relabelled,
          plural(summary.relabelled));
}
