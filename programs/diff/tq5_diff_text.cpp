/*
 * Writes the differences as text: a file header, hunks of word lines, and the brief and --stat
 * lines. write_words_text takes its hunks from find_word_hunks; the first one brings out the file
 * header, and for each the addresses are described, the hunk's header written and its entries
 * turned into lines. Most text is put straight into the room of output.out: room() gives a
 * pointer, the put_ functions advance it, and done() hands back the end. Names and very long
 * labels go to the underlying stream instead, so what is gathered must be flushed first or the
 * bytes would come out of order.
 */
#include "tq5_diff_text.h"

#include <string.h>

#include "tq5_diff_assembly.h"
#include "tq5_digits.h"
#include "tq5_escape.h"
#include "tq5_plural.h"

// Indexed by the number of a Line, so the rows must stay in the order of that enum: context,
// removed, added, file, hunk. A mark of '\0' makes begin_line add nothing after the colour.
const LineLook kLineLooks[5] = {
    {{}, ' '}, {"\033[31m", '-'}, {"\033[32m", '+'}, {"\033[1m", '\0'}, {"\033[36m", '\0'}};

// The record stops growing when memory runs out.
void record_line_begun(const DiffOutput &output, Line kind) {
  LineRecord *lines = output.lines;
  if (lines->out_of_memory) return;
  long start = output.out->tell();
  // The end equals the start until record_line_ended sets it. The start is taken before the colour
  // is written and the end after the newline, so an entry spans both.
  lines->out_of_memory = !lines->entries.push({start, start, static_cast<int>(kind)});
}

void record_line_ended(const DiffOutput &output) {
  Buffer<LineRecord::Entry> &entries = output.lines->entries;
  // After a failed push the last entry belongs to an earlier line, whose end must not be stretched
  // over this one.
  if (!output.lines->out_of_memory && !entries.empty()) entries[entries.size() - 1].end = output.out->tell();
}

namespace {

void write_name(const DiffOutput &output, const char *name) {
  // The name goes to the stream directly, so the bytes gathered before it have to get there first.
  output.out->flush();
  write_quoted_name(output.out->stream(), name);
}

void write_header_line(const DiffOutput &output, const char *mark, const char *name) {
  begin_line(output, Line::file);
  output.out->write(mark, strlen(mark));
  write_name(output, name);
  end_line(output, Line::file);
}

// The longest assembly text: the column the labels follow.
const int kAssemblyWidth = 14;

// A label within a gathered line, in quotes: put whole where it fits, else
// written after what is gathered.
char *put_label(const DiffOutput &output, char *put, const char *label) {
  *put++ = '"';
  // Most labels keep all their bytes: copied whole once looked at.
  const bool *kept = kQuotedBytes.kept[output.escape_labels];
  size_t length = strlen(label);
  // Only a short label is looked at byte by byte for a plain copy; a longer one, or one with a
  // byte to escape, takes a branch below, chosen by the room its escaped form could need.
  bool whole = length <= Gathered::kRoom / 8;
  for (size_t at = 0; whole && at < length; ++at) whole = kept[static_cast<unsigned char>(label[at])];
  if (whole) {
    memcpy(put, label, length);
    put += length;
  } else if (c_escaped_room(length) <= Gathered::kRoom / 2) {
    put = put_c_escaped(put, label, length, output.escape_labels);
  } else {
    // Hands over the line so far, the opening quote included, before the label goes to the stream.
    // The old pointer is spent after this, so put starts again from room(), and callers must go on
    // from the returned pointer.
    output.out->done(put);
    output.out->flush();
    write_c_escaped(output.out->stream(), label, length, output.escape_labels);
    put = output.out->room();
  }
  *put++ = '"';
  return put;
}

// A word's line: mark, address (OLD's>NEW's for a word of context that
// moved), contents, the assembly text of an arithmetic or logic word, and
// the label in quotes. (Inlined where the hunks write their lines: a call
// costs as much as the digits.)
__attribute__((always_inline)) inline void write_word_line(const DiffOutput &output, Line kind,
                                                           const row_of_memory *row,
                                                           const row_of_memory *moved_to) {
  begin_line(output, kind);
  char *put = output.out->room();
  put = put_hex4(put, row->address);
  if (moved_to != NULL) {
    *put++ = '>';
    put = put_hex4(put, moved_to->address);
  }
  put[0] = put[1] = ' ';
  put = put_hex4(put + 2, row->contents);
  int length;
  const char *assembly = assembly_of(output.assembly, row->contents, &length);
  if (row->label != NULL) {
    // The text with its blanks, two past the longest, where the label begins.
    put[0] = put[1] = ' ';
    // Copies 16 bytes whatever the text's length, so assembly must be readable that far and blank
    // after its text. They end at put + 18, just where the label's quote goes.
    memcpy(put + 2, assembly, 16);
    put = put_label(output, put + 2 + kAssemblyWidth + 2, row->label);
  } else if (length > 0) {
    put[0] = put[1] = ' ';
    memcpy(put + 2, assembly, 16);
    // Advances by the text's own length, so the blanks copied after it are left out of the line.
    put += 2 + length;
  }
  output.out->done(put);
  end_line(output, kind);
}

void write_word_hunk(const DiffOutput &output, const WordScript &script, const Hunk &hunk) {
  char about[24];
  describe_hunk(script, hunk, about);
  write_hunk_header(output, hunk, about);
  for (size_t k = hunk.first; k <= hunk.last; ++k) {
    const WordEntry &entry = script.entries[k];
    if (!entry_differs(entry)) {
      write_word_line(output, Line::context, entry.old_row,
                      entry.change == WordChange::moved ? entry.new_row : NULL);
      continue;
    }
    // A changed word has both rows and gives its '-' line directly followed by its '+' line; a
    // word on one side only gives one.
    if (entry.old_row != NULL) write_word_line(output, Line::removed, entry.old_row, NULL);
    if (entry.new_row != NULL) write_word_line(output, Line::added, entry.new_row, NULL);
  }
}

// Puts `count` and the word, singular or plural.
char *put_count(char *put, long count, const char *word) {
  put = put_decimal(put, static_cast<unsigned long>(count));
  *put++ = ' ';
  put = put_text(put, word, strlen(word));
  return put_text(put, plural(count), strlen(plural(count)));
}

}  // namespace

