#include "tq5_object_loading.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "tq5_plural.h"
#include "tq5_report.h"
#include "tq5_section_text.h"
#include "tq5_streams.h"

namespace {

// Equal segments in ascending address.
int segment_of(void *table, void *address) {
  return segment_of_address(static_cast<tq5_memory_segmented *>(table), *static_cast<uint16_t *>(address));
}

// The reading of one OBJECT, as the observer sees it.
struct ObjectReading {
  const char *program;
  const ObjectOptions *options;
  const ObjectWatcher *watcher;  // null: nobody else looks
  const char *name;              // in messages and to the watcher
  FILE *err;
  FileSummary summary;  // every piece counted for a watcher; without one, the warnings alone
  // Whether the file held a code, data or symbol section, told or not, and
  // where the last piece told ends.
  bool held_section = false;
  long told_end = 0;
};

// Warns about an irregular piece and tells the watcher, if any. The
// caller's errno is kept: it tells whether the loader ran out of memory.
__attribute__((noinline)) void observe_closely(ObjectReading *reading, const tq5_section *section) {
  int saved = errno;
  char text[kIrregularityRoom];
  bool irregular = describe_irregularity(section, text, sizeof text);
  if (irregular) {
    const long warnings = ++reading->summary.warnings;
    if (reading->options->warnings && warnings <= kListedWarnings)
      report(reading->err, "%s: %s: warning: byte 0x%04lX: %s", reading->program, reading->name,
             section->offset, text);
  }
  const ObjectWatcher *watcher = reading->watcher;
  if (watcher != NULL && watcher->piece != NULL)
    watcher->piece(watcher->context, section, irregular ? text : NULL);
  errno = saved;
}

// Counts the piece; a regular one that nobody else looks at needs no more.
void observe(const tq5_section *section, void *context) {
  ObjectReading *reading = static_cast<ObjectReading *>(context);
  FileSummary &summary = reading->summary;
  ++summary.pieces;
  if (section->kind == TQ5_CODE_SECTION || section->kind == TQ5_DATA_SECTION) summary.words += section->held;
  if (section->labelled) ++summary.symbols;
  // A piece not told before this one was a section held whole.
  reading->held_section = reading->held_section || section->offset != reading->told_end ||
                          section->kind == TQ5_CODE_SECTION || section->kind == TQ5_DATA_SECTION ||
                          section->kind == TQ5_SYMBOL_SECTION;
  reading->told_end = section->offset + section->size;
  const ObjectWatcher *watcher = reading->watcher;
  if ((watcher != NULL && watcher->piece != NULL) || section_is_irregular(section))
    observe_closely(reading, section);
}

// A warning of the file as a whole, counted, said unless -w (among the
// first kListedWarnings), and told.
void warn_of_file(ObjectReading *reading, const char *warning) {
  const long warnings = ++reading->summary.warnings;
  if (reading->options->warnings && warnings <= kListedWarnings)
    report(reading->err, "%s: %s: warning: %s", reading->program, reading->name, warning);
  const ObjectWatcher *watcher = reading->watcher;
  if (watcher != NULL && watcher->file_warning != NULL) watcher->file_warning(watcher->context, warning);
}

// The bytes left to read in `file` when it is a regular file, else -1.
long bytes_left(FILE *file) {
  struct stat status;
  const long at = ftell(file);
  if (at < 0 || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<long>(status.st_size) - at;
}

// Parses an opened OBJECT into `memory`. On failure writes why to `reason`
// and returns false; the stream is closed either way.
bool parse_object(ObjectReading *reading, FILE *file, tq5_memory_segmented *memory, char *reason,
                  size_t size) {
  errno = 0;
  // Without a watcher only the irregular pieces matter, and a code or data
  // section held whole is none: such sections cost no call, where the size
  // of the file tells whether it ended in one.
  const long left = reading->watcher == NULL ? bytes_left(file) : -1;
  int result = left < 0 ? parse_file_observed(file, memory, observe, reading)
                        : parse_file_observed_except_words(file, memory, observe, reading);
  if (left > reading->told_end) reading->held_section = true;
  if (result == 0) {
    // A word the table could not store is left out silently by the loader.
    if (errno != ENOMEM) return true;
    snprintf(reason, size, "out of memory");
    return false;
  }
  int why = errno;
  bool read_error = ferror(file) != 0;
  fclose(file);
  if (!read_error) end_module_message();
  if (read_error)
    snprintf(reason, size, "cannot read: %s", strerror(why));
  else if (why == ENOMEM)
    snprintf(reason, size, "out of memory");
  else
    snprintf(reason, size, "a symbol names an address that no code or data section filled");
  return false;
}

// Loads one OBJECT from `file` (null when it could not be opened, errno
// saying why); on failure writes why to `reason` and returns false.
bool load_reading(ObjectReading *reading, FILE *file, tq5_memory_segmented *memory, char *reason,
                  size_t size) {
  const ObjectWatcher *watcher = reading->watcher;
  if (file == NULL) {
    snprintf(reason, size, errno == ENOMEM ? "out of memory" : "cannot open: %s", strerror(errno));
    end_module_message();
  }
  if (watcher != NULL && watcher->begin != NULL && !watcher->begin(watcher->context, reading->name, file)) {
    if (file != NULL) fclose(file);
    snprintf(reason, size, "out of memory");
    return false;
  }
  bool loaded = file != NULL && parse_object(reading, file, memory, reason, size);
  if (loaded && !reading->held_section) warn_of_file(reading, kHoldsNoSection);
  const long warnings = reading->summary.warnings, more = warnings - kListedWarnings;
  if (reading->options->warnings && more > 0)
    report(reading->err, "%s: %s: %ld more warning%s not shown", reading->program, reading->name, more,
           plural(more));
  if (loaded && reading->options->strict && warnings > 0) {
    snprintf(reason, size, "malformed object file (%ld warning%s)", warnings, plural(warnings));
    loaded = false;
  }
  if (watcher != NULL && watcher->end != NULL &&
      !watcher->end(watcher->context, reading->name, reading->summary, loaded ? NULL : reason)) {
    snprintf(reason, size, "out of memory");
    loaded = false;
  }
  return loaded;
}

}  // namespace

tq5_memory_segmented *create_memory(long segments) {
  tq5_memory_segmented *memory = create_hash_table(static_cast<int>(segments), segment_of);
  if (memory == NULL) end_module_message();
  return memory;
}

int segment_of_address(const tq5_memory_segmented *memory, uint32_t address) {
  return static_cast<int>((address * static_cast<uint32_t>(memory->num_of_buckets)) >> 16);
}

const char *object_name(const char *path) { return strcmp(path, "-") == 0 ? "standard input" : path; }

bool load_object(const char *program, const ObjectOptions &options, const ObjectWatcher *watcher,
                 const char *path, tq5_memory_segmented *memory, FILE *err) {
  FILE *file = strcmp(path, "-") == 0 ? stdin : open_file(path);
  return load_opened_object(program, options, watcher, object_name(path), file, memory, err);
}

bool load_opened_object(const char *program, const ObjectOptions &options, const ObjectWatcher *watcher,
                        const char *name, FILE *file, tq5_memory_segmented *memory, FILE *err) {
  ObjectReading reading = {program, &options, watcher, name, err, FileSummary()};
  char reason[320];
  if (load_reading(&reading, file, memory, reason, sizeof reason)) return true;
  report_failure(err, program, reading.name, reason);
  return false;
}
