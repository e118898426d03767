// tq5_diff --sections: the layouts of two files compared, the pieces of
// each as the loader reads them, paired by kind and address, and kept in
// the order of their files. What is held grows with the pieces, never with
// the bytes: a piece costs 24 bytes, and at most 25 more while two layouts
// are aligned; past a bound, the symbols' names are kept in a scratch file
// rather than in memory.
#ifndef TQ5_DIFF_LAYOUT_H
#define TQ5_DIFF_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_buffer.h"
#include "tq5_loader.h"
#include "tq5_object_loading.h"

// One piece as a layout keeps it: what its row and its JSON object show.
// Its size is where the next piece begins (the pieces tile the file), the
// header word of a section is its kind's, and what a run of stray words
// holds is half its size.
struct LayoutPiece {
  long offset;
  uint64_t name;     // a symbol: where its name begins among the layout's names
  uint16_t address;  // stray words, a lone byte: the first word, the byte
  uint16_t count;
  uint16_t held;  // code, data, symbol, a lone byte
  uint8_t kind;   // a tq5_section_kind
  bool has_address : 1, has_count : 1, labelled : 1;
};

// The symbols' names of a layout once they are kept in a scratch file.
struct KeptNames;

// The pieces of one file in file order, in blocks of kPiecesABlock, and
// their names one after another: in memory while they take no more than
// the pieces do (or kNamesHeld), then in a scratch file in TMPDIR (in
// memory still where none can be made).
struct Layout {
  Buffer<LayoutPiece *> blocks;  // each malloc'd, freed with the layout
  size_t count = 0;
  long end = 0;  // where the last piece ends
  Buffer<char> names;
  KeptNames *kept = nullptr;    // the names' scratch file, once they are there
  bool in_memory_only = false;  // no scratch file could be made: the names stay in memory
  bool out_of_memory = false;   // a piece could not be kept
  Layout() = default;
  Layout(const Layout &) = delete;
  Layout &operator=(const Layout &) = delete;
  ~Layout();
};

const size_t kPiecesABlock = 1024;

// What the names may take in memory whatever the pieces (1 MiB).
const size_t kNamesHeld = 1 << 20;

// The observer (a tq5_section_observer) that keeps every piece in the
// Layout that `layout` points at.
void keep_piece(const tq5_section *section, void *layout);

// The watcher of a loading that keeps every piece of the file in `layout`.
ObjectWatcher layout_watcher(Layout *layout);

// Ends the keeping of pieces: what is held back for the scratch file is
// written, before any is read back.
void finish_layout(Layout *layout);

// The piece at `index` as the loader told it. Its name is valid until the
// next call for the same layout; where it cannot be read back from the
// scratch file, it is empty and layout_failed says so.
tq5_section layout_section(const Layout &layout, size_t index);

// Whether the layout failed to keep its pieces or their names, and why,
// into `reason` (`size` bytes): "out of memory", or the scratch file's
// failure to be written or read back.
bool layout_failed(const Layout &layout, char *reason, size_t size);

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

// The two layouts paired: each piece's partner in the other file (kNoPiece
// for none), whether it is in order, and for each pair in order whether it
// changed (a bit by OLD's piece). The entries are not kept but walked,
// from any place, with next_aligned.
struct Alignment {
  const Layout *old_layout = nullptr, *new_layout = nullptr;  // whose pieces the entries name
  Buffer<size_t> old_partner, new_partner;
  Buffer<bool> old_in_order, new_in_order;
  Buffer<unsigned char> pair_changed;
  size_t count = 0;  // entries
  long changed = 0, moved = 0, removed = 0, added = 0;
  bool differs() const { return changed + moved + removed + added > 0; }
};

// A place among the entries: the pieces of OLD and of NEW before it (the
// entries before it show as many of each).
struct AlignedPlace {
  size_t old_before = 0, new_before = 0;
};

// Pairs the k-th piece of a kind at an address in OLD with the k-th in NEW
// (stray runs and lone bytes, which have none, by their order), finds the
// most pairs that keep their order in both (the rest are moved), and lays
// the two files side by side: pieces only in OLD, or moved, before those
// only in NEW, before each pair in order. False when out of memory, with
// no entries.
bool align_layouts(const Layout &old_layout, const Layout &new_layout, Alignment *alignment);

// The entry at `place`, which moves past it; false at the end.
bool next_aligned(const Alignment &alignment, AlignedPlace *place, AlignedPiece *entry);

#endif
