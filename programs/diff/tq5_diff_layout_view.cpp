#include "tq5_diff_layout_view.h"

#include "tq5_diff_hunks.h"
#include "tq5_diff_json.h"
#include "tq5_diff_text.h"
#include "tq5_plural.h"
#include "tq5_section_text.h"

namespace {

// Whether the entry shows OLD's piece, NEW's.
bool shows_old(const AlignedPiece &entry) {
  return entry.change == PieceChange::moved ? entry.at_old : entry.old_piece != NULL;
}
bool shows_new(const AlignedPiece &entry) {
  return entry.change == PieceChange::moved ? !entry.at_old : entry.new_piece != NULL;
}

void write_piece_line(const DiffOutput &output, Line kind, const tq5_section *piece) {
  begin_line(output, kind);
  write_section_line(output.out, piece, output.escape_labels);
  end_line(output, kind);
}

// A hunk's side in a unified diff's terms: the first piece (or the one
// before, for none) and how many.
void hunk_side(size_t before_first, size_t end, size_t *start, size_t *count) {
  *count = end - before_first;
  *start = *count > 0 ? before_first + 1 : before_first;
}

void write_hunk(const DiffOutput &output, const Alignment &alignment, size_t first, size_t last) {
  const AlignedPiece &a = alignment.entries[first], &b = alignment.entries[last];
  size_t old_start, old_count, new_start, new_count;
  hunk_side(a.old_before, b.old_before + shows_old(b), &old_start, &old_count);
  hunk_side(a.new_before, b.new_before + shows_new(b), &new_start, &new_count);
  write_hunk_header(output, "-%zu,%zu +%zu,%zu", old_start, old_count, new_start, new_count);
  for (size_t i = first; i <= last; ++i) {
    const AlignedPiece &entry = alignment.entries[i];
    if (entry.change == PieceChange::same) {
      write_piece_line(output, Line::context, entry.new_piece);
      continue;
    }
    if (shows_old(entry)) write_piece_line(output, Line::removed, entry.old_piece);
    if (shows_new(entry)) write_piece_line(output, Line::added, entry.new_piece);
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
      return "added";
  }
}

// A piece in JSON, or null.
void write_piece_json(const DiffOutput &output, const tq5_section *piece) {
  if (piece != NULL)
    write_section_object(output.out, piece, output.escape_labels);
  else
    fputs("null", output.out);
}

}  // namespace

bool write_layouts_text(const DiffOptions &options, const Alignment &alignment, const DiffOutput &output) {
  HunkFinder hunks;
  if (!hunks.begin(options.context, alignment.count)) return false;
  auto hunk = [&](size_t first, size_t last) { write_hunk(output, alignment, first, last); };
  if (alignment.differs()) write_file_header(output);
  for (size_t i = 0; i < alignment.count; ++i)
    hunks.entry(i, alignment.entries[i].change != PieceChange::same, hunk);
  hunks.finish(hunk);
  hunks.end();
  return true;
}

void write_layouts_stat(const DiffOutput &output, const Alignment &alignment) {
  fprintf(output.out, "%ld piece%s changed, %ld only in OLD, %ld only in NEW, %ld moved\n", alignment.changed,
          plural(alignment.changed), alignment.removed, alignment.added, alignment.moved);
}

void write_layouts_json(const Alignment &alignment, const DiffOutput &output) {
  JsonArray sections;
  begin_diff_json(output, &sections, "sections");
  for (size_t i = 0; i < alignment.count; ++i) {
    const AlignedPiece &entry = alignment.entries[i];
    // A moved pair is told once, at its place in NEW.
    if (entry.change == PieceChange::same || (entry.change == PieceChange::moved && entry.at_old)) continue;
    sections.item();
    fprintf(output.out, "{\"change\": \"%s\", \"old\": ", change_name(entry.change));
    write_piece_json(output, entry.old_piece);
    fputs(", \"new\": ", output.out);
    write_piece_json(output, entry.new_piece);
    putc('}', output.out);
  }
  static const char *const kNames[] = {"changed", "moved", "removed", "added"};
  const long values[] = {alignment.changed, alignment.moved, alignment.removed, alignment.added};
  end_diff_json(&sections, kNames, values, 4);
}
