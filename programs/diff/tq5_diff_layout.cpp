#include "tq5_diff_layout.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tq5_diff_increasing.h"
#include "tq5_section_text.h"
#include "tq5_temporary.h"

static_assert(sizeof(LayoutPiece) == 24, "a piece is kept in 24 bytes");

// The names in their scratch file, and the one read back last.
struct KeptNames {
  FILE *file;
  uint64_t size;     // the bytes written to it
  int write_error;   // errno of a write that failed, 0 while none has
  int read_error;    // errno of a read back that failed, 0 while none has
  bool written;      // what was written has left the stream's buffer
  char name[65536];  // the name read back last (a name has 65535 bytes at most)
};

namespace {

const size_t kNone = kNoPlace;

inline LayoutPiece &piece_at(const Layout &layout, size_t index) {
  return layout.blocks[index / kPiecesABlock][index % kPiecesABlock];
}

// The bytes the piece at `index` takes up: up to where the next begins.
long size_of(const Layout &layout, size_t index) {
  long next = index + 1 < layout.count ? piece_at(layout, index + 1).offset : layout.end;
  return next - piece_at(layout, index).offset;
}

// The keys by which pieces pair: a code, data or symbol section's kind with
// its address (or without, where the file ended before it), stray runs,
// and a lone byte.
const size_t kAddressed = 65537, kStrayKey = 3 * kAddressed, kLoneKey = kStrayKey + 1, kKeys = kLoneKey + 1;

size_t key_of(const LayoutPiece &piece) {
  if (piece.kind == TQ5_STRAY_WORDS) return kStrayKey;
  if (piece.kind == TQ5_LONE_BYTE) return kLoneKey;
  return piece.kind * kAddressed + (piece.has_address ? 1 + piece.address : 0);
}

// Moves the names gathered in memory into a scratch file, where they and
// those after them go from now on. False when no file can be made: they
// then stay in memory.
bool keep_names_aside(Layout *layout) {
  KeptNames *kept = static_cast<KeptNames *>(malloc(sizeof(KeptNames)));
  FILE *file = kept != NULL ? scratch_file() : NULL;
  if (file == NULL) {
    free(kept);
    return false;
  }
  const size_t size = layout->names.size();
  kept->file = file;
  kept->size = size;
  kept->write_error = kept->read_error = 0;
  kept->written = false;
  errno = 0;
  if (size > 0 && fwrite(layout->names.data(), 1, size, file) != size)
    kept->write_error = errno != 0 ? errno : EIO;
  layout->names = Buffer<char>();
  layout->kept = kept;
  return true;
}

// Keeps the `length` bytes of a name; false when out of memory.
bool keep_name(Layout *layout, const char *name, size_t length, uint64_t *where) {
  KeptNames *kept = layout->kept;
  if (kept == NULL && !layout->in_memory_only) {
    size_t bound = layout->count * sizeof(LayoutPiece);
    if (bound < kNamesHeld) bound = kNamesHeld;
    if (layout->names.size() + length > bound) layout->in_memory_only = !keep_names_aside(layout);
    kept = layout->kept;
  }
  if (kept != NULL) {
    *where = kept->size;
    kept->size += length;
    errno = 0;
    if (length > 0 && kept->write_error == 0 && fwrite(name, 1, length, kept->file) != length)
      kept->write_error = errno != 0 ? errno : EIO;
    return true;
  }
  *where = layout->names.size();
  return length == 0 || layout->names.append(name, length);
}

// Writes out what the stream holds back of the names, once.
void write_out(KeptNames *kept) {
  if (!kept->written && kept->write_error == 0 && fflush(kept->file) != 0) kept->write_error = errno;
  kept->written = true;
}

// The `length` bytes of the name that begins at `where`: in memory, or read
// back from the scratch file (zero bytes when that fails).
const char *name_at(const Layout &layout, uint64_t where, size_t length) {
  KeptNames *kept = layout.kept;
  if (kept == NULL) return length > 0 ? layout.names.data() + where : "";
  if (length == 0) return "";
  write_out(kept);
  if (kept->write_error == 0 && kept->read_error == 0) {
    ssize_t got = pread(fileno(kept->file), kept->name, length, static_cast<off_t>(where));
    if (got == static_cast<ssize_t>(length)) return kept->name;
    kept->read_error = got < 0 ? errno : EIO;
  }
  memset(kept->name, 0, length);
  return kept->name;
}

// The piece at `index` as the loader told it, but for its name.
tq5_section section_fields(const Layout &layout, size_t index) {
  static const uint16_t kHeaders[] = {TQ5_CODE_HEADER, TQ5_DATA_HEADER, TQ5_SYMBOL_HEADER};
  const LayoutPiece &piece = piece_at(layout, index);
  tq5_section section = tq5_section();
  section.kind = static_cast<tq5_section_kind>(piece.kind);
  section.offset = piece.offset;
  section.size = size_of(layout, index);
  section.has_address = piece.has_address;
  section.has_count = piece.has_count;
  section.count = piece.count;
  section.labelled = piece.labelled;
  section.name = "";
  if (section.kind == TQ5_STRAY_WORDS || section.kind == TQ5_LONE_BYTE) {
    section.first = piece.address;
    section.held = section.kind == TQ5_STRAY_WORDS ? section.size / 2 : 1;
  } else {
    section.first = kHeaders[piece.kind];
    section.address = piece.address;
    section.held = piece.held;
  }
  return section;
}

// Whether a pair's pieces show the same row but for their offsets: the
// same count, held words or bytes, and name where the row shows one.
bool same_fields(const Layout &old_layout, size_t i, const Layout &new_layout, size_t j) {
  const tq5_section a = section_fields(old_layout, i), b = section_fields(new_layout, j);
  if (a.has_count != b.has_count || (a.has_count && a.count != b.count) || a.held != b.held) return false;
  if (!section_shows_name(&a) || a.held == 0) return true;
  const size_t length = static_cast<size_t>(a.held);
  const char *old_name = name_at(old_layout, piece_at(old_layout, i).name, length);
  return memcmp(old_name, name_at(new_layout, piece_at(new_layout, j).name, length), length) == 0;
}

// The indices of the layout's pieces sorted by key, in file order within a
// key, into `sorted`: a radix sort of two passes of 9 bits through
// `scratch` (both of layout.count items).
void sort_by_key(const Layout &layout, size_t *sorted, size_t *scratch) {
  static_assert(kKeys <= 1 << 18, "a key has 18 bits");
  for (unsigned shift = 0; shift < 18; shift += 9) {
    const size_t *from = shift == 0 ? NULL : scratch;
    size_t *to = shift == 0 ? scratch : sorted;
    size_t start[513] = {};
    for (size_t k = 0; k < layout.count; ++k)
      ++start[(key_of(piece_at(layout, from != NULL ? from[k] : k)) >> shift & 511) + 1];
    for (size_t digit = 1; digit <= 512; ++digit) start[digit] += start[digit - 1];
    for (size_t k = 0; k < layout.count; ++k) {
      size_t index = from != NULL ? from[k] : k;
      to[start[key_of(piece_at(layout, index)) >> shift & 511]++] = index;
    }
  }
}

// Pairs the k-th piece of a key in OLD with the k-th in NEW: both files'
// pieces sorted by key (in the partners' room, for the while) and walked
// together. False when out of memory.
bool pair_pieces(const Layout &old_layout, const Layout &new_layout, Alignment *alignment) {
  const size_t n = old_layout.count, m = new_layout.count;
  Buffer<size_t> partners;
  if (!alignment->old_partner.resize(n) || !alignment->new_partner.resize(m) ||
      !partners.resize(n > m ? n : m))
    return false;
  size_t *old_sorted = alignment->old_partner.data(), *new_sorted = alignment->new_partner.data(),
         *partner = partners.data();
  sort_by_key(old_layout, old_sorted, partner);
  sort_by_key(new_layout, new_sorted, partner);
  for (size_t i = 0; i < n; ++i) partner[i] = kNone;
  for (size_t a = 0, b = 0; a < n && b < m;) {
    size_t old_key = key_of(piece_at(old_layout, old_sorted[a])),
           new_key = key_of(piece_at(new_layout, new_sorted[b]));
    if (old_key == new_key) partner[old_sorted[a]] = new_sorted[b];
    a += old_key <= new_key;
    b += new_key <= old_key;
  }
  for (size_t j = 0; j < m; ++j) new_sorted[j] = kNone;
  for (size_t i = 0; i < n; ++i)
    if (partner[i] != kNone) new_sorted[partner[i]] = i;
  (void)partners.resize(n);  // smaller: it cannot fail
  alignment->old_partner = static_cast<Buffer<size_t> &&>(partners);
  return true;
}

// Marks the most pairs whose order is the same in both files: the longest
// increasing run of OLD places in NEW order. OLD's partners are given up
// meanwhile, so that the run's working takes their room, and made again
// from NEW's. False when out of memory.
bool mark_in_order(Alignment *alignment, size_t n, size_t m) {
  alignment->old_partner = Buffer<size_t>();
  if (!alignment->old_in_order.resize(n, false) || !alignment->new_in_order.resize(m, false) ||
      mark_increasing(alignment->new_partner.data(), m, alignment->new_in_order.data()) == kNoPlace ||
      !alignment->old_partner.resize(n, kNone))
    return false;
  for (size_t j = 0; j < m; ++j) {
    size_t i = alignment->new_partner[j];
    if (i == kNone) continue;
    alignment->old_partner[i] = j;
    alignment->old_in_order[i] = alignment->new_in_order[j];
  }
  return true;
}

// Walks the entries once: their number, what each kind counts, and which
// pairs in order changed.
void count_entries(Alignment *alignment) {
  const Layout &old_layout = *alignment->old_layout, &new_layout = *alignment->new_layout;
  AlignedPlace place;
  AlignedPiece entry;
  while (next_aligned(*alignment, &place, &entry)) {
    ++alignment->count;
    if (entry.change == PieceChange::moved) {
      alignment->moved += !entry.at_old;
    } else if (entry.change == PieceChange::removed) {
      ++alignment->removed;
    } else if (entry.change == PieceChange::added) {
      ++alignment->added;
    } else if (!same_fields(old_layout, entry.old_piece, new_layout, entry.new_piece)) {
      alignment->pair_changed[entry.old_piece / 8] |= static_cast<unsigned char>(1u << (entry.old_piece % 8));
      ++alignment->changed;
    }
  }
}

}  // namespace