void describe_hunk(const WordScript &script, const Hunk &hunk, char *about) {
  // -1 stands for a side with no word in the hunk. Rows ascend on each side, so the first and last
  // met are the lowest and highest.
  long old_first = -1, old_last = -1, new_first = -1, new_last = -1;
  bool moved = false;
  for (size_t k = hunk.first; k <= hunk.last; ++k) {
    const WordEntry &entry = script.entries[k];
    if (entry.old_row != NULL) {
      if (old_first < 0) old_first = entry.old_row->address;
      old_last = entry.old_row->address;
    }
    if (entry.new_row != NULL) {
      if (new_first < 0) new_first = entry.new_row->address;
      new_last = entry.new_row->address;
    }
    moved = moved || entry.change == WordChange::moved;
  }
  // A moved entry has both rows, so none of the four is still -1 here. The longest text, as in
  // 3000-3004>3002-3006, takes 19 characters and its ending null.
  if (moved) {
    snprintf(about, 24, "%04lX-%04lX>%04lX-%04lX", old_first, old_last, new_first, new_last);
    return;
  }
  // With OLD 3001-3004 and NEW 3000-3002 this gives 3000-3004. With no NEW word, new_first is -1
  // and OLD's is taken; for the last address -1 simply loses.
  long first = old_first < 0 || (new_first >= 0 && new_first < old_first) ? new_first : old_first;
  long last = old_last > new_last ? old_last : new_last;
  snprintf(about, 24, "%04lX-%04lX", first, last);
}

void write_file_header(const DiffOutput &output) {
  if (output.many) {
    begin_line(output, Line::file);
    output.out->write("tq5_diff ");
    write_name(output, output.old_path != NULL ? output.old_path : output.old_name);
    output.out->write(" ");
    write_name(output, output.new_path != NULL ? output.new_path : output.new_name);
    end_line(output, Line::file);
  }
  write_header_line(output, "--- ", output.old_name);
  write_header_line(output, "+++ ", output.new_name);
}

void write_hunk_header(const DiffOutput &output, const Hunk &hunk, const char *about) {
  begin_line(output, Line::hunk);
  output.out->done(put_hunk_header(output.out->room(), hunk, about));
  end_line(output, Line::hunk);
}

char *put_hunk_header(char *put, const Hunk &hunk, const char *about) {
  put = put_text(put, "@@ -");
  put = put_decimal(put, hunk.old_start);
  *put++ = ',';
  put = put_decimal(put, hunk.old_count);
  put = put_text(put, " +");
  put = put_decimal(put, hunk.new_start);
  *put++ = ',';
  put = put_decimal(put, hunk.new_count);
  put = put_text(put, " @@");
  if (about != NULL) {
    *put++ = ' ';
    put = put_text(put, about, strlen(about));
  }
  return put;
}

void write_brief(const DiffOutput &output) {
  output.out->write("Files ");
  write_name(output, output.old_name);
  output.out->write(" and ");
  write_name(output, output.new_name);
  output.out->write(" differ\n");
}

bool write_words_text(const DiffOptions &options, const WordScript &script, const DiffOutput &output) {
  if (!script.summary.any()) return true;
  bool headed = false;
  return find_word_hunks(
      options, script, [] {},
      [&](const Hunk &hunk) {
        // Written at the first hunk, so running out of memory before any is found leaves no header
        // behind.
        if (!headed) write_file_header(output);
        headed = true;
        write_word_hunk(output, script, hunk);
      });
}

void write_stat_name(const DiffOutput &output, const char *name) {
  write_name(output, name);
  output.out->write(": ");
}

void write_words_stat(const DiffOptions &options, const DiffOutput &output, const WordSummary &summary,
                      const char *name) {
  if (name != NULL) write_stat_name(output, name);
  char *put = put_words_counts(output.out->room(), options, summary);
  *put++ = '\n';
  output.out->done(put);
}

char *put_words_counts(char *put, const DiffOptions &options, const WordSummary &summary) {
  put = put_text(put_count(put, summary.changed, "word"), " changed, ");
  put = put_decimal(put, static_cast<unsigned long>(summary.removed));
  put = put_text(put, " only in OLD, ");
  put = put_decimal(put, static_cast<unsigned long>(summary.added));
  put = put_text(put, " only in NEW, ");
  put = put_text(put_count(put, summary.relabelled, "label"), " changed");
  if (options.match == WordMatch::aligned) {
    put = put_text(put, ", ");
    put = put_text(put_decimal(put, static_cast<unsigned long>(summary.moved)), " moved");
    // The distances are set only once a word has moved. Moves of -2 to 5 read " by -2 to +5"; when
    // all moved by 3, just " by +3".
    if (summary.moved > 0) {
      put += snprintf(put, 32, " by %+ld", summary.least_move);
      if (summary.most_move != summary.least_move) put += snprintf(put, 32, " to %+ld", summary.most_move);
    }
  }
  put = put_text(put, ", similarity ");
  // The division rounds down: 999 words kept of 1000 give 99%, so 100% means that every word of
  // the longer side was kept, or that both sides are empty.
  put = put_decimal(put, static_cast<unsigned long>(similarity(summary)));
  *put++ = '%';
  return put;
}
