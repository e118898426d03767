/*
 * Renders an alignment of two section layouts in three forms: unified hunks, a line of counts and
 * a JSON document. The text and the JSON both get their entries one at a time from next_aligned(),
 * which advances an AlignedPlace as it goes. For the text, HunkFinder groups the entries by index
 * and calls back with each hunk; write_hunk() then walks those entries a second time and prints a
 * write_piece_line() row for each side shown.
 */
#include "tq5_diff_layout_view.h"

#include "tq5_diff_hunks.h"
#include "tq5_diff_json.h"
#include "tq5_diff_text.h"
#include "tq5_escape.h"
#include "tq5_plural.h"
#include "tq5_section_text.h"

namespace {

void write_piece_line(const DiffOutput &output, Line kind, const Layout &layout, size_t index) {
  const tq5_section piece = layout_section(layout, index);
  begin_line(output, kind);
  char *put = put_section_columns(output.out->room(), &piece);
  if (section_shows_name(&piece)) {
    *put++ = ' ';
    *put++ = ' ';
    output.out->done(put);
    const size_t length = static_cast<size_t>(piece.held);
    // A name that needs at most half of Gathered::kRoom once escaped joins the buffer. A longer
    // one goes straight to the stream, and the flush before it keeps the columns already gathered
    // ahead of the name.
    if (c_escaped_room(length) <= Gathered::kRoom / 2) {
      output.out->done(put_c_escaped(output.out->room(), piece.name, length, output.escape_labels));
    } else {
      output.out->flush();
      write_c_escaped(output.out->stream(), piece.name, length, output.escape_labels);
    }
  } else {
    output.out->done(put);
  }
  end_line(output, kind);
}

// The hunk's entries, walked again from its first: the pieces of each file
// before it, which its header counts from.
void write_hunk(const DiffOutput &output, const Alignment &alignment, const Hunk &hunk) {
  write_hunk_header(output, hunk, NULL);
  // A start is counted from 1 when its count is above 0, but is already the number of pieces
  // before when the count is 0. So "-5,3" and "-4,0" both begin with 4 pieces of OLD passed.
  AlignedPlace place = {hunk.old_start - (hunk.old_count > 0), hunk.new_start - (hunk.new_count > 0)};
  AlignedPiece entry;
  for (size_t i = hunk.first; i <= hunk.last && next_aligned(alignment, &place, &entry); ++i) {
    if (entry.change == PieceChange::same) {
      write_piece_line(output, Line::context, *alignment.new_layout, entry.new_piece);
      continue;
    }
    if (shows_old(entry)) write_piece_line(output, Line::removed, *alignment.old_layout, entry.old_piece);
    if (shows_new(entry)) write_piece_line(output, Line::added, *alignment.new_layout, entry.new_piece);
  }
}

const char *change_name(PieceChange change) {
  switch (change) {
    case PieceChange::changed:
      return "changed";
    case PieceChange::moved:
      return "moved";
    case PieceChange::removed:
      return "removed";
    default:
      // Would name `same` too, but write_layouts_json() skips those entries before asking.
      return "added";
  }
}

// A piece in JSON, or null.
void write_piece_json(const DiffOutput &output, const Layout &layout, size_t index) {
  if (index == kNoPiece) {
    fputs("null", output.out->stream());
    return;
  }
  const tq5_section piece = layout_section(layout, index);
  write_section_object(output.out->stream(), &piece, output.escape_labels);
}

}  // namespace

bool write_layouts_text(const DiffOptions &options, const Alignment &alignment, const DiffOutput &output) {
  HunkFinder hunks;
  if (!hunks.begin(options.context, alignment.count)) return false;
  auto found = [&](const Hunk &hunk) { write_hunk(output, alignment, hunk); };
  if (alignment.differs()) write_file_header(output);
  AlignedPlace place, before;
  AlignedPiece entry;
  // The comma expression saves the place before each step, so the finder gets entry i with the
  // counts of the pieces ahead of it, itself not included.
  for (size_t i = 0; before = place, next_aligned(alignment, &place, &entry); ++i)
    hunks.entry({i, before.old_before, before.new_before}, shows_old(entry), shows_new(entry),
                entry.change != PieceChange::same, found);
  hunks.finish(found);
  return true;
}

void write_layouts_stat(const DiffOutput &output, const Alignment &alignment, const char *name) {
  if (name != NULL) write_stat_name(output, name);
  char *put = output.out->room();
  // Four longs of up to 20 characters and 52 fixed ones come to 132, below 256, so the line is not
  // cut and snprintf's result is the length written.
  put += snprintf(put, 256, "%ld piece%s changed, %ld only in OLD, %ld only in NEW, %ld moved\n",
                  alignment.changed, plural(alignment.changed), alignment.removed, alignment.added,
                  alignment.moved);
  output.out->done(put);
}

void write_layouts_json(const Alignment &alignment, const DiffOutput &output, int status) {
  JsonArray sections;
  begin_diff_json(output, &sections, "sections");
  FILE *out = output.out->stream();
  AlignedPlace place;
  AlignedPiece entry;
  while (next_aligned(alignment, &place, &entry)) {
    // A moved pair is told once, at its place in NEW.
    if (entry.change == PieceChange::same || (entry.change == PieceChange::moved && entry.at_old)) continue;
    sections.item();
    fprintf(out, "{\"change\": \"%s\", \"old\": ", change_name(entry.change));
    write_piece_json(output, *alignment.old_layout, entry.old_piece);
    fputs(", \"new\": ", out);
    write_piece_json(output, *alignment.new_layout, entry.new_piece);
    putc('}', out);
  }
  sections.end();
  fputs(", ", out);
  // In the order of `values` below: a name and its number are matched by index.
  static const char *const kNames[] = {"changed", "moved", "removed", "added"};
  const long values[] = {alignment.changed, alignment.moved, alignment.removed, alignment.added};
  end_diff_json(output, kNames, values, 4, -1, status);
}
