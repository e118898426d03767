#include "tq5_diff_layout.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "tq5_diff_increasing.h"
#include "tq5_section_text.h"

namespace {

const size_t kNone = kNoPlace;

// Where a piece pairs: its kind, then its address where it has one.
uint32_t key_of(const LayoutPiece &piece) {
  bool addressed = piece.kind != TQ5_STRAY_WORDS && piece.kind != TQ5_LONE_BYTE && piece.has_address;
  return static_cast<uint32_t>(piece.kind) << 17 | (addressed ? 0x10000u | piece.address : 0u);
}

// Whether a pair's pieces show the same row but for their offsets: the
// same count, held words or bytes, and name where the row shows one.
bool same_fields(const Layout &old_layout, size_t i, const Layout &new_layout, size_t j) {
  const LayoutPiece &a = old_layout.pieces[i], &b = new_layout.pieces[j];
  if (a.has_count != b.has_count || (a.has_count && a.count != b.count) || a.held != b.held) return false;
  tq5_section section = layout_section(old_layout, i);
  if (!section_shows_name(&section) || a.held == 0) return true;
  return memcmp(old_layout.names.data() + a.name, new_layout.names.data() + b.name,
                static_cast<size_t>(a.held)) == 0;
}

struct Keyed {
  uint32_t key;
  size_t index;  // in its file
};

int by_key(const void *a, const void *b) {
  const Keyed &x = *static_cast<const Keyed *>(a), &y = *static_cast<const Keyed *>(b);
  if (x.key != y.key) return x.key < y.key ? -1 : 1;
  return x.index < y.index ? -1 : x.index > y.index;
}

// The pieces of a layout sorted by key, in file order within a key; false
// when out of memory.
bool sort_keys(const Layout &layout, Buffer<Keyed> *keyed) {
  const size_t count = layout.pieces.size();
  if (!keyed->resize(count)) return false;
  for (size_t i = 0; i < count; ++i) (*keyed)[i] = {key_of(layout.pieces[i]), i};
  if (count > 0) qsort(keyed->data(), count, sizeof(Keyed), by_key);
  return true;
}

// The working of one alignment: each piece's partner in the other file
// (kNone when it has none) and whether it is in order.
struct Pairing {
  size_t old_count, new_count;
  Buffer<size_t> old_partner, new_partner;
  Buffer<bool> old_in_order, new_in_order;
};

// Pairs the k-th piece of a key in OLD with the k-th in NEW.
void pair_pieces(Pairing *pairing, const Buffer<Keyed> &old_keys, const Buffer<Keyed> &new_keys) {
  size_t i = 0, j = 0;
  while (i < pairing->old_count && j < pairing->new_count) {
    if (old_keys[i].key < new_keys[j].key) {
      ++i;
      continue;
    }
    if (old_keys[i].key > new_keys[j].key) {
      ++j;
      continue;
    }
    pairing->old_partner[old_keys[i].index] = new_keys[j].index;
    pairing->new_partner[new_keys[j].index] = old_keys[i].index;
    ++i;
    ++j;
  }
}

// Pairs the pieces of the two layouts, each piece's partner kNone until it
// has one; false when out of memory.
bool pair_layouts(const Layout &old_layout, const Layout &new_layout, Pairing *pairing) {
  if (!pairing->old_partner.resize(pairing->old_count, kNone) ||
      !pairing->new_partner.resize(pairing->new_count, kNone))
    return false;
  // The keys are given up before the next step's working is taken.
  Buffer<Keyed> old_keys, new_keys;
  if (!sort_keys(old_layout, &old_keys) || !sort_keys(new_layout, &new_keys)) return false;
  pair_pieces(pairing, old_keys, new_keys);
  return true;
}

// Marks the most pairs whose order is the same in both files: the longest
// increasing run of OLD places in NEW order. False when out of memory.
bool mark_in_order(Pairing *pairing) {
  if (mark_increasing(pairing->new_partner.data(), pairing->new_count, pairing->new_in_order.data()) ==
      kNoPlace)
    return false;
  for (size_t j = 0; j < pairing->new_count; ++j)
    if (pairing->new_in_order[j]) pairing->old_in_order[pairing->new_partner[j]] = true;
  return true;
}

// Lays the files side by side in `alignment`; false when out of memory.
bool lay_out(const Pairing &pairing, const Layout &old_layout, const Layout &new_layout,
             Alignment *alignment) {
  size_t i = 0, j = 0;
  while (i < pairing.old_count || j < pairing.new_count) {
    AlignedPiece entry = {kNoPiece, kNoPiece, PieceChange::same, false};
    if (i < pairing.old_count && !pairing.old_in_order[i]) {
      size_t partner = pairing.old_partner[i];
      entry.old_piece = i++;
      entry.new_piece = partner;
      entry.change = partner != kNone ? PieceChange::moved : PieceChange::removed;
      entry.at_old = true;
      alignment->removed += partner == kNone;
    } else if (j < pairing.new_count && !pairing.new_in_order[j]) {
      size_t partner = pairing.new_partner[j];
      entry.old_piece = partner;
      entry.new_piece = j++;
      entry.change = partner != kNone ? PieceChange::moved : PieceChange::added;
      alignment->moved += partner != kNone;
      alignment->added += partner == kNone;
    } else {
      // In order, the next pieces of both are partners.
      entry.old_piece = i++;
      entry.new_piece = j++;
      bool same = same_fields(old_layout, entry.old_piece, new_layout, entry.new_piece);
      entry.change = same ? PieceChange::same : PieceChange::changed;
      alignment->changed += !same;
    }
    if (!alignment->entries.push(entry)) return false;
  }
  return true;
}

}  // namespace

