// What tq5_diff compares of two words, and the two memories walked together
// in ascending address: at every address, whether a word is there in each.
#ifndef TQ5_DIFF_COMPARE_H
#define TQ5_DIFF_COMPARE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "tq5_diff_options.h"
#include "tq5_hash.h"
#include "tq5_object_loading.h"

// An address at which OLD or NEW (or both) holds a word: the two rows,
// null where the word is absent.
struct WordPair {
  uint16_t address;
  const row_of_memory *old_row;
  const row_of_memory *new_row;
};

// Whether two rows' labels differ (one of them none, or another text).
inline bool labels_differ(const row_of_memory *a, const row_of_memory *b) {
  if (a->label == NULL || b->label == NULL) return a->label != b->label;
  return strcmp(a->label, b->label) != 0;
}

// Whether two rows hold the same word: the same contents and, when labels
// are compared, the same label, or none on both.
inline bool same_word(const row_of_memory *a, const row_of_memory *b, bool labels) {
  return a->contents == b->contents && (!labels || !labels_differ(a, b));
}

// Whether the address differs: a word on one side only, or another word.
inline bool pair_differs(const WordPair &pair, bool labels) {
  return pair.old_row == NULL || pair.new_row == NULL || !same_word(pair.old_row, pair.new_row, labels);
}

// The kind of section that last loaded an address, for --only.
enum LoadedBy : uint8_t { kLoadedByNone, kLoadedByCode, kLoadedByData };

// Notes in `loaded_by` (a LoadedBy for each of the 65536 addresses) the
// words that a code or data section held, at their addresses (which wrap
// from FFFF to 0000): told the pieces in the order they loaded, the last
// section to load an address decides.
inline void note_loaded_by(const tq5_section *section, uint8_t *loaded_by) {
  if (section->kind != TQ5_CODE_SECTION && section->kind != TQ5_DATA_SECTION) return;
  const uint8_t kind = section->kind == TQ5_CODE_SECTION ? kLoadedByCode : kLoadedByData;
  for (long k = 0; k < section->held; ++k) loaded_by[(section->address + k) & 0xFFFF] = kind;
}

// One memory as it is compared: its words, and unless null the kind of
// section that last loaded each of the 65536 addresses.
struct ComparedMemory {
  tq5_memory_segmented *memory;
  const uint8_t *loaded_by;
};

// Whether the word of `row` is compared: with --only, a word that the
// kind asked for loaded.
inline bool compared(const DiffOptions &options, const ComparedMemory &side, const row_of_memory *row) {
  if (options.only == WordSource::any || side.loaded_by == NULL) return true;
  return side.loaded_by[row->address] == (options.only == WordSource::code ? kLoadedByCode : kLoadedByData);
}

// Calls visit(pair) for every address in [start, stop) (stop at most
// 0x10000) at which either memory holds a word, in ascending address,
// until visit returns false; then returns false. The two memories come
// from create_memory with the same number of segments.
template <typename Visit>
bool walk_words(tq5_memory_segmented *old_memory, tq5_memory_segmented *new_memory, uint32_t start,
                uint32_t stop, Visit visit) {
  const int last = segment_of_address(old_memory, stop - 1);
  for (int i = segment_of_address(old_memory, start); i <= last; ++i) {
    const row_of_memory *a = search_address_from(old_memory->buckets[i], start);
    const row_of_memory *b = search_address_from(new_memory->buckets[i], start);
    if (a != NULL && a->address >= stop) a = NULL;
    if (b != NULL && b->address >= stop) b = NULL;
    while (a != NULL || b != NULL) {
      WordPair pair = {0, NULL, NULL};
      if (a != NULL && (b == NULL || a->address <= b->address)) pair.old_row = a;
      if (b != NULL && (a == NULL || b->address <= a->address)) pair.new_row = b;
      pair.address = pair.old_row != NULL ? a->address : b->address;
      if (pair.old_row != NULL) a = a->next != NULL && a->next->address < stop ? a->next : NULL;
      if (pair.new_row != NULL) b = b->next != NULL && b->next->address < stop ? b->next : NULL;
      if (!visit(pair)) return false;
    }
  }
  return true;
}

// walk_words over the words compared of each memory: an address whose word
// is not compared on one side has none there; one with none compared is
// passed over.
template <typename Visit>
bool walk_compared(const DiffOptions &options, const ComparedMemory &old_side, const ComparedMemory &new_side,
                   Visit visit) {
  return walk_words(old_side.memory, new_side.memory, options.start, options.stop, [&](WordPair pair) {
    if (pair.old_row != NULL && !compared(options, old_side, pair.old_row)) pair.old_row = NULL;
    if (pair.new_row != NULL && !compared(options, new_side, pair.new_row)) pair.new_row = NULL;
    return (pair.old_row == NULL && pair.new_row == NULL) || visit(pair);
  });
}

#endif
