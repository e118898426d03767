// tq5_diff --sections: the layouts of two files compared, the pieces of
// each as the loader reads them, paired by kind and address, and kept in
// the order of their files.
#ifndef TQ5_DIFF_LAYOUT_H
#define TQ5_DIFF_LAYOUT_H

#include <stddef.h>

#include "tq5_loader.h"
#include "tq5_object_loading.h"

// The pieces of one file in file order, each with a copy of its name.
struct Layout {
  tq5_section *pieces = nullptr;
  size_t count = 0, room = 0;
  bool out_of_memory = false;  // a piece could not be kept
};

// The observer (a tq5_section_observer) that keeps every piece in the
// Layout that `layout` points at.
void keep_piece(const tq5_section *section, void *layout);

// The watcher of a loading that keeps every piece of the file in `layout`.
ObjectWatcher layout_watcher(Layout *layout);

void release_layout(Layout *layout);

// What became of a piece. A pair keeps the kind and the address; the rest
// of its row (count, held words or bytes, the name it shows) is the same or
// changed. Its offset is not compared.
enum class PieceChange {
  same,
  changed,
  moved,    // a pair out of the order of the other pairs (fields the same or not)
  removed,  // only in OLD
  added,    // only in NEW
};

// One entry of the aligned layouts. A pair in order is one entry; a moved
// pair is two, at its place in OLD (`at_old`) and at its place in NEW.
struct AlignedPiece {
  const tq5_section *old_piece;  // null for an added piece
  const tq5_section *new_piece;  // null for a removed piece
  PieceChange change;
  bool at_old;        // a moved pair's entry at its place in OLD
  size_t old_before;  // pieces of OLD before this entry
  size_t new_before;
};

struct Alignment {
  AlignedPiece *entries = nullptr;
  size_t count = 0;
  long changed = 0, moved = 0, removed = 0, added = 0;
  bool differs() const { return changed + moved + removed + added > 0; }
};

// Pairs the k-th piece of a kind at an address in OLD with the k-th in NEW
// (stray runs and lone bytes, which have none, by their order), finds the
// most pairs that keep their order in both (the rest are moved), and lays
// the two files side by side: pieces only in OLD, or moved, before those
// only in NEW, before each pair in order. False when out of memory.
bool align_layouts(const Layout &old_layout, const Layout &new_layout, Alignment *alignment);

void release_alignment(Alignment *alignment);

#endif
