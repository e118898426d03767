#include "tq5_diff_layout.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "tq5_diff_increasing.h"
#include "tq5_section_text.h"

namespace {

const size_t kNone = kNoPlace;

// A block of `count` items of `size` bytes; null when out of memory.
void *blocks(size_t count, size_t size) {
  if (count > SIZE_MAX / size) return NULL;
  return malloc(count > 0 ? count * size : 1);
}

// Room for `more` items of `size` bytes after the `count` of `*items`,
// which has room for `*room`; false when out of memory.
bool make_room(void **items, size_t *room, size_t count, size_t more, size_t size) {
  if (more <= *room - count) return true;
  size_t grown = *room > 0 ? *room : 64;
  while (grown - count < more) {
    if (grown > SIZE_MAX / 2 / size) return false;
    grown *= 2;
  }
  void *moved = realloc(*items, grown * size);
  if (moved == NULL) return false;
  *items = moved;
  *room = grown;
  return true;
}

// Where a piece pairs: its kind, then its address where it has one.
uint32_t key_of(const Piece &piece) {
  bool addressed = piece.kind != TQ5_STRAY_WORDS && piece.kind != TQ5_LONE_BYTE && piece.has_address;
  return static_cast<uint32_t>(piece.kind) << 17 | (addressed ? 0x10000u | piece.address : 0u);
}

// Whether a pair's pieces show the same row but for their offsets: the
// same count, held words or bytes, and name where the row shows one.
bool same_fields(const Layout &old_layout, size_t i, const Layout &new_layout, size_t j) {
  const Piece &a = old_layout.pieces[i], &b = new_layout.pieces[j];
  if (a.has_count != b.has_count || (a.has_count && a.count != b.count) || a.held != b.held) return false;
  tq5_section section = layout_section(old_layout, i);
  if (!section_shows_name(&section) || a.held == 0) return true;
  return memcmp(old_layout.names + a.name, new_layout.names + b.name, static_cast<size_t>(a.held)) == 0;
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

// The pieces of a layout sorted by key, in file order within a key.
Keyed *sorted_keys(const Layout &layout) {
  Keyed *keyed = static_cast<Keyed *>(blocks(layout.count, sizeof(Keyed)));
  if (keyed == NULL) return NULL;
  for (size_t i = 0; i < layout.count; ++i) keyed[i] = {key_of(layout.pieces[i]), i};
  qsort(keyed, layout.count, sizeof *keyed, by_key);
  return keyed;
}

// The working of one alignment: each piece's partner in the other file
// (kNone when it has none) and whether it is in order.
struct Pairing {
  size_t old_count, new_count;
  size_t *old_partner, *new_partner;
  bool *old_in_order, *new_in_order;
};

// Pairs the k-th piece of a key in OLD with the k-th in NEW.
void pair_pieces(Pairing *pairing, const Keyed *old_keys, const Keyed *new_keys) {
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

// Marks the most pairs whose order is the same in both files: the longest
// increasing run of OLD places in NEW order. False when out of memory.
bool mark_in_order(Pairing *pairing) {
  if (mark_increasing(pairing->new_partner, pairing->new_count, pairing->new_in_order) == kNoPlace)
    return false;
  for (size_t j = 0; j < pairing->new_count; ++j)
    if (pairing->new_in_order[j]) pairing->old_in_order[pairing->new_partner[j]] = true;
  return true;
}

// Lays the files side by side in `alignment`, whose entries have room for
// every piece of both.
void lay_out(const Pairing &pairing, const Layout &old_layout, const Layout &new_layout,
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
    alignment->entries[alignment->count++] = entry;
  }
}

}  // namespace

void keep_piece(const tq5_section *section, void *context) {
  Layout *layout = static_cast<Layout *>(context);
  if (layout->out_of_memory) return;
  const size_t length = section->kind == TQ5_SYMBOL_SECTION ? static_cast<size_t>(section->held) : 0;
  void *pieces = layout->pieces, *names = layout->names;
  bool room = make_room(&pieces, &layout->room, layout->count, 1, sizeof(Piece)) &&
              make_room(&names, &layout->names_room, layout->names_size, length, 1);
  layout->pieces = static_cast<Piece *>(pieces);
  layout->names = static_cast<char *>(names);
  if (!room) {
    layout->out_of_memory = true;
    return;
  }
  if (length > 0) memcpy(layout->names + layout->names_size, section->name, length);
  Piece &piece = layout->pieces[layout->count++];
  piece.offset = section->offset;
  piece.size = section->size;
  piece.held = section->held;
  piece.name = layout->names_size;
  piece.first = section->first;
  piece.address = section->address;
  piece.count = section->count;
  piece.kind = static_cast<uint8_t>(section->kind);
  piece.has_address = section->has_address != 0;
  piece.has_count = section->has_count != 0;
  piece.labelled = section->labelled != 0;
  layout->names_size += length;
}

tq5_section layout_section(const Layout &layout, size_t index) {
  const Piece &piece = layout.pieces[index];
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
  section.name = section.kind == TQ5_SYMBOL_SECTION && layout.names != NULL ? layout.names + piece.name : "";
  section.labelled = piece.labelled;
  return section;
}

ObjectWatcher layout_watcher(Layout *layout) {
  ObjectWatcher watcher;
  watcher.context = layout;
  watcher.piece = [](void *context, const tq5_section *section, const char *) {
    keep_piece(section, context);
  };
  return watcher;
}

void release_layout(Layout *layout) {
  free(layout->pieces);
  free(layout->names);
  *layout = Layout();
}

bool align_layouts(const Layout &old_layout, const Layout &new_layout, Alignment *alignment) {
  const size_t n = old_layout.count, m = new_layout.count;
  Pairing pairing = {n,
                     m,
                     static_cast<size_t *>(blocks(n, sizeof(size_t))),
                     static_cast<size_t *>(blocks(m, sizeof(size_t))),
                     static_cast<bool *>(calloc(n + 1, 1)),
                     static_cast<bool *>(calloc(m + 1, 1))};
  bool ready = pairing.old_partner != NULL && pairing.new_partner != NULL && pairing.old_in_order != NULL &&
               pairing.new_in_order != NULL;
  // Each step's working is given up before the next one's is taken.
  if (ready) {
    Keyed *old_keys = sorted_keys(old_layout), *new_keys = sorted_keys(new_layout);
    ready = old_keys != NULL && new_keys != NULL;
    if (ready) {
      for (size_t i = 0; i < n; ++i) pairing.old_partner[i] = kNone;
      for (size_t j = 0; j < m; ++j) pairing.new_partner[j] = kNone;
      pair_pieces(&pairing, old_keys, new_keys);
    }
    free(old_keys);
    free(new_keys);
  }
  ready = ready && mark_in_order(&pairing);
  if (ready) {
    alignment->entries = static_cast<AlignedPiece *>(blocks(n + m, sizeof(AlignedPiece)));
    ready = alignment->entries != NULL;
  }
  if (ready) {
    alignment->old_layout = &old_layout;
    alignment->new_layout = &new_layout;
    lay_out(pairing, old_layout, new_layout, alignment);
  }
  free(pairing.old_partner);
  free(pairing.new_partner);
  free(pairing.old_in_order);
  free(pairing.new_in_order);
  if (!ready) release_alignment(alignment);
  return ready;
}

void release_alignment(Alignment *alignment) {
  free(alignment->entries);
  *alignment = Alignment();
}
