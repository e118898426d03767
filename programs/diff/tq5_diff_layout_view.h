// What tq5_diff --sections shows of two aligned layouts: text hunks of
// section rows, or one JSON document.
#ifndef TQ5_DIFF_LAYOUT_VIEW_H
#define TQ5_DIFF_LAYOUT_VIEW_H

#include "tq5_diff_layout.h"
#include "tq5_diff_options.h"
#include "tq5_diff_output.h"

// The header (when the layouts differ), then hunks with options.context
// pieces of context, each headed "@@ -A,B +C,D @@" (B pieces of OLD from
// its A-th, D of NEW from its C-th; A or C is the piece before when B or D
// is 0), a row per piece as write_section_line writes it but for the name,
// C-escaped as labels are. A context row shows NEW's offset. False when out
// of memory, before anything is written.
bool write_layouts_text(const DiffOptions &options, const Alignment &alignment, const DiffOutput &output);

// The --stat line of the layouts, after "NAME: " when `name` is not null.
void write_layouts_stat(const DiffOutput &output, const Alignment &alignment, const char *name);

// The document:
//   {"old": NAME, "new": NAME, "sections": [
//     {"change": CHANGE, "old": PIECE, "new": PIECE}, ...],
//    "summary": {"changed": N, "moved": N, "removed": N, "added": N}}
// with a CHANGE of "changed", "moved", "removed" or "added", in NEW's order
// with OLD's pieces alone at their places, and each PIECE null or as
// write_section_object writes it. `status` as end_diff_json takes it.
void write_layouts_json(const Alignment &alignment, const DiffOutput &output, int status);

#endif
