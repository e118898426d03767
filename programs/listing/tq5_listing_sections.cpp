#include "tq5_listing_sections.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "tq5_escape.h"
#include "tq5_plural.h"
#include "tq5_section_text.h"

void begin_sections(SectionsView *view, FILE *out, OutputFormat format, bool terminal, bool escape_labels) {
  view->out = out;
  view->format = format;
  view->terminal = terminal;
  view->escape_labels = escape_labels;
  if (format == OutputFormat::json) {
    view->files.begin(out, "files", "  ");
    return;
  }
  write_section_title(out);
  putc('\n', out);
}

namespace {

// Begins the entry of OBJECT `path`, read from `file` (null when it could
// not be opened). False when there is no memory for it.
bool begin_file(void *context, const char *path, FILE *file) noexcept {
  SectionsView *view = static_cast<SectionsView *>(context);
  if (view->format == OutputFormat::text) return true;
  view->gathered = open_memstream(&view->gathered_text, &view->gathered_size);
  if (view->gathered == NULL) return false;
  view->warnings.begin(view->gathered, "warnings", "    ");
  view->listed_warnings = 0;
  view->more_warnings = 0;
  FILE *out = view->out;
  view->files.item();
  putc('{', out);
  write_json_member(out, "file", path, view->terminal);
  struct stat status;
  if (file != NULL && fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode))
    fprintf(out, ", \"bytes\": %lld, ", static_cast<long long>(status.st_size));
  else
    fputs(", \"bytes\": null, ", out);
  view->sections.begin(out, "sections", "    ");
  return true;
}

// A warning in JSON, among the first kListedWarnings or counted past them;
// a negative offset is none.
void list_warning(SectionsView *view, long offset, const char *warning) {
  if (view->listed_warnings == kListedWarnings) {
    ++view->more_warnings;
    return;
  }
  ++view->listed_warnings;
  view->warnings.item();
  if (offset >= 0)
    fprintf(view->gathered, "{\"offset\": %ld, \"text\": ", offset);
  else
    fputs("{\"offset\": null, \"text\": ", view->gathered);
  write_json_text(view->gathered, warning, false);
  putc('}', view->gathered);
}

// One piece of the file, with its warning (null for a regular piece).
void add_piece(void *context, const tq5_section *section, const char *warning) noexcept {
  SectionsView *view = static_cast<SectionsView *>(context);
  if (view->format == OutputFormat::text) {
    write_section_line(view->out, section, view->escape_labels);
    putc('\n', view->out);
    return;
  }
  view->sections.item();
  write_section_object(view->out, section, view->escape_labels);
  if (warning != NULL) list_warning(view, section->offset, warning);
}

// A warning of the whole file, which has no offset.
void add_file_warning(void *context, const char *warning) noexcept {
  SectionsView *view = static_cast<SectionsView *>(context);
  if (view->format == OutputFormat::json) list_warning(view, -1, warning);
}

// Ends the entry: the summary (in text, only when the file loaded), and
// `error` (null when the file loaded). False when the warnings gathered for
// JSON ran out of memory: the entry then shows none.
bool end_file(void *context, const char *path, const FileSummary &summary, const char *error) noexcept {
  SectionsView *view = static_cast<SectionsView *>(context);
  FILE *out = view->out;
  if (view->format == OutputFormat::text) {
    // A file that failed is reported on standard error alone: the modules'
    // own message may have just been written without a newline.
    if (error == NULL) {
      write_escaped(out, path, strlen(path), view->terminal);
      fprintf(out, ": %ld section%s, %ld word%s, %ld symbol%s, %ld warning%s\n", summary.pieces,
              plural(summary.pieces), summary.words, plural(summary.words), summary.symbols,
              plural(summary.symbols), summary.warnings, plural(summary.warnings));
    }
    return true;
  }
  view->sections.end();
  view->warnings.end();
  bool gathered = !ferror(view->gathered);
  // Closing the stream makes its text, which may find no memory either.
  gathered = fclose(view->gathered) == 0 && view->gathered_text != NULL && gathered;
  fprintf(out,
          ", %s, \"more_warnings\": %ld, \"error\": ", gathered ? view->gathered_text : "\"warnings\": []",
          gathered ? view->more_warnings : view->listed_warnings + view->more_warnings);
  free(view->gathered_text);
  view->gathered = NULL;
  view->gathered_text = NULL;
  write_json_text(out, error, view->terminal);
  putc('}', out);
  return gathered;
}

}  // namespace

ObjectWatcher sections_watcher(SectionsView *view) {
  ObjectWatcher watcher;
  watcher.context = view;
  watcher.begin = begin_file;
  watcher.piece = add_piece;
  watcher.file_warning = add_file_warning;
  watcher.end = end_file;
  return watcher;
}

void end_sections(SectionsView *view) {
  if (view->format == OutputFormat::json) view->files.end();
}
