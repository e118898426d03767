#include "tq5_listing_load.h"

#include <errno.h>
#include <string.h>

#include "tq5_loader.h"
#include "tq5_report.h"
#include "tq5_section_text.h"
#include "tq5_streams.h"

namespace {

// The reading of one OBJECT, as the observer sees it.
struct ObjectReading {
  const ListingOptions *options;
  const char *path;  // as given; "-" is standard input
  const char *name;  // in messages and in the sections
  FILE *err;
  SectionsView *sections;
  FileSummary summary;
};

// Counts the piece, warns about it when it is irregular and shows it. The
// caller's errno is kept: it tells whether the loader ran out of memory.
void observe(const tq5_section *section, void *context) {
  ObjectReading *reading = static_cast<ObjectReading *>(context);
  int saved = errno;
  FileSummary &summary = reading->summary;
  ++summary.pieces;
  if (section->kind == TQ5_CODE_SECTION || section->kind == TQ5_DATA_SECTION) summary.words += section->held;
  if (section->labelled) ++summary.symbols;
  char text[160];
  bool irregular = describe_irregularity(section, text, sizeof text);
  if (irregular) {
    ++summary.warnings;
    if (reading->options->warnings)
      report(reading->err, "tq5_listing: %s: warning: byte 0x%04lX: %s", reading->name, section->offset,
             text);
  }
  if (reading->sections != NULL) add_section(reading->sections, section, irregular ? text : NULL);
  errno = saved;
}

// Parses an opened OBJECT into `memory`. On failure writes why to `reason`
// and returns false; the stream is closed either way.
bool parse_object(ObjectReading *reading, FILE *file, tq5_memory_segmented *memory, char *reason,
                  size_t size) {
  errno = 0;
  if (parse_file_observed(file, memory, observe, reading) == 0) {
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

// Loads one OBJECT ("-": standard input); on failure writes why to
// `reason` and returns false.
bool load_object(ObjectReading *reading, tq5_memory_segmented *memory, char *reason, size_t size) {
  FILE *file = strcmp(reading->path, "-") == 0 ? stdin : open_file(reading->path);
  if (file == NULL) {
    snprintf(reason, size, errno == ENOMEM ? "out of memory" : "cannot open: %s", strerror(errno));
    end_module_message();
  }
  if (reading->sections != NULL && !begin_sections_file(reading->sections, reading->name, file)) {
    if (file != NULL) fclose(file);
    snprintf(reason, size, "out of memory");
    return false;
  }
  bool loaded = file != NULL && parse_object(reading, file, memory, reason, size);
  const long warnings = reading->summary.warnings;
  if (loaded && reading->options->strict && warnings > 0) {
    snprintf(reason, size, "malformed object file (%ld warning%s)", warnings, warnings == 1 ? "" : "s");
    loaded = false;
  }
  if (reading->sections != NULL &&
      !end_sections_file(reading->sections, reading->name, reading->summary, loaded ? NULL : reason)) {
    snprintf(reason, size, "out of memory");
    loaded = false;
  }
  return loaded;
}

}  // namespace

ListingStatus listing_failure(FILE *err, const char *file, const char *reason) {
  if (file != NULL)
    report(err, "tq5_listing: %s: %s", file, reason);
  else
    report(err, "tq5_listing: %s", reason);
  return kFailed;
}

ListingStatus load_objects(const ListingOptions &options, tq5_memory_segmented *memory,
                           SectionsView *sections, FILE *err) {
  for (int i = 0; i < options.object_count; ++i) {
    const char *path = options.objects[i];
    ObjectReading reading = {&options, path,     strcmp(path, "-") == 0 ? "standard input" : path,
                             err,      sections, FileSummary()};
    char reason[320];
    if (!load_object(&reading, memory, reason, sizeof reason))
      return listing_failure(err, reading.name, reason);
  }
  return kListed;
}
