// tq5_diff --sections: the layouts of two files compared, the pieces of
// each as the loader reads them, paired by kind and address, and kept in
// the order of their files.
#ifndef TQ5_DIFF_LAYOUT_H
#define TQ5_DIFF_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_buffer.h"
#include "tq5_loader.h"
#include "tq5_object_loading.h"

// One piece as a layout keeps it: what its row and its JSON object show,
// its name (a symbol's) in the layout's names.
struct LayoutPiece {
  long offset, size, held;
  size_t name;  // where its name begins in `names`
  uint16_t first, address, count;
  uint8_t kind;  // a tq5_section_kind
  bool has_address : 1, has_count : 1, labelled : 1;
};

// The pieces of one file in file order, and their names one after another.
// A piece costs sizeof(LayoutPiece) (40 bytes) and its name's bytes; the
// file's warnings are written as they are read, never kept.
struct Layout {
  Buffer<LayoutPiece> pieces;
  Buffer<char> names;
  bool out_of_memory = false;  // a piece could not be kept
};

// The observer (a tq5_section_observer) that keeps every piece in the
// Layout that `layout` points at.
void keep_piece(const tq5_section *section, void *layout);

// The watcher of a loading that keeps every piece of the file in `layout`.
ObjectWatcher layout_watcher(Layout *layout);

// The piece at `index` as the loader told it (its name in the layout).
tq5_section layout_section(const Layout &layout, size_t index);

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

// The index of a piece in no file: the side of an entry that has none.
const size_t kNoPiece = SIZE_MAX;

// One entry of the aligned layouts: the indices of its pieces in each file.
// A pair in order is one entry; a moved pair is two, at its place in OLD
// (`at_old`) and at its place in NEW.
struct AlignedPiece {
  size_t old_piece;  // kNoPiece for an added piece
  size_t new_piece;  // kNoPiece for a removed piece
  PieceChange change;
  bool at_old;  // a moved pair's entry at its place in OLD
};

// Whether the entry shows OLD's piece, NEW's.
inline bool shows_old(const AlignedPiece &entry) {
  return entry.change == PieceChange::moved ? entry.at_old : entry.old_piece != kNoPiece;
}
inline bool shows_new(const AlignedPiece &entry) {
  return entry.change == PieceChange::moved ? !entry.at_old : entry.new_piece != kNoPiece;
}

struct Alignment {
  const Layout *old_layout = nullptr, *new_layout = nullptr;  // whose pieces the entries name
  Buffer<AlignedPiece> entries;
  long changed = 0, moved = 0, removed = 0, added = 0;
  bool differs() const { return changed + moved + removed + added > 0; }
};

// Pairs the k-th piece of a kind at an address in OLD with the k-th in NEW
// (stray runs and lone bytes, which have none, by their order), finds the
// most pairs that keep their order in both (the rest are moved), and lays
// the two files side by side: pieces only in OLD, or moved, before those
// only in NEW, before each pair in order. False when out of memory, with
// no entries.
bool align_layouts(const Layout &old_layout, const Layout &new_layout, Alignment *alignment);

#endif
