/*
 * Loads one side of a comparison into a new memory and keeps the warnings and the failure reason
 * in its report for later display. load_side gives load_object a watcher whose callbacks share one
 * Reading, and through it the Side they fill. The piece and warning callbacks return nothing, so
 * running out of memory there is noted in the side's out_of_memory, which see_end answers with
 * false. The layout is finished and checked only after a successful load.
 */
#include "tq5_diff_sides.h"

#include <string.h>

#include "tq5_report.h"

namespace {

// A side's reading, as its watcher sees it; the layout's own watcher when
// the pieces are kept.
struct Reading {
  Side *side;
  bool keep_pieces, keep_warnings;
  ObjectWatcher layout;
};

// Reports the failure ("PROGRAM: [FILE: ]REASON") and keeps it; false.
bool fail(const char *program, Side *side, const char *file, const char *reason, FILE *err) {
  report_failure(err, program, file, reason);
  LoadReport &report = side->report;
  // Only the pointer is kept, so the name must outlive the report; the reason is copied, since
  // load_side passes a local buffer.
  report.failed_file = file;
  snprintf(report.reason, sizeof report.reason, "%s", reason);
  return false;
}

void keep_warning(Reading *reading, long offset, const char *warning) {
  LoadReport &report = reading->side->report;
  // Once kListedWarnings are kept, further ones are only counted.
  if (static_cast<long>(report.warnings.size()) == kListedWarnings) {
    ++report.more_warnings;
    return;
  }
  // An offset, not a pointer, because growing the buffer may move the texts; the + 1 keeps each
  // one's terminating null.
  const size_t at = report.texts.size();
  if (!report.texts.append(warning, strlen(warning) + 1) || !report.warnings.push({report.name, offset, at}))
    reading->side->out_of_memory = true;
}

void see_piece(void *context, const tq5_section *section, const char *warning) noexcept {
  Reading *reading = static_cast<Reading *>(context);
  if (reading->keep_pieces) reading->layout.piece(reading->layout.context, section, warning);
  Buffer<uint8_t> &loaded_by = reading->side->loaded_by;
  // Empty unless load_side sized it for --only.
  if (loaded_by.size() > 0) note_loaded_by(section, loaded_by.data());
  if (warning != NULL && reading->keep_warnings) keep_warning(reading, section->offset, warning);
}

void see_file_warning(void *context, const char *warning) noexcept {
  Reading *reading = static_cast<Reading *>(context);
  // Offset -1 marks a warning that belongs to no section.
  if (reading->keep_warnings) keep_warning(reading, -1, warning);
}

bool see_end(void *context, const char *, const FileSummary &, const char *error) noexcept {
  Side *side = static_cast<Reading *>(context)->side;
  if (error != NULL) {
    side->report.failed_file = side->report.name;
    snprintf(side->report.reason, sizeof side->report.reason, "%s", error);
  }
  return !side->out_of_memory;
}

}  // namespace

bool load_side(const char *program, const DiffOptions &options, Side *side, FILE *err) {
  side->memory = create_memory(kDefaultSegments);
  if (side->memory == NULL ||
      (options.only != WordSource::any && !side->loaded_by.resize(0x10000, kLoadedByNone)))
    return fail(program, side, NULL, "out of memory", err);
  Reading reading = {side, options.sections, options.format == OutputFormat::json,
                     layout_watcher(&side->layout)};
  ObjectWatcher watcher;
  watcher.context = &reading;
  watcher.piece = see_piece;
  watcher.file_warning = see_file_warning;
  watcher.end = see_end;
  LoadReport &report = side->report;
  if (!load_object(program, options.loading, &watcher, side->path, side->memory, err)) {
    // Reported by the loading; kept here unless it was the keeping that failed.
    if (!report.failed() || side->out_of_memory) {
      report.failed_file = report.name;
      snprintf(report.reason, sizeof report.reason, "out of memory");
    }
    return false;
  }
  finish_layout(&side->layout);
  // A separate buffer, because fail formats the reason into report.reason and snprintf must not
  // read from its own destination.
  char reason[sizeof report.reason];
  if (layout_failed(side->layout, reason, sizeof reason))
    return fail(program, side, report.name, reason, err);
  return true;
}

bool fail_side(const char *program, Side *side, const char *reason, FILE *err) {
  return fail(program, side, NULL, reason, err);
}
