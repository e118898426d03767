// Two loaded memories compared as tq5_diff compares two object files: its
// script of the words, made once, with what of it is differences and moves,
// and its text and JSON written from it by its own writers. Plain C++, run
// with the interpreter's lock released.
#ifndef TQ5_PYTHON_DIFF_H
#define TQ5_PYTHON_DIFF_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tq5_diff_options.h"
#include "tq5_diff_words.h"
#include "tq5_python_memory.h"

// What tq5_diff's options say of the comparison and its text.
struct DiffRequest {
  long context = 3;  // -U
  uint32_t start = 0, stop = 0x10000;
  bool by_address = false;            // --by-address
  bool labels = true;                 // false: --ignore-labels
  WordSource only = WordSource::any;  // --only
  bool escape_labels = false;
  std::string old_name, new_name;  // the header's names of OLD and NEW
};

// A run of words that moved together: its first entry in the script, and
// how many.
struct MoveRun {
  uint32_t first, count;
};

// The two memories compared: in equal segments, as tq5_diff holds them (a
// copy of NEW when the two were loaded with other segments), and the
// script of their words, whose rows stay theirs.
class ComparedMemories {
 public:
  ComparedMemories(const LoadedMemory &old_memory, const LoadedMemory &new_memory,
                   const DiffRequest &request);
  ~ComparedMemories();
  ComparedMemories(const ComparedMemories &) = delete;
  ComparedMemories &operator=(const ComparedMemories &) = delete;
  // False when out of memory.
  bool compared() const { return compared_; }
  const WordScript &script() const { return script_; }
  // The entries that JSON's "differences" holds (those shown as '-' and
  // '+' lines), by their places in the script, in its order; and each run
  // of moves, as JSON's "moves".
  const std::vector<uint32_t> &differences() const { return differences_; }
  const std::vector<MoveRun> &moves() const { return moves_; }

  // tq5_diff's text (with --stat's line when `stat`), or its JSON document
  // (--format=json). False when out of memory.
  bool text(bool stat, MemoryText *text) const;
  bool json(MemoryText *text) const;
  // tq5_diff --format=svg: the comparison's map. False when out of memory.
  bool map(MemoryText *text) const;

 private:
  bool compare(tq5_memory_segmented *old_table, tq5_memory_segmented *new_table);

  DiffRequest request_;
  const LoadedMemory &old_memory_, &new_memory_;  // kept alive by the caller, as the script's rows are
  tq5_memory_segmented *new_copy_ = nullptr;
  // With --only, the kind of section that loaded each address of each.
  std::vector<uint8_t> old_loaded_, new_loaded_;
  ComparedMemory old_side_ = {nullptr, nullptr}, new_side_ = {nullptr, nullptr};
  WordScript script_;
  std::vector<uint32_t> differences_;
  std::vector<MoveRun> moves_;
  bool compared_ = false;
};

#endif
