// The words of two memories compared, as a script of entries in order:
// either address by address, or aligned as two sequences of words in
// address order, so that a word inserted or deleted is one difference and
// the words after it keep their partners, at other addresses (moved).
#ifndef TQ5_DIFF_WORDS_H
#define TQ5_DIFF_WORDS_H

#include <stddef.h>
#include <stdint.h>

#include "tq5_diff_compare.h"
#include "tq5_diff_options.h"
#include "tq5_hash.h"

enum class WordChange : uint8_t {
  same,     // the same word, at the same address
  moved,    // the same word, at another address (aligned only)
  changed,  // the partners differ in contents or label, or both
  removed,  // only in OLD
  added,    // only in NEW
};

// One entry: OLD's row and NEW's (null where the entry has none). A writer
// walks them in order; what it shows of each follows from these fields
// alone.
struct WordEntry {
  const row_of_memory *old_row;
  const row_of_memory *new_row;
  WordChange change;
  // A changed pair whose labels differ (and labels are compared): the
  // contents may differ too.
  bool relabelled;
  // A moved word that begins or ends its run of moves (move_run): shown in
  // a hunk, as context, so that the text tells where each run of words
  // that moved together begins and ends.
  bool move_edge;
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
  long kept = 0;                       // words the same in both, where they were or moved
  long old_words = 0, new_words = 0;   // words compared in each
  bool any() const { return changed + removed + added + relabelled + moved > 0; }
};

// How much of the longer side the script keeps: its words kept (the same
// word in both, moved or not) as a percentage of the longer side's words,
// rounded down; 100 for two sides without words.
int similarity(const WordSummary &summary);

struct WordScript {
  WordEntry *entries = nullptr;
  size_t count = 0;
  WordSummary summary;
};

// The script of the words compared in [options.start, options.stop) of
// both memories (from create_memory, with the same number of segments),
// made as options.match says. False when out of memory.
bool compare_words(const DiffOptions &options, const ComparedMemory &old_side, const ComparedMemory &new_side,
                   WordScript *script);

// The same, every word of the range compared.
inline bool compare_words(const DiffOptions &options, tq5_memory_segmented *old_memory,
                          tq5_memory_segmented *new_memory, WordScript *script) {
  return compare_words(options, {old_memory, nullptr}, {new_memory, nullptr}, script);
}

void release_script(WordScript *script);

// Whether the entry shows as a difference ('-' and '+' lines) rather than
// as context.
inline bool entry_differs(const WordEntry &entry) {
  return entry.change != WordChange::same && entry.change != WordChange::moved;
}

// The move of an entry that holds both words: NEW's address less OLD's.
inline long entry_move(const WordEntry &entry) {
  return static_cast<long>(entry.new_row->address) - entry.old_row->address;
}

// The run of moves that begins at entry `first` (a moved one): the moved
// entries after it, one after another, that moved as far. Returns the
// entry past the run.
inline size_t move_run(const WordScript &script, size_t first) {
  const long by = entry_move(script.entries[first]);
  size_t end = first + 1;
  while (end < script.count && script.entries[end].change == WordChange::moved &&
         entry_move(script.entries[end]) == by)
    ++end;
  return end;
}

// Whether the memories differ in what is compared at all; cheaper than a
// script.
bool words_differ(const DiffOptions &options, const ComparedMemory &old_side, const ComparedMemory &new_side);

#endif
