// The hunks of a unified diff over a sequence of entries, each equal in
// both files or not, given in ascending position: a hunk runs from up to N
// equal entries before a differing one to up to N after the last, and two
// hunks whose contexts would meet or overlap are one.
#ifndef TQ5_DIFF_HUNKS_H
#define TQ5_DIFF_HUNKS_H

#include <stddef.h>

// (No destructor: the program runs without the C++ runtime; end() frees.)
class HunkFinder {
 public:
  // Begins with `context` (N) equal entries on each side, for a sequence of
  // at most `most` entries. False when out of memory.
  bool begin(long context, size_t most);
  void end();

  // The next entry, at `position`; calls hunk(first, last) with the
  // positions of its first and last entries when this entry closes a hunk.
  template <typename Hunk>
  void entry(size_t position, bool differs, Hunk hunk) {
    if (differs) {
      if (!open_) first_ = held_ > 0 ? ring_[(next_ + room_ - held_) % room_] : position;
      open_ = true;
      last_ = position;
      trailing_ = 0;
      held_ = 0;
      return;
    }
    if (room_ > 0) {
      ring_[next_] = position;
      next_ = (next_ + 1) % room_;
      if (held_ < room_) ++held_;
    }
    if (!open_) return;
    ++trailing_;
    if (trailing_ <= context_) last_ = position;
    if (trailing_ <= 2 * context_) return;
    open_ = false;
    hunk(first_, last_);
  }

  // Ends the sequence: calls hunk(first, last) for the hunk still open.
  template <typename Hunk>
  void finish(Hunk hunk) {
    if (open_) hunk(first_, last_);
    open_ = false;
  }

 private:
  size_t context_ = 0;
  size_t *ring_ = nullptr;  // the last equal positions, up to `context_`, for the next hunk's start
  size_t room_ = 0, next_ = 0, held_ = 0;
  bool open_ = false;
  size_t first_ = 0, last_ = 0;
  size_t trailing_ = 0;  // equal entries since the last difference
};

#endif
