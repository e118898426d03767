// What tq5_diff compares of two words, and the two memories walked together
// in ascending address: at every address, whether a word is there in each.
#ifndef TQ5_DIFF_COMPARE_H
#define TQ5_DIFF_COMPARE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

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

// Whether two rows hold the same word: the same contents and the same
// label, or none on both.
inline bool same_word(const row_of_memory *a, const row_of_memory *b) {
  return a->contents == b->contents && !labels_differ(a, b);
}

// Whether the address differs: a word on one side only, or other contents
// or another label.
bool pair_differs(const WordPair &pair);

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

#endif
