// One of the files tq5_diff compares, as it loaded: its memory, and what
// the options ask to keep of its reading: its pieces (--sections), the
// kind of section that loaded each address (--only), its warnings and why
// it failed (for JSON and --numstat).
#ifndef TQ5_DIFF_SIDES_H
#define TQ5_DIFF_SIDES_H

#include <stddef.h>
#include <stdio.h>

#include "tq5_buffer.h"
#include "tq5_diff_compare.h"
#include "tq5_diff_layout.h"
#include "tq5_diff_options.h"

// A warning kept: the file it is of (as messages name it), its piece's
// offset (-1 for one of the whole file), and its text at `text` in the
// report's texts.
struct SideWarning {
  const char *file;
  long offset;
  size_t text;
};

// What a file's loading said, for the writers: its name (as messages name
// it), its first kListedWarnings warnings and how many more, and why it failed (an empty
// reason when it did not; a failure of no file's, `failed_file` null).
struct LoadReport {
  const char *name = nullptr;
  Buffer<SideWarning> warnings;
  Buffer<char> texts;
  long more_warnings = 0;
  const char *failed_file = nullptr;
  char reason[320] = "";
  bool failed() const { return reason[0] != '\0'; }
};

struct Side {
  const char *path;  // as given: - for standard input
  tq5_memory_segmented *memory = nullptr;
  Layout layout;              // --sections
  Buffer<uint8_t> loaded_by;  // --only: a LoadedBy for each address
  LoadReport report;
  bool out_of_memory = false;  // what the reading kept ran out of memory
  explicit Side(const char *file) : path(file) { report.name = object_name(file); }
  Side(const Side &) = delete;
  Side &operator=(const Side &) = delete;
  ~Side() {
    if (memory != nullptr) delete_table(memory);
  }
  ComparedMemory compared() const { return {memory, loaded_by.size() > 0 ? loaded_by.data() : nullptr}; }
};

// Loads the file of `side` as every program loads an OBJECT, keeping what
// the options ask. False after reporting why on `err` (and keeping it in
// side->report).
bool load_side(const char *program, const DiffOptions &options, Side *side, FILE *err);

// Fails a loaded side for `reason` (no file's), reported on `err`; false.
bool fail_side(const char *program, Side *side, const char *reason, FILE *err);

#endif
