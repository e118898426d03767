#include "tq5_diff_words.h"

#include <stdlib.h>

#include "tq5_diff_align.h"
#include "tq5_diff_compare.h"

namespace {

// A block of `count` items of `size` bytes; null when out of memory.
void *blocks(size_t count, size_t size) {
  if (count > SIZE_MAX / size) return NULL;
  return malloc(count > 0 ? count * size : 1);
}

// The script being made, and what it counts.
struct Maker {
  WordScript *script;
  // An entry, whose labels differ (`relabelled`) when it is a changed pair.
  void add(const row_of_memory *old_row, const row_of_memory *new_row, WordChange change,
           bool relabelled = false) {
    script->entries[script->count++] = {old_row, new_row, change, false};
    WordSummary &s = script->summary;
    switch (change) {
      case WordChange::changed:
        s.changed += old_row->contents != new_row->contents;
        s.relabelled += relabelled;
        break;
      case WordChange::removed:
        ++s.removed;
        break;
      case WordChange::added:
        ++s.added;
        break;
      case WordChange::moved: {
        long by = static_cast<long>(new_row->address) - old_row->address;
        if (s.moved == 0 || by < s.least_move) s.least_move = by;
        if (s.moved == 0 || by > s.most_move) s.most_move = by;
        ++s.moved;
        break;
      }
      case WordChange::same:
        break;
    }
  }
  // Two partners: the same word, where it was or moved, or changed.
  void pair(const row_of_memory *old_row, const row_of_memory *new_row) {
    bool relabelled = labels_differ(old_row, new_row);
    WordChange change = relabelled || old_row->contents != new_row->contents ? WordChange::changed
                        : old_row->address == new_row->address               ? WordChange::same
                                                                             : WordChange::moved;
    add(old_row, new_row, change, relabelled);
  }
};

bool by_address(const DiffOptions &options, tq5_memory_segmented *old_memory,
                tq5_memory_segmented *new_memory, WordScript *script) {
  script->entries = static_cast<WordEntry *>(blocks(options.stop - options.start, sizeof(WordEntry)));
  if (script->entries == NULL) return false;
  Maker maker = {script};
  walk_words(old_memory, new_memory, options.start, options.stop, [&](const WordPair &pair) {
    if (pair.old_row == NULL)
      maker.add(NULL, pair.new_row, WordChange::added);
    else if (pair.new_row == NULL)
      maker.add(pair.old_row, NULL, WordChange::removed);
    else
      maker.pair(pair.old_row, pair.new_row);
    return true;
  });
  return true;
}

// The rows of both memories in the range, each in ascending address.
struct Sequences {
  const row_of_memory **old_rows, **new_rows;
  size_t n, m;
};

// The rows of `memory` in [start, stop), in ascending address, into `rows`;
// returns how many.
size_t collect_rows(tq5_memory_segmented *memory, uint32_t start, uint32_t stop, const row_of_memory **rows) {
  size_t count = 0;
  const int last = segment_of_address(memory, stop - 1);
  for (int i = segment_of_address(memory, start); i <= last; ++i)
    for (const row_of_memory *row = search_address_from(memory->buckets[i], start);
         row != NULL && row->address < stop; row = row->next)
      rows[count++] = row;
  return count;
}

// FNV-1a of a label, or 0 for none.
uint32_t label_hash(const char *label) {
  if (label == NULL) return 0;
  uint32_t hash = 2166136261u;
  for (const unsigned char *byte = reinterpret_cast<const unsigned char *>(label); *byte != '\0'; ++byte)
    hash = (hash ^ *byte) * 16777619u;
  return hash;
}

// Numbers the words of old_rows[0..n) and new_rows[0..m) by class: the
// same word, the same number. Returns how many classes, or 0 when out of
// memory.
uint32_t number_classes(const row_of_memory *const *old_rows, size_t n, const row_of_memory *const *new_rows,
                        size_t m, uint32_t *old_classes, uint32_t *new_classes) {
  // A table of each class's number + 1 (0: free) by hash, kept at most half
  // full: it grows with the classes, which are often far fewer than the words.
  size_t size = 1024;
  uint32_t *slots = static_cast<uint32_t *>(calloc(size, sizeof(uint32_t)));
  const row_of_memory **firsts = static_cast<const row_of_memory **>(blocks(n + m, sizeof(row_of_memory *)));
  uint32_t *hashes = static_cast<uint32_t *>(blocks(n + m, sizeof(uint32_t)));
  uint32_t classes = 0;
  bool room = slots != NULL && firsts != NULL && hashes != NULL;
  auto grow = [&] {
    size_t bigger = size * 2;
    uint32_t *more = static_cast<uint32_t *>(calloc(bigger, sizeof(uint32_t)));
    if (more == NULL) return false;
    for (uint32_t c = 0; c < classes; ++c) {
      size_t at = (hashes[c] * 2654435761u) & (bigger - 1);
      while (more[at] != 0) at = (at + 1) & (bigger - 1);
      more[at] = c + 1;
    }
    free(slots);
    slots = more;
    size = bigger;
    return true;
  };
  auto number = [&](const row_of_memory *row) -> uint32_t {
    uint32_t hash = (row->contents * 2654435761u) ^ label_hash(row->label);
    for (size_t at = (hash * 2654435761u) & (size - 1);; at = (at + 1) & (size - 1)) {
      uint32_t slot = slots[at];
      if (slot == 0) break;
      if (hashes[slot - 1] == hash && same_word(firsts[slot - 1], row)) return slot - 1;
    }
    if (2 * (classes + 1) > size && !grow()) {
      room = false;
      return 0;
    }
    firsts[classes] = row;
    hashes[classes] = hash;
    size_t at = (hash * 2654435761u) & (size - 1);
    while (slots[at] != 0) at = (at + 1) & (size - 1);
    slots[at] = ++classes;
    return classes - 1;
  };
  for (size_t i = 0; room && i < n; ++i) old_classes[i] = number(old_rows[i]);
  for (size_t j = 0; room && j < m; ++j) new_classes[j] = number(new_rows[j]);
  free(slots);
  free(firsts);
  free(hashes);
  return room ? classes : 0;
}

// Marks the words of the middle, between the equal words at the start and
// the end, that the alignment deletes and inserts.
bool align_middle(const Sequences &s, size_t from, size_t n, size_t m, bool *old_changed, bool *new_changed) {
  if (n == 0 || m == 0) {
    for (size_t i = 0; i < n; ++i) old_changed[i] = true;
    for (size_t j = 0; j < m; ++j) new_changed[j] = true;
    return true;
  }
  uint32_t *old_classes = static_cast<uint32_t *>(blocks(n, sizeof(uint32_t)));
  uint32_t *new_classes = static_cast<uint32_t *>(blocks(m, sizeof(uint32_t)));
  uint32_t classes =
      old_classes != NULL && new_classes != NULL
          ? number_classes(s.old_rows + from, n, s.new_rows + from, m, old_classes, new_classes)
          : 0;
  bool aligned =
      classes > 0 && align_sequences(old_classes, n, new_classes, m, classes, old_changed, new_changed);
  free(old_classes);
  free(new_classes);
  return aligned;
}

// A run of words changed on one side alone, [run, *end), then the pair
// (*keep, *end): while the run's first word is the same word as the one
// after it, and pairing it with *keep instead keeps *keep's partner at its
// own address (as the word after it did not), the run goes one word on.
void slide_run(const row_of_memory *const *keep_rows, size_t keep_count, const bool *keep_changed,
               const row_of_memory *const *run_rows, size_t run_count, bool *run_changed, size_t run,
               size_t *keep, size_t *end) {
  while (run < *end && *keep < keep_count && *end < run_count && !keep_changed[*keep] && !run_changed[*end] &&
         same_word(run_rows[run], run_rows[*end]) && run_rows[run]->address == keep_rows[*keep]->address &&
         run_rows[*end]->address != keep_rows[*keep]->address) {
    run_changed[run++] = false;
    run_changed[(*end)++] = true;
    ++*keep;
  }
}

// Of equally short scripts, those that keep words where they were read
// best: the words inserted (or deleted) past those paired in a stretch
// slide on as slide_run says. (An appended copy of the last word is so the
// copy, not the last word moved.)
void slide_to_same_addresses(const Sequences &s, bool *old_changed, bool *new_changed) {
  size_t i = 0, j = 0;
  while (i < s.n || j < s.m) {
    if (i < s.n && j < s.m && !old_changed[i] && !new_changed[j]) {
      ++i, ++j;  // a pair
      continue;
    }
    size_t i_end = i, j_end = j;
    while (i_end < s.n && old_changed[i_end]) ++i_end;
    while (j_end < s.m && new_changed[j_end]) ++j_end;
    const size_t deleted = i_end - i, inserted = j_end - j;
    if (inserted > deleted)
      slide_run(s.old_rows, s.n, old_changed, s.new_rows, s.m, new_changed, j + deleted, &i_end, &j_end);
    else if (deleted > inserted)
      slide_run(s.new_rows, s.m, new_changed, s.old_rows, s.n, old_changed, i + inserted, &j_end, &i_end);
    i = i_end;
    j = j_end;
  }
}

// The entries: each word kept with its partner, and each stretch of words
// deleted and inserted between two kept ones paired in order, the rest only
// in OLD or only in NEW.
void make_entries(const Sequences &s, const bool *old_changed, const bool *new_changed, Maker *maker) {
  size_t i = 0, j = 0;
  while (i < s.n || j < s.m) {
    if (i < s.n && j < s.m && !old_changed[i] && !new_changed[j]) {
      maker->pair(s.old_rows[i++], s.new_rows[j++]);
      continue;
    }
    size_t i_end = i, j_end = j;
    while (i_end < s.n && old_changed[i_end]) ++i_end;
    while (j_end < s.m && new_changed[j_end]) ++j_end;
    for (; i < i_end && j < j_end; ++i, ++j) maker->pair(s.old_rows[i], s.new_rows[j]);
    for (; i < i_end; ++i) maker->add(s.old_rows[i], NULL, WordChange::removed);
    for (; j < j_end; ++j) maker->add(NULL, s.new_rows[j], WordChange::added);
  }
}

// Marks the moves that no insertion or deletion beside them tells: a moved
// word after one that moved otherwise (or did not), or first.
void mark_moves_begun(WordScript *script) {
  long before = 0;  // the move of the last word kept
  for (size_t k = 0; k < script->count; ++k) {
    WordEntry &entry = script->entries[k];
    if (entry.change != WordChange::same && entry.change != WordChange::moved) continue;
    long by = static_cast<long>(entry.new_row->address) - entry.old_row->address;
    WordChange previous = k > 0 ? script->entries[k - 1].change : WordChange::same;
    entry.move_begins = entry.change == WordChange::moved && by != before &&
                        previous != WordChange::removed && previous != WordChange::added;
    before = by;
  }
}

// The script of the two sequences, with room to mark each word changed;
// false when out of memory.
bool align_words(const Sequences &s, bool *old_changed, bool *new_changed, WordScript *script) {
  // The words equal at the start and at the end need no alignment.
  size_t start = 0, end = 0;
  bool moved = false;
  for (; start < s.n && start < s.m && same_word(s.old_rows[start], s.new_rows[start]); ++start)
    moved = moved || s.old_rows[start]->address != s.new_rows[start]->address;
  if (start == s.n && start == s.m && !moved) {
    // The same memory: nothing differs, nothing to tell.
    script->entries = static_cast<WordEntry *>(blocks(0, sizeof(WordEntry)));
    return script->entries != NULL;
  }
  while (end < s.n - start && end < s.m - start &&
         same_word(s.old_rows[s.n - 1 - end], s.new_rows[s.m - 1 - end]))
    ++end;
  const size_t n = s.n - start - end, m = s.m - start - end;
  script->entries = static_cast<WordEntry *>(blocks(s.n + s.m, sizeof(WordEntry)));
  if (script->entries == NULL || !align_middle(s, start, n, m, old_changed + start, new_changed + start))
    return false;
  slide_to_same_addresses(s, old_changed, new_changed);
  Maker maker = {script};
  make_entries(s, old_changed, new_changed, &maker);
  mark_moves_begun(script);
  return true;
}

bool aligned(const DiffOptions &options, tq5_memory_segmented *old_memory, tq5_memory_segmented *new_memory,
             WordScript *script) {
  const size_t room = options.stop - options.start;
  Sequences s = {static_cast<const row_of_memory **>(blocks(room, sizeof(row_of_memory *))),
                 static_cast<const row_of_memory **>(blocks(room, sizeof(row_of_memory *))), 0, 0};
  bool *old_changed = static_cast<bool *>(calloc(room + 1, 1)),
       *new_changed = static_cast<bool *>(calloc(room + 1, 1));
  bool made = s.old_rows != NULL && s.new_rows != NULL && old_changed != NULL && new_changed != NULL;
  if (made) {
    s.n = collect_rows(old_memory, options.start, options.stop, s.old_rows);
    s.m = collect_rows(new_memory, options.start, options.stop, s.new_rows);
    made = align_words(s, old_changed, new_changed, script);
  }
  free(s.old_rows);
  free(s.new_rows);
  free(old_changed);
  free(new_changed);
  return made;
}

}  // namespace

bool compare_words(const DiffOptions &options, tq5_memory_segmented *old_memory,
                   tq5_memory_segmented *new_memory, WordScript *script) {
  *script = WordScript();
  bool made = options.match == WordMatch::by_address ? by_address(options, old_memory, new_memory, script)
                                                     : aligned(options, old_memory, new_memory, script);
  if (!made) release_script(script);
  return made;
}

void release_script(WordScript *script) {
  free(script->entries);
  *script = WordScript();
}

bool words_differ(const DiffOptions &options, tq5_memory_segmented *old_memory,
                  tq5_memory_segmented *new_memory) {
  return !walk_words(old_memory, new_memory, options.start, options.stop,
                     [](const WordPair &pair) { return !pair_differs(pair); });
}
