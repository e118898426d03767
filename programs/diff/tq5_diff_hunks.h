// The hunks of a unified diff over a sequence of entries, each a difference
// or equal in both files, given in order: a hunk runs from up to N equal
// entries before a difference to up to N after the last, and two hunks
// whose contexts would meet or overlap are one. Each hunk is told with its
// first and last entries and, as a unified diff's header counts them, the
// entries of each file it holds.
#ifndef TQ5_DIFF_HUNKS_H
#define TQ5_DIFF_HUNKS_H

#include <stddef.h>

#include "tq5_buffer.h"

// An entry's place: its position, and the entries of OLD and of NEW
// before it.
struct HunkPlace {
  size_t position;
  size_t old_before, new_before;
};

// A hunk: its first and last entries' positions, and for each file the
// header's start (its first entry's number from 1, or the number of the
// one before it when it holds none) and count.
struct Hunk {
  size_t first, last;
  size_t old_start, old_count, new_start, new_count;
};

class HunkFinder {
 public:
  // Begins with `context` (N) equal entries on each side, for a sequence of
  // at most `most` entries. False when out of memory.
  bool begin(long context, size_t most);

  // The next entry, at `place`, holding an entry of OLD, of NEW or both;
  // calls found(hunk) when this entry closes a hunk.
  template <typename Found>
  void entry(const HunkPlace &place, bool in_old, bool in_new, bool differs, Found found) {
    if (differs) {
      if (!open_) first_ = held_ > 0 ? ring_[(next_ + ring_.size() - held_) % ring_.size()] : place;
      open_ = true;
      set_last(place, in_old, in_new);
      trailing_ = 0;
      held_ = 0;
      return;
    }
    const size_t room = ring_.size();
    if (room > 0) {
      ring_[next_] = place;
      next_ = (next_ + 1) % room;
      if (held_ < room) ++held_;
    }
    if (!open_) return;
    ++trailing_;
    if (trailing_ <= context_) set_last(place, in_old, in_new);
    if (trailing_ <= 2 * context_) return;
    open_ = false;
    found(hunk());
  }

  // Ends the sequence: tells the hunk still open.
  template <typename Found>
  void finish(Found found) {
    if (open_) found(hunk());
    open_ = false;
  }

 private:
  void set_last(const HunkPlace &place, bool in_old, bool in_new) {
    last_ = place.position;
    old_after_ = place.old_before + in_old;
    new_after_ = place.new_before + in_new;
  }
  Hunk hunk() const;

  size_t context_ = 0;
  Buffer<HunkPlace> ring_;  // the last equal entries, up to `context_`, for the next hunk's start
  size_t next_ = 0, held_ = 0;
  bool open_ = false;
  HunkPlace first_ = {0, 0, 0};
  size_t last_ = 0, old_after_ = 0, new_after_ = 0;  // the last entry, and the entries up to it
  size_t trailing_ = 0;                              // equal entries since the last difference
};

#endif
