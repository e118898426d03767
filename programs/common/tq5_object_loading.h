// Loading OBJECT files into a memory, alike in every program: the loader's
// own reading of each file, its warnings, --strict, and the failure line
// with the program's name; whoever else looks at the pieces (a view of the
// sections, a comparison of layouts) is told them as they are read.
#ifndef TQ5_OBJECT_LOADING_H
#define TQ5_OBJECT_LOADING_H

#include <stdint.h>
#include <stdio.h>

#include "tq5_hash.h"
#include "tq5_loader.h"
#include "tq5_object_options.h"

// What one OBJECT gave.
struct FileSummary {
  long pieces = 0;
  long words = 0;    // words of code and data sections held
  long symbols = 0;  // symbols that labelled a word
  long warnings = 0;
};

// Who is told the reading of each OBJECT besides its memory, with
// `context`; any of the four may be null. They are called from the
// programs' code, which is built without exceptions: none may throw (a
// caller built with them says so by noexcept, and keeps its own failures).
struct ObjectWatcher {
  void *context = nullptr;
  // Before the file is read (`file` null when it could not be opened).
  // False when out of memory: the file then fails without being read.
  bool (*begin)(void *context, const char *name, FILE *file) noexcept = nullptr;
  // Each piece, after the loader has dealt with it, with its warning (null
  // for a regular piece; told whether or not -w silences it).
  void (*piece)(void *context, const tq5_section *section, const char *warning) noexcept = nullptr;
  // A warning of the file as a whole, after its pieces: kHoldsNoSection
  // (told whether or not -w silences it).
  void (*file_warning)(void *context, const char *warning) noexcept = nullptr;
  // After the file: what it gave, and why it failed (null when it loaded).
  // False when out of memory: the file then fails for that.
  bool (*end)(void *context, const char *name, const FileSummary &summary,
              const char *error) noexcept = nullptr;
};

// The warning of a file that loaded but holds no code, data or symbol
// section (none at all, or bytes that are none), with no byte offset:
// "PROGRAM: FILE: warning: holds no section".
const char kHoldsNoSection[] = "holds no section";

// The most warnings shown of one OBJECT: standard error has its first ones
// and a line that counts the rest, a view of its pieces lists as many, so
// that however irregular a file, what is said of it is bounded.
const long kListedWarnings = 1000;

// The segments of a memory unless the user says otherwise: 16 words each,
// so that loading walks short lists.
const long kDefaultSegments = 4096;

// A memory of `segments` equal segments (a power of two from 1 to 65536):
// segment k holds the addresses from k * 65536 / N up to the next segment's
// first, so the segments list the memory in ascending address. Null when
// out of memory, after ending the module's message.
tq5_memory_segmented *create_memory(long segments);

// The segment of `address` (below 0x10000) in a memory from create_memory.
int segment_of_address(const tq5_memory_segmented *memory, uint32_t address);

// The name by which OBJECT `path` is shown: "standard input" for "-".
const char *object_name(const char *path);

// Loads OBJECT `path` ("-": standard input) into `memory`, warning about
// irregular pieces and a file that holds no section on `err` as
// "PROGRAM: FILE: warning: ..." (unless -w; the first kListedWarnings, then
// "PROGRAM: FILE: N more warnings not shown"), and telling `watcher`
// (unless null). False after reporting
// "PROGRAM: FILE: REASON": it could not be opened or loaded, drew a warning
// with --strict, or memory ran out.
bool load_object(const char *program, const ObjectOptions &options, const ObjectWatcher *watcher,
                 const char *path, tq5_memory_segmented *memory, FILE *err);

// load_object for an OBJECT that the caller opened for reading: `file`
// (null when it could not be opened, errno then saying why; closed here
// whether or not it loads), shown as `name`.
bool load_opened_object(const char *program, const ObjectOptions &options, const ObjectWatcher *watcher,
                        const char *name, FILE *file, tq5_memory_segmented *memory, FILE *err);

#endif
