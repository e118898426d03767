// Two loaded memories compared as tq5_diff compares two object files: the
// words that differ and their counts, and its text and JSON written by its
// own writers. Plain C++, run with the interpreter's lock released.
#ifndef TQ5_PYTHON_DIFF_H
#define TQ5_PYTHON_DIFF_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tq5_diff_compare.h"
#include "tq5_python_memory.h"

// What tq5_diff's options say of the comparison and its text.
struct DiffRequest {
  long context = 3;  // -U
  uint32_t start = 0, stop = 0x10000;
  bool escape_labels = false;
  std::string old_name, new_name;  // the header's names of OLD and NEW
};

// The two memories as tq5_diff holds them: in equal segments, a copy of
// NEW made when the two were loaded with other segments.
class ComparedMemories {
 public:
  ComparedMemories(LoadedMemory *old_memory, LoadedMemory *new_memory);
  ~ComparedMemories();
  ComparedMemories(const ComparedMemories &) = delete;
  ComparedMemories &operator=(const ComparedMemories &) = delete;
  // False when out of memory.
  bool ready() const { return new_table_ != nullptr; }

  // Every address of [start, stop) that differs, with the two rows, and
  // the counts of tq5_diff --stat.
  bool differences(uint32_t start, uint32_t stop, std::vector<WordPair> *pairs, WordSummary *summary) const;

  // tq5_diff's text (with --stat's line when `stat`), or its JSON document
  // (--format=json). False when out of memory.
  bool text(const DiffRequest &request, bool stat, MemoryText *text) const;
  bool json(const DiffRequest &request, MemoryText *text) const;

 private:
  tq5_memory_segmented *old_table_;
  tq5_memory_segmented *new_table_;
  bool copied_;
};

#endif
