// A memory loaded as tq5_listing loads it, with what the loading saw, and
// the program's views of it written to text. Plain C++: the Python layer
// calls it with the interpreter's lock released.
#ifndef TQ5_PYTHON_MEMORY_H
#define TQ5_PYTHON_MEMORY_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tq5_hash.h"
#include "tq5_loader.h"
#include "tq5_object_loading.h"
#include "tq5_python_reading.h"

// One input of a load: a path to open, or bytes already in memory. Names and
// paths are bytes, as the file system has them.
struct Input {
  std::string name;  // as warnings and errors show it
  std::string path;  // opened when `data` is null
  const char *data = nullptr;
  size_t size = 0;
};

// What a writer puts in a stream, kept in memory: open() gives the stream,
// close() ends it, after which data() and size() hold its bytes until the
// MemoryText goes. False when out of memory or a write failed. The stream
// is fully buffered, as a program's standard output into a file is, so
// that its writers cost what they cost there.
class MemoryText {
 public:
  MemoryText() = default;
  MemoryText(const MemoryText &) = delete;
  MemoryText &operator=(const MemoryText &) = delete;
  ~MemoryText();
  FILE *open();
  bool close();
  const char *data() const { return buffer_ != nullptr ? buffer_ : ""; }
  size_t size() const { return size_; }

 private:
  static ssize_t append(void *self, const char *bytes, size_t size);
  FILE *stream_ = nullptr;
  char *buffer_ = nullptr;
  size_t size_ = 0, room_ = 0;
};

// A piece of a file as the loader told it; `section.name` points into
// `name` once the piece has its place.
struct Piece {
  size_t file;
  tq5_section section;
  std::string name;
  bool irregular = false;
  std::string warning;
};

// A warning of the loading, in the order the programs give them: of an
// irregular piece, at its byte offset, or of a whole file (offset -1), as
// kHoldsNoSection.
struct LoadedWarning {
  size_t file;
  long offset;
  std::string text;
};

// A file as it was read: `bytes` is the size of a regular file or of the
// bytes given, -1 for anything else.
struct LoadedFile {
  std::string name;
  long long bytes = -1;
  FileSummary summary;
};

// Why a load failed: the file (its index among the inputs; none when the
// memory could not be made), the program's reason, the modules' messages.
struct LoadFailure {
  bool failed = false;
  bool out_of_memory = false;
  long index = -1;
  std::string file, reason;
  std::vector<std::string> messages;
};

// What a memory's object file changes of its words, in any order (a later
// change of an address over an earlier): new contents (an address without a
// word gets one, of code), and new labels (none: the word's label is
// dropped).
struct WordChanges {
  std::vector<std::pair<uint16_t, uint16_t>> contents;
  std::vector<std::pair<uint16_t, std::optional<std::string>>> labels;
};

// The views of a memory, as the program's options select them.
struct ViewOptions {
  uint32_t start = 0, stop = 0x10000;
  bool every_instruction = false;  // -D
  bool escape_labels = false;
};

// A copy of `table` in `segments` segments, with its labels and texts; null
// when out of memory. The rows are added from the highest address down, so
// that each goes at the head of its list.
tq5_memory_segmented *copy_table(const tq5_memory_segmented *table, long segments);

class LoadedMemory {
 public:
  ~LoadedMemory();
  LoadedMemory(const LoadedMemory &) = delete;
  LoadedMemory &operator=(const LoadedMemory &) = delete;

  // Loads the inputs in order into one memory of `segments` segments and
  // disassembles it, as tq5_listing does, reading them through streams that
  // `interruption` may stop; null with `failure` said when a file fails
  // (or, with `strict`, draws a warning), memory runs out or the reading is
  // stopped.
  static LoadedMemory *load(const std::vector<Input> &inputs, long segments, bool strict,
                            const Interruption &interruption, LoadFailure *failure);

  // The memory with the walk's assembly texts; never changed once loaded.
  tq5_memory_segmented *table() const { return table_; }
  // Its words: all of them, or those at start <= address < stop.
  size_t words() const;
  size_t words(uint32_t start, uint32_t stop) const;
  const std::vector<LoadedFile> &files() const { return files_; }
  const std::vector<Piece> &pieces() const { return pieces_; }
  const std::vector<LoadedWarning> &warnings() const { return warnings_; }
  // The kind of section that last loaded each of the 65536 addresses, into
  // `loaded_by` (a LoadedBy of tq5_diff_compare.h each), as tq5_diff's
  // --only sees a file's words.
  void loaded_by(uint8_t *loaded_by) const;

  // Whether the two hold the same words: addresses, contents, labels and
  // assembly texts (whatever their segments).
  bool same_words(const LoadedMemory &other) const;

  // An object file that loads to this memory, with `changes`: a code
  // section for each run of words that code sections loaded (at most 65535
  // words each), a data section for each run of data words, then a symbol
  // for each label, in ascending address. With `all_code`, every word in
  // code sections (the words alone, whatever loaded them). False when out
  // of memory.
  bool object_file(const WordChanges &changes, bool all_code, std::vector<uint8_t> *object) const;

  // The program's text of each view, with its options; false when out of
  // memory. tq5_listing [-D] [--escape-labels], -t, --format=json [-t],
  // --sections [--format=json].
  bool listing(const ViewOptions &options, MemoryText *text);
  bool symbol_table(const ViewOptions &options, MemoryText *text) const;
  bool rows_json(const ViewOptions &options, bool symbols, MemoryText *text);
  bool sections(bool json, bool escape_labels, MemoryText *text) const;
  // tq5_listing --format=svg [--start-address --stop-address]: the map of
  // the memory in [start, stop), from the pieces as they were read.
  bool map(uint32_t start, uint32_t stop, MemoryText *text) const;

 private:
  LoadedMemory() = default;
  // The memory as the view needs it: itself, or a copy made once, with
  // every word's text or its labels escaped. Null when out of memory.
  tq5_memory_segmented *variant(bool every_instruction, bool escape_labels);

  tq5_memory_segmented *table_ = nullptr;
  mutable std::atomic<long> words_{-1};  // counted when first asked
  std::vector<LoadedFile> files_;
  std::vector<Piece> pieces_;
  std::vector<LoadedWarning> warnings_;
  std::mutex variants_lock_;
  tq5_memory_segmented *variants_[3] = {nullptr, nullptr, nullptr};
};

#endif