void keep_piece(const tq5_section *section, void *context) {
  Layout *layout = static_cast<Layout *>(context);
  if (layout->out_of_memory) return;
  LayoutPiece piece = LayoutPiece();
  if (section->kind == TQ5_SYMBOL_SECTION &&
      !keep_name(layout, section->name, static_cast<size_t>(section->held), &piece.name)) {
    layout->out_of_memory = true;
    return;
  }
  if (layout->count % kPiecesABlock == 0) {
    // Each block stays where it is made: no piece is moved as the layout grows.
    LayoutPiece *pieces = static_cast<LayoutPiece *>(malloc(kPiecesABlock * sizeof(LayoutPiece)));
    if (pieces == NULL || !layout->blocks.push(pieces)) {
      free(pieces);
      layout->out_of_memory = true;
      return;
    }
  }
  const bool header = section->kind != TQ5_STRAY_WORDS && section->kind != TQ5_LONE_BYTE;
  piece.offset = section->offset;
  piece.address = header ? section->address : section->first;
  piece.count = section->count;
  piece.held = section->kind == TQ5_STRAY_WORDS ? 0 : static_cast<uint16_t>(section->held);
  piece.kind = static_cast<uint8_t>(section->kind);
  piece.has_address = section->has_address != 0;
  piece.has_count = section->has_count != 0;
  piece.labelled = section->labelled != 0;
  piece_at(*layout, layout->count++) = piece;
  layout->end = section->offset + section->size;
}

