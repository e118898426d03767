// Two loaded memories compared as tq5_diff compares two object files: its
// script of the words, made once, and its text and JSON written from it by
// its own writers. Plain C++, run with the interpreter's lock released.
#ifndef TQ5_PYTHON_DIFF_H
#define TQ5_PYTHON_DIFF_H

#include <stdint.h>

#include <string>

#include "tq5_diff_words.h"
#include "tq5_python_memory.h"

// What tq5_diff's options say of the comparison and its text.
struct DiffRequest {
  long context = 3;  // -U
  uint32_t start = 0, stop = 0x10000;
  bool by_address = false;  // --by-address
  bool escape_labels = false;
  std::string old_name, new_name;  // the header's names of OLD and NEW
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

  // tq5_diff's text (with --stat's line when `stat`), or its JSON document
  // (--format=json). False when out of memory.
  bool text(bool stat, MemoryText *text) const;
  bool json(MemoryText *text) const;

 private:
  DiffRequest request_;
  const LoadedMemory &old_memory_, &new_memory_;  // kept alive by the caller, as the script's rows are
  tq5_memory_segmented *new_copy_ = nullptr;
  WordScript script_;
  bool compared_ = false;
};

#endif