void keep_piece(const tq5_section *section, void *context) {
  Layout *layout = static_cast<Layout *>(context);
  if (layout->out_of_memory) return;
  const size_t length = section->kind == TQ5_SYMBOL_SECTION ? static_cast<size_t>(section->held) : 0;
  const size_t name = layout->names.size(), count = layout->pieces.size();
  if ((length > 0 && !layout->names.append(section->name, length)) || !layout->pieces.resize(count + 1)) {
    layout->out_of_memory = true;
    return;
  }
  LayoutPiece &piece = layout->pieces[count];
  piece.offset = section->offset;
  piece.size = section->size;
  piece.held = section->held;
  piece.name = name;
  piece.first = section->first;
  piece.address = section->address;
  piece.count = section->count;
  piece.kind = static_cast<uint8_t>(section->kind);
  piece.has_address = section->has_address != 0;
  piece.has_count = section->has_count != 0;
  piece.labelled = section->labelled != 0;
}

tq5_section layout_section(const Layout &layout, size_t index) {
  const LayoutPiece &piece = layout.pieces[index];
  tq5_section section;
  section.kind = static_cast<tq5_section_kind>(piece.kind);
  section.offset = piece.offset;
  section.size = piece.size;
  section.first = piece.first;
  section.has_address = piece.has_address;
  section.address = piece.address;
  section.has_count = piece.has_count;
  section.count = piece.count;
  section.held = piece.held;
  const char *names = layout.names.data();
  section.name = section.kind == TQ5_SYMBOL_SECTION && names != NULL ? names + piece.name : "";
  section.labelled = piece.labelled;
  return section;
}

ObjectWatcher layout_watcher(Layout *layout) {
  ObjectWatcher watcher;
  watcher.context = layout;
  watcher.piece = [](void *context, const tq5_section *section, const char *) noexcept {
    keep_piece(section, context);
  };
  return watcher;
}

bool align_layouts(const Layout &old_layout, const Layout &new_layout, Alignment *alignment) {
  const size_t n = old_layout.pieces.size(), m = new_layout.pieces.size();
  Pairing pairing = {n, m, {}, {}, {}, {}};
  alignment->old_layout = &old_layout;
  alignment->new_layout = &new_layout;
  bool ready = pair_layouts(old_layout, new_layout, &pairing) && pairing.old_in_order.resize(n, false) &&
               pairing.new_in_order.resize(m, false) && mark_in_order(&pairing) &&
               alignment->entries.reserve(n + m) && lay_out(pairing, old_layout, new_layout, alignment);
  if (!ready) *alignment = Alignment();
  return ready;
}
