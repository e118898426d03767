// The words of two memories compared, as a script of entries in order:
// either address by address, or aligned as two sequences of words in
// address order, so that a word inserted or deleted is one difference and
// the words after it keep their partners, at other addresses (moved).
#ifndef TQ5_DIFF_WORDS_H
#define TQ5_DIFF_WORDS_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_diff_options.h"
#include "tq5_hash.h"

enum class WordChange : uint8_t {
  same,     // the same contents and label, at the same address
  moved,    // the same contents and label, at another address (aligned only)
  changed,  // the partners differ in contents or label, or both
  removed,  // only in OLD
  added,    // only in NEW
};

// One entry: OLD's row and NEW's (null where the entry has none).
struct WordEntry {
  const row_of_memory *old_row;
  const row_of_memory *new_row;
  WordChange change;
  // A moved word whose move no change beside it tells (the first of words
  // that moved together, after words that did not move so): shown as a
  // difference, its OLD line and its NEW line.
  bool move_begins;
};

// What differs, counted: a pair whose contents and label both changed
// counts in both; a word on one side only counts only there; a moved word
// is counted with its move (NEW's address less OLD's, in words).
struct WordSummary {
  long changed = 0;     // contents
  long removed = 0;     // only in OLD
  long added = 0;       // only in NEW
  long relabelled = 0;  // labels
  long moved = 0;
  long least_move = 0, most_move = 0;  // when any moved
  bool any() const { return changed + removed + added + relabelled + moved > 0; }
};

struct WordScript {
  WordEntry *entries = nullptr;
  size_t count = 0;
  WordSummary summary;
};

// The script of the words in [options.start, options.stop) of both memories
// (from create_memory, with the same number of segments), made as
// options.match says. False when out of memory.
bool compare_words(const DiffOptions &options, tq5_memory_segmented *old_memory,
                   tq5_memory_segmented *new_memory, WordScript *script);

void release_script(WordScript *script);

// Whether the entry shows as a difference ('-' and '+' lines) rather than
// as context.
inline bool entry_differs(const WordEntry &entry) {
  return (entry.change != WordChange::same && entry.change != WordChange::moved) || entry.move_begins;
}

// Whether the memories differ in the range at all; cheaper than a script.
bool words_differ(const DiffOptions &options, tq5_memory_segmented *old_memory,
                  tq5_memory_segmented *new_memory);

#endif
