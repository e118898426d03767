#include "tq5_diff_classes.h"

#include <string.h>

#include "tq5_buffer.h"

namespace {

// The contents a word can hold.
const size_t kContentsValues = 0x10000;

// Below it, a run is sorted by insertion.
const size_t kInsertionRun = 12;

// A label's first 8 bytes as a number that orders as the label does, the
// bytes past its end 0.
uint64_t label_prefix(const char *label) {
  uint64_t prefix = 0;
  int at = 0;
  for (; at < 8 && label[at] != '\0'; ++at) prefix = prefix << 8 | static_cast<unsigned char>(label[at]);
  return at > 0 ? prefix << (8 * (8 - at)) : 0;  // (a shift by 64 bits is none)
}

// The words of both memories, OLD's then NEW's, by one index, and the
// prefixes of the labelled ones' labels.
struct Words {
  const row_of_memory *const *old_rows;
  const row_of_memory *const *new_rows;
  size_t n, m;
  const uint64_t *prefixes;
  const row_of_memory *at(uint32_t k) const { return k < n ? old_rows[k] : new_rows[k - n]; }
  // Labels ordered as strcmp orders them; past the prefixes, only where
  // both hold 8 bytes or more.
  bool before(uint32_t a, uint32_t b) const {
    if (prefixes[a] != prefixes[b]) return prefixes[a] < prefixes[b];
    const char *label_a = at(a)->label, *label_b = at(b)->label;
    return (prefixes[a] & 0xFF) != 0 && strcmp(label_a + 8, label_b + 8) < 0;
  }
};

// The class of each word by the same index.
struct ClassOf {
  uint32_t *old_classes, *new_classes;
  size_t n;
  uint32_t &operator[](uint32_t k) const { return k < n ? old_classes[k] : new_classes[k - n]; }
};

// Sorts the words `items` (of one contents) by label, keeping the order of
// equal ones, with `spare` room for as many: a merge sort, so that no
// labels make it worse than count times its logarithm comparisons.
void sort_by_label(const Words &words, uint32_t *items, uint32_t *spare, size_t count) {
  if (count <= kInsertionRun) {
    for (size_t i = 1; i < count; ++i) {
      uint32_t item = items[i];
      size_t at = i;
      for (; at > 0 && words.before(item, items[at - 1]); --at) items[at] = items[at - 1];
      items[at] = item;
    }
    return;
  }
  const size_t half = count / 2;
  sort_by_label(words, items, spare, half);
  sort_by_label(words, items + half, spare + half, count - half);
  size_t left = 0, right = half, out = 0;
  while (left < half && right < count)
    spare[out++] = words.before(items[right], items[left]) ? items[right++] : items[left++];
  while (left < half) spare[out++] = items[left++];
  while (right < count) spare[out++] = items[right++];
  memcpy(items, spare, count * sizeof *items);
}

// The working of one numbering.
struct Scratch {
  Buffer<uint32_t> by_contents;  // the class + 1 of an unlabelled word of each contents; 0: none yet
  Buffer<uint32_t> bucket_ends;  // the labelled words of each contents, as ends in `items`
  Buffer<uint32_t> items, spare;
  Buffer<uint64_t> prefixes;  // of each labelled word, by its index among both
};

// Numbers the labelled words: sorted by contents, then by label (their
// prefixes made on the way), each run of equal ones a class.
void number_labelled(const Words &words, Scratch &s, size_t labelled, const ClassOf &class_of,
                     uint32_t *classes) {
  const uint32_t total = static_cast<uint32_t>(words.n + words.m);
  for (uint32_t k = 0; k < total; ++k) {
    const row_of_memory *row = words.at(k);
    if (row->label == NULL) continue;
    ++s.bucket_ends[row->contents];
    s.prefixes[k] = label_prefix(row->label);
  }
  uint32_t end = 0;
  for (size_t c = 0; c < kContentsValues; ++c) {
    end += s.bucket_ends[c];
    s.bucket_ends[c] = end - s.bucket_ends[c];  // the bucket's start, for now
  }
  for (uint32_t k = 0; k < total; ++k)
    if (words.at(k)->label != NULL) s.items[s.bucket_ends[words.at(k)->contents]++] = k;
  uint32_t begin = 0;
  for (size_t c = 0; c < kContentsValues && begin < labelled; ++c) {
    const uint32_t bucket_end = s.bucket_ends[c];
    sort_by_label(words, s.items.data() + begin, s.spare.data(), bucket_end - begin);
    for (uint32_t at = begin; at < bucket_end; ++at) {
      if (at == begin || words.before(s.items[at - 1], s.items[at])) ++*classes;
      class_of[s.items[at]] = *classes - 1;
    }
    begin = bucket_end;
  }
}

// Numbers the words of `rows` that are numbered by their contents alone.
void number_unlabelled(const row_of_memory *const *rows, size_t count, bool labels, uint32_t *by_contents,
                       uint32_t *class_of, uint32_t *classes) {
  for (size_t i = 0; i < count; ++i) {
    if (labels && rows[i]->label != NULL) continue;
    uint32_t &known = by_contents[rows[i]->contents];
    if (known == 0) known = ++*classes;
    class_of[i] = known - 1;
  }
}

}  // namespace

bool number_classes(const row_of_memory *const *old_rows, size_t n, const row_of_memory *const *new_rows,
                    size_t m, bool labels, uint32_t *old_classes, uint32_t *new_classes, uint32_t *classes) {
  size_t labelled = 0;
  for (size_t i = 0; labels && i < n; ++i) labelled += old_rows[i]->label != NULL;
  for (size_t j = 0; labels && j < m; ++j) labelled += new_rows[j]->label != NULL;
  Scratch s;
  const bool room = s.by_contents.resize(kContentsValues, 0) &&
                    (labelled == 0 || (s.bucket_ends.resize(kContentsValues, 0) && s.items.resize(labelled) &&
                                       s.spare.resize(labelled) && s.prefixes.resize(n + m)));
  if (room) {
    *classes = 0;
    number_unlabelled(old_rows, n, labels, s.by_contents.data(), old_classes, classes);
    number_unlabelled(new_rows, m, labels, s.by_contents.data(), new_classes, classes);
    if (labelled > 0) {
      const Words words = {old_rows, new_rows, n, m, s.prefixes.data()};
      number_labelled(words, s, labelled, {old_classes, new_classes, n}, classes);
    }
  }
  return room;
}