tq5_section layout_section(const Layout &layout, size_t index) {
  tq5_section section = section_fields(layout, index);
  if (section.kind == TQ5_SYMBOL_SECTION)
    section.name = name_at(layout, piece_at(layout, index).name, static_cast<size_t>(section.held));
  return section;
}

void finish_layout(Layout *layout) {
  if (layout->kept != NULL) write_out(layout->kept);
}

bool layout_failed(const Layout &layout, char *reason, size_t size) {
  const KeptNames *kept = layout.kept;
  if (layout.out_of_memory)
    snprintf(reason, size, "out of memory");
  else if (kept != NULL && kept->write_error != 0)
    snprintf(reason, size, "cannot write its names to %s: %s", scratch_directory(),
             strerror(kept->write_error));
  else if (kept != NULL && kept->read_error != 0)
    snprintf(reason, size, "cannot read its names back from %s: %s", scratch_directory(),
             strerror(kept->read_error));
  else
    return false;
  return true;
}

ObjectWatcher layout_watcher(Layout *layout) {
  ObjectWatcher watcher;
  watcher.context = layout;
  watcher.piece = [](void *context, const tq5_section *section, const char *) noexcept {
    keep_piece(section, context);
  };
  return watcher;
}

Layout::~Layout() {
  for (size_t block = 0; block < blocks.size(); ++block) free(blocks[block]);
  if (kept != NULL) fclose(kept->file);
  free(kept);
}

bool align_layouts(const Layout &old_layout, const Layout &new_layout, Alignment *alignment) {
  const size_t n = old_layout.count, m = new_layout.count;
  alignment->old_layout = &old_layout;
  alignment->new_layout = &new_layout;
  // What the steps after the pairing keep is taken after its working is given up.
  bool ready = pair_pieces(old_layout, new_layout, alignment) && mark_in_order(alignment, n, m) &&
               alignment->pair_changed.resize(n / 8 + 1, 0);
  if (ready)
    count_entries(alignment);
  else
    *alignment = Alignment();
  return ready;
}

bool next_aligned(const Alignment &alignment, AlignedPlace *place, AlignedPiece *entry) {
  const size_t i = place->old_before, j = place->new_before;
  if (i < alignment.old_layout->count && !alignment.old_in_order[i]) {
    size_t partner = alignment.old_partner[i];
    *entry = {i, partner, partner != kNone ? PieceChange::moved : PieceChange::removed, true};
    ++place->old_before;
    return true;
  }
  if (j < alignment.new_layout->count && !alignment.new_in_order[j]) {
    size_t partner = alignment.new_partner[j];
    *entry = {partner, j, partner != kNone ? PieceChange::moved : PieceChange::added, false};
    ++place->new_before;
    return true;
  }
  // In order, the next pieces of both are partners.
  if (i == alignment.old_layout->count) return false;
  bool changed = (alignment.pair_changed[i / 8] >> (i % 8)) & 1;
  *entry = {i, j, changed ? PieceChange::changed : PieceChange::same, false};
  ++place->old_before;
  ++place->new_before;
  return true;
}
