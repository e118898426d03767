#include "tq5_diff_words.h"

#include <stdlib.h>

#include "tq5_buffer.h"
#include "tq5_diff_align.h"
#include "tq5_diff_classes.h"
#include "tq5_diff_slide.h"

namespace {

// A block of `count` items of `size` bytes; null when out of memory.
void *blocks(size_t count, size_t size) {
  if (count > SIZE_MAX / size) return NULL;
  return malloc(count > 0 ? count * size : 1);
}

// The script being made, and what it counts.
struct Maker {
  WordScript *script;
  bool labels;  // labels compared
  void add(const row_of_memory *old_row, const row_of_memory *new_row, WordChange change,
           bool relabelled = false) {
    script->entries[script->count++] = {old_row, new_row, change, relabelled, false};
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
        ++s.kept;
        break;
      }
      case WordChange::same:
        ++s.kept;
        break;
    }
  }
  // Two partners: the same word, where it was or moved, or changed.
  void pair(const row_of_memory *old_row, const row_of_memory *new_row) {
    bool relabelled = labels && labels_differ(old_row, new_row);
    WordChange change = relabelled || old_row->contents != new_row->contents ? WordChange::changed
                        : old_row->address == new_row->address               ? WordChange::same
                                                                             : WordChange::moved;
    add(old_row, new_row, change, relabelled);
  }
};

bool by_address(const DiffOptions &options, const ComparedMemory &old_side, const ComparedMemory &new_side,
                WordScript *script) {
  script->entries = static_cast<WordEntry *>(blocks(options.stop - options.start, sizeof(WordEntry)));
  if (script->entries == NULL) return false;
  Maker maker = {script, options.labels};
  WordSummary &s = script->summary;
  walk_compared(options, old_side, new_side, [&](const WordPair &pair) {
    s.old_words += pair.old_row != NULL;
    s.new_words += pair.new_row != NULL;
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

// The words compared of both memories in the range, each in ascending
// address, their classes and the alignment's marks.
struct Sequences {
  Buffer<const row_of_memory *> old_rows, new_rows;
  size_t n = 0, m = 0;
  Buffer<uint32_t> old_classes, new_classes;
  Buffer<bool> old_changed, new_changed;
  // Room for `room` words on each side; false when out of memory.
  bool begin(size_t room) {
    return old_rows.resize(room) && new_rows.resize(room) && old_classes.resize(room) &&
           new_classes.resize(room) && old_changed.resize(room + 1, false) &&
           new_changed.resize(room + 1, false);
  }
};

// The rows of `side` compared in [start, stop), in ascending address, into
// `rows`; returns how many.
size_t collect_rows(const DiffOptions &options, const ComparedMemory &side, const row_of_memory **rows) {
  tq5_memory_segmented *memory = side.memory;
  size_t count = 0;
  const int last = segment_of_address(memory, options.stop - 1);
  for (int i = segment_of_address(memory, options.start); i <= last; ++i)
    for (const row_of_memory *row = search_address_from(memory->buckets[i], options.start);
         row != NULL && row->address < options.stop; row = row->next)
      if (compared(options, side, row)) rows[count++] = row;
  return count;
}

// The entries: each word kept with its partner, and each stretch of words
// deleted and inserted between two kept ones paired in order, the rest only
// in OLD or only in NEW.
void make_entries(const Sequences &s, Maker *maker) {
  size_t i = 0, j = 0;
  while (i < s.n || j < s.m) {
    if (i < s.n && j < s.m && !s.old_changed[i] && !s.new_changed[j]) {
      maker->pair(s.old_rows[i++], s.new_rows[j++]);
      continue;
    }
    size_t i_end = i, j_end = j;
    while (i_end < s.n && s.old_changed[i_end]) ++i_end;
    while (j_end < s.m && s.new_changed[j_end]) ++j_end;
    for (; i < i_end && j < j_end; ++i, ++j) maker->pair(s.old_rows[i], s.new_rows[j]);
    for (; i < i_end; ++i) maker->add(s.old_rows[i], NULL, WordChange::removed);
    for (; j < j_end; ++j) maker->add(NULL, s.new_rows[j], WordChange::added);
  }
}

// Marks the first and the last entry of every run of moves.
void mark_move_edges(WordScript *script) {
  for (size_t k = 0; k < script->count;) {
    if (script->entries[k].change != WordChange::moved) {
      ++k;
      continue;
    }
    const size_t end = move_run(*script, k);
    script->entries[k].move_edge = script->entries[end - 1].move_edge = true;
    k = end;
  }
}

// Whether the two sequences hold the same words at the same addresses.
bool same_memory(const Sequences &s, bool labels) {
  if (s.n != s.m) return false;
  for (size_t i = 0; i < s.n; ++i)
    if (!same_word(s.old_rows[i], s.new_rows[i], labels) || s.old_rows[i]->address != s.new_rows[i]->address)
      return false;
  return true;
}

// The script of the two sequences; false when out of memory.
bool align_words(const DiffOptions &options, Sequences &s, WordScript *script) {
  WordSummary &summary = script->summary;
  summary.old_words = static_cast<long>(s.n);
  summary.new_words = static_cast<long>(s.m);
  if (same_memory(s, options.labels)) {
    // Nothing differs, nothing to tell.
    summary.kept = summary.old_words;
    script->entries = static_cast<WordEntry *>(blocks(0, sizeof(WordEntry)));
    return script->entries != NULL;
  }
  uint32_t classes;
  script->entries = static_cast<WordEntry *>(blocks(s.n + s.m, sizeof(WordEntry)));
  if (script->entries == NULL ||
      !number_classes(s.old_rows.data(), s.n, s.new_rows.data(), s.m, options.labels, s.old_classes.data(),
                      s.new_classes.data(), &classes) ||
      !align_sequences(s.old_classes.data(), s.n, s.new_classes.data(), s.m, classes, s.old_changed.data(),
                       s.new_changed.data()))
    return false;
  keep_in_place({s.old_classes.data(), s.old_rows.data(), s.old_changed.data(), s.n},
                {s.new_classes.data(), s.new_rows.data(), s.new_changed.data(), s.m});
  Maker maker = {script, options.labels};
  make_entries(s, &maker);
  mark_move_edges(script);
  return true;
}

bool aligned(const DiffOptions &options, const ComparedMemory &old_side, const ComparedMemory &new_side,
             WordScript *script) {
  Sequences s;
  if (!s.begin(options.stop - options.start)) return false;
  s.n = collect_rows(options, old_side, s.old_rows.data());
  s.m = collect_rows(options, new_side, s.new_rows.data());
  return align_words(options, s, script);
}

}  // namespace

int similarity(const WordSummary &summary) {
  const long longer = summary.old_words > summary.new_words ? summary.old_words : summary.new_words;
  return longer == 0 ? 100 : static_cast<int>(100 * summary.kept / longer);
}

bool compare_words(const DiffOptions &options, const ComparedMemory &old_side, const ComparedMemory &new_side,
                   WordScript *script) {
  *script = WordScript();
  bool made = options.match == WordMatch::by_address ? by_address(options, old_side, new_side, script)
                                                     : aligned(options, old_side, new_side, script);
  if (!made) release_script(script);
  return made;
}

void release_script(WordScript *script) {
  free(script->entries);
  *script = WordScript();
}

bool words_differ(const DiffOptions &options, const ComparedMemory &old_side,
                  const ComparedMemory &new_side) {
  return !walk_compared(options, old_side, new_side,
                        [&](const WordPair &pair) { return !pair_differs(pair, options.labels); });
}
