/*
 * Turns the pieces the loader reports into either a text table or a JSON "files" array, written as
 * they arrive. The calls nest: begin_sections, then for each object begin_sections_file,
 * add_section per piece and end_sections_file, and last end_sections. SectionsView carries the
 * state between them. In JSON a piece goes straight to the output while its warning waits in a
 * memory stream, because two arrays of one object cannot be written to one stream at the same
 * time.
 */
#include "tq5_listing_sections.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "tq5_escape.h"
#include "tq5_section_text.h"

namespace {

// Shared by the title and the rows so that their columns line up. The widths are minimums: an
// offset from 0x100000000 on takes 11 characters and shifts the rest of its row.
const char kTitleFormat[] = "%-10s  %-6s  %-7s  %5s  %5s";

const char *plural(long count) { return count == 1 ? "" : "s"; }

// An unsigned 16-bit field as a JSON number, or null where the file ended first.
void json_field(FILE *out, const char *name, int present, unsigned value) {
  if (present)
    fprintf(out, ", \"%s\": %u", name, value);
  else
    fprintf(out, ", \"%s\": null", name);
}

}  // namespace

void write_section_line(FILE *out, const tq5_section *section, bool escape_names) {
  // The dashes stay where the file ended before that field, so a missing count differs from a
  // count of 0.
  char offset[24], address[8] = "-", count[8] = "-", held[24];
  snprintf(offset, sizeof offset, "0x%04lX", section->offset);
  if (section->has_address) snprintf(address, sizeof address, "%04X", section->address);
  if (section->has_count) snprintf(count, sizeof count, "%u", section->count);
  snprintf(held, sizeof held, "%ld", section->held);
  fprintf(out, kTitleFormat, offset, section_kind_name(section->kind), address, count, held);
  if (section->kind == TQ5_SYMBOL_SECTION && !section_cut_short(section)) {
    fputs("  ", out);
    // The length comes from held, so a zero byte inside a name does not end it.
    write_escaped(out, section->name, static_cast<size_t>(section->held), escape_names);
  }
}

void write_section_object(FILE *out, const tq5_section *section, bool escape_names) {
  // The has_ flags have a meaning for code, data and symbol pieces alone; stray words and a lone
  // byte get null for both fields.
  bool has_fields = section->kind != TQ5_STRAY_WORDS && section->kind != TQ5_LONE_BYTE;
  fprintf(out, "{\"offset\": %ld, \"kind\": \"%s\"", section->offset, section_kind_name(section->kind));
  json_field(out, "address", has_fields && section->has_address, section->address);
  json_field(out, "count", has_fields && section->has_count, section->count);
  fprintf(out, ", \"held\": %ld", section->held);
  if (section->kind == TQ5_SYMBOL_SECTION) {
    fputs(", \"name\": ", out);
    if (section_cut_short(section))
      fputs("null", out);
    else
      write_json_string(out, section->name, static_cast<size_t>(section->held), escape_names);
  }
  putc('}', out);
}

void begin_sections(SectionsView *view, FILE *out, OutputFormat format, bool terminal, bool escape_labels) {
  view->out = out;
  view->format = format;
  view->terminal = terminal;
  view->escape_labels = escape_labels;
  if (format == OutputFormat::json) {
    view->files.begin(out, "files", "  ");
    return;
  }
  fprintf(out, kTitleFormat, "offset", "kind", "address", "count", "held");
  fputs("  name\n", out);
}

bool begin_sections_file(SectionsView *view, const char *path, FILE *file) {
  if (view->format == OutputFormat::text) return true;
  // The stream keeps the addresses of these two fields, so the view must stay in place until
  // end_sections_file closes it. Failing here, before anything of the entry is written, leaves the
  // output without a half-made object; end_sections_file must not follow, as it needs the stream.
  view->gathered = open_memstream(&view->gathered_text, &view->gathered_size);
  if (view->gathered == NULL) return false;
  view->warnings.begin(view->gathered, "warnings", "    ");
  FILE *out = view->out;
  view->files.item();
  fputs("{\"file\": ", out);
  write_json_text(out, path, view->terminal);
  struct stat status;
  // Only a regular file has a meaningful st_size; a pipe or an unopened file gets null.
  if (file != NULL && fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode))
    fprintf(out, ", \"bytes\": %lld, ", static_cast<long long>(status.st_size));
  else
    fputs(", \"bytes\": null, ", out);
  view->sections.begin(out, "sections", "    ");
  return true;
}

void add_section(SectionsView *view, const tq5_section *section, const char *warning) {
  if (view->format == OutputFormat::text) {
    write_section_line(view->out, section, view->escape_labels);
    putc('\n', view->out);
    return;
  }
  view->sections.item();
  write_section_object(view->out, section, view->escape_labels);
  if (warning == NULL) return;
  view->warnings.item();
  // The offset repeats that of the piece, which ties the warning to its entry in "sections".
  fprintf(view->gathered, "{\"offset\": %ld, \"text\": ", section->offset);
  write_json_text(view->gathered, warning, false);
  putc('}', view->gathered);
}

bool end_sections_file(SectionsView *view, const char *path, const FileSummary &summary, const char *error) {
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
  // The error flag has to be read before fclose, which ends the stream's life.
  bool gathered = !ferror(view->gathered);
  // Closing the stream makes its text, which may find no memory either.
  gathered = fclose(view->gathered) == 0 && view->gathered_text != NULL && gathered;
  // The empty array keeps the object well formed when the gathered text was lost.
  fprintf(out, ", %s, \"error\": ", gathered ? view->gathered_text : "\"warnings\": []");
  free(view->gathered_text);
  view->gathered = NULL;
  view->gathered_text = NULL;
  write_json_text(out, error, view->terminal);
  putc('}', out);
  return gathered;
}

void end_sections(SectionsView *view) {
  // The brace that closes the whole document is left to the caller, which also wrote the opening
  // one.
  if (view->format == OutputFormat::json) view->files.end();
}
