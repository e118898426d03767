#include "tq5_listing_run.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tq5_buffer.h"
#include "tq5_disassembler.h"
#include "tq5_hash.h"
#include "tq5_listing_map.h"
#include "tq5_listing_options.h"
#include "tq5_listing_sections.h"
#include "tq5_listing_views.h"
#include "tq5_object_loading.h"
#include "tq5_output.h"
#include "tq5_report.h"
#include "tq5_streams.h"
#include "tq5_version.h"

namespace {

const char kProgram[] = "tq5_listing";

// Reports "tq5_listing: [FILE: ]REASON" and returns kFailed.
ListingStatus failure(FILE *err, const char *file, const char *reason) {
  report_failure(err, kProgram, file, reason);
  return kFailed;
}

// Reports why the output cannot be opened or put in place; returns kFailed.
ListingStatus output_failure(FILE *err, const OutputFile &file) {
  report_output_failure(err, kProgram, &file);
  return kFailed;
}

// Where the output goes, and how bytes from outside are shown there.
struct Output {
  OutputFile file;
  bool terminal = false;       // it is a terminal: file names in it are escaped
  bool escape_labels = false;  // on a terminal, or as asked for
};

// A write that failed; wanting memory is said as such.
ListingStatus cannot_write(FILE *err, const char *name) {
  char reason[256];
  snprintf(reason, sizeof reason, errno == ENOMEM ? "out of memory" : "cannot write: %s", strerror(errno));
  return failure(err, name, reason);
}

// Opens the output (-o FILE, or standard output), before any OBJECT is
// read, so that a refusal comes before the work.
ListingStatus open_listing_output(const ListingOptions &options, FILE *out, FILE *err, Output *output) {
  const char *path = options.output != NULL ? options.output : "-";
  if (!open_output(&output->file, path, out, false)) return output_failure(err, output->file);
  output->terminal = output_on_terminal(&output->file);
  output->escape_labels = labels_escaped(options.loading, output->terminal);
  return kListed;
}

// Ends the output: puts it in place when everything went well, or gives a
// file up, leaving the old one as it was. A JSON document that began ends.
ListingStatus close_listing_output(const ListingOptions &options, ListingStatus status, bool begun,
                                   Output *output, FILE *err) {
  if (begun && options.format == OutputFormat::json) fputs("}\n", output->file.stream);
  if (status != kListed) {
    abandon_output(&output->file);
    return status;
  }
  if (commit_output(&output->file)) return kListed;
  return output_failure(err, output->file);
}

// Begins what is shown: a JSON document begins with it.
void begin_output(const ListingOptions &options, const Output &output) {
  if (options.format == OutputFormat::json) putc('{', output.file.stream);
}

// Loads the OBJECT files in the order given into `memory`, telling
// `watcher` (unless null). Stops at the first file that fails to load, or
// that draws a warning with --strict, after reporting it.
ListingStatus load_objects(const ListingOptions &options, tq5_memory_segmented *memory,
                           const ObjectWatcher *watcher, FILE *err) {
  for (int i = 0; i < options.object_count; ++i)
    if (!load_object(kProgram, options.loading, watcher, options.objects[i], memory, err)) return kFailed;
  return kListed;
}

// Gives the loaded memory its assembly texts.
ListingStatus disassemble(const ListingOptions &options, tq5_memory_segmented *memory, FILE *err) {
  if (reverse_assemble(memory) != 0 || (options.disassemble_all && disassemble_every_word(memory) != 0))
    return failure(err, NULL, "out of memory");
  return kListed;
}

// Writes the listing or the symbol table, after the sections if they were shown.
ListingStatus show_memory(const ListingOptions &options, tq5_memory_segmented *memory, const Output &output,
                          FILE *err) {
  FILE *stream = output.file.stream;
  if (options.format == OutputFormat::json) {
    if (options.sections) fputs(",\n", stream);
    bool written = options.symbols ? write_symbols_json(options, memory, output.escape_labels, stream)
                                   : write_rows_json(options, memory, output.escape_labels, stream);
    if (!written) return failure(err, NULL, "out of memory");
  } else if (options.symbols) {
    if (options.sections) putc('\n', stream);
    if (!write_symbols(options, memory, output.escape_labels, stream))
      return failure(err, NULL, "out of memory");
  } else {
    if (output.escape_labels && !escape_every_label(memory)) return failure(err, NULL, "out of memory");
    write_listing(options, memory, stream);
  }
  return kListed;
}

// The map of the memory: its words gathered as the files are read, drawn
// once every OBJECT has loaded.
ListingStatus draw_map(const ListingOptions &options, tq5_memory_segmented *memory, const Output &output,
                       FILE *err) {
  MemoryMap map;
  Buffer<const char *> names;
  if (!begin_memory_map(&map) || !names.resize(static_cast<size_t>(options.object_count)))
    return failure(err, NULL, "out of memory");
  for (int i = 0; i < options.object_count; ++i)
    names[static_cast<size_t>(i)] = object_name(options.objects[i]);
  ObjectWatcher watcher = memory_map_watcher(&map);
  ListingStatus status = load_objects(options, memory, &watcher, err);
  MemoryMapView view;
  view.start = options.start;
  view.stop = options.stop;
  view.files = names.data();
  view.file_count = options.object_count;
  if (status == kListed && !write_memory_map(map, memory, view, output.file.stream))
    status = failure(err, NULL, "out of memory");
  return status;
}

// The sections are shown as they are read, the listing or the symbol table
// once every OBJECT has loaded; a failed load leaves any -o file as it was.
ListingStatus run(const ListingOptions &options, FILE *out, FILE *err) {
  const char *path = options.output != NULL ? options.output : "-";
  if (output_is_an_input(path, options.objects, options.object_count))
    return failure(err, strcmp(path, "-") == 0 ? "standard output" : path,
                   "is also an input; not overwritten");
  Output output;
  ListingStatus status = open_listing_output(options, out, err, &output);
  if (status != kListed) return status;
  bool begun = false;
  tq5_memory_segmented *memory = create_memory(options.segments);
  if (memory == NULL) {
    status = failure(err, NULL, "out of memory");
  } else if (options.format == OutputFormat::svg) {
    status = draw_map(options, memory, output, err);
  } else if (options.sections) {
    begin_output(options, output);
    begun = true;
    SectionsView sections;
    begin_sections(&sections, output.file.stream, options.format, output.terminal, output.escape_labels);
    ObjectWatcher watcher = sections_watcher(&sections);
    status = load_objects(options, memory, &watcher, err);
    end_sections(&sections);
  } else {
    status = load_objects(options, memory, NULL, err);
  }
  if (status == kListed && options.format != OutputFormat::svg && (options.symbols || !options.sections)) {
    // A view pays only for what it shows: the symbol table has no assembly.
    if (!options.symbols) status = disassemble(options, memory, err);
    if (status == kListed && !begun) {
      begin_output(options, output);
      begun = true;
    }
    if (status == kListed) status = show_memory(options, memory, output, err);
  }
  status = close_listing_output(options, status, begun, &output, err);
  if (memory != NULL) delete_table(memory);
  return status;
}

}  // namespace

int listing_main(int argc, char **argv, FILE *out, FILE *err) {
  ListingOptions options;
  ListingStatus status = parse_listing_options(argc, argv, &options, err);
  if (status != kListed) return status;
  if (!options.help && !options.version) return run(options, out, err);
  if (options.help)
    print_listing_help(out);
  else
    fputs("tq5_listing " TQ5_VERSION_STRING "\n", out);
  return flushed(out) ? kListed : cannot_write(err, "standard output");
}
