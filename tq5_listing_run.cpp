#include "tq5_listing_run.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "tq5_disassembler.h"
#include "tq5_hash.h"
#include "tq5_listing_load.h"
#include "tq5_listing_options.h"
#include "tq5_listing_sections.h"
#include "tq5_listing_views.h"
#include "tq5_streams.h"
#include "tq5_version.h"

namespace {

// Segment k holds the addresses k * (65536 / N) up to the next segment's
// first, so the buckets list memory in ascending address order.
int segment_of(void *table, void *address) {
  uint32_t segments = static_cast<uint32_t>(static_cast<tq5_memory_segmented *>(table)->num_of_buckets);
  return static_cast<int>((*static_cast<uint16_t *>(address) * segments) >> 16);
}

// Where the output goes: standard output, or the -o file once it is opened.
struct Output {
  const char *name;
  FILE *stream;
  bool escape;  // labels in text escaped
};

// Opens the output; a JSON document begins with it.
ListingStatus open_output(const ListingOptions &options, FILE *out, FILE *err, Output *output) {
  output->name = options.output != NULL ? options.output : "standard output";
  output->stream = options.output != NULL ? fopen(options.output, "w") : out;
  if (output->stream == NULL) {
    char reason[256];
    snprintf(reason, sizeof reason, "cannot write: %s", strerror(errno));
    return listing_failure(err, output->name, reason);
  }
  output->escape = options.escaping == LabelEscaping::always ||
                   (options.escaping == LabelEscaping::on_terminal && isatty(fileno(output->stream)));
  if (options.format == OutputFormat::json) putc('{', output->stream);
  return kListed;
}

// Flushes (and closes a -o file) and reports a write that failed.
ListingStatus close_output(const Output &output, FILE *out, FILE *err) {
  bool failed = fflush(output.stream) != 0 || ferror(output.stream) != 0;
  int reason = errno;
  if (output.stream != out && fclose(output.stream) != 0 && !failed) {
    failed = true;
    reason = errno;
  }
  if (!failed) return kListed;
  char text[256];
  snprintf(text, sizeof text, "cannot write: %s", strerror(reason));
  return listing_failure(err, output.name, text);
}

// Gives the loaded memory its assembly texts.
ListingStatus disassemble(const ListingOptions &options, tq5_memory_segmented *memory, FILE *err) {
  if (reverse_assemble(memory) != 0 || (options.disassemble_all && !disassemble_every_word(memory)))
    return listing_failure(err, NULL, "out of memory");
  return kListed;
}

// Writes the listing or the symbol table, after the sections if they were shown.
ListingStatus show_memory(const ListingOptions &options, tq5_memory_segmented *memory, const Output &output,
                          FILE *err) {
  FILE *stream = output.stream;
  if (options.format == OutputFormat::json) {
    if (options.sections) fputs(",\n", stream);
    if (options.symbols)
      write_symbols_json(options, memory, stream);
    else
      write_rows_json(options, memory, stream);
  } else if (options.symbols) {
    if (options.sections) putc('\n', stream);
    write_symbols(options, memory, output.escape, stream);
  } else {
    if (output.escape && !escape_every_label(memory)) return listing_failure(err, NULL, "out of memory");
    write_listing(options, memory, stream);
  }
  return kListed;
}

// The sections are shown as they are read, the listing or the symbol table
// once every OBJECT has loaded, so that a failed load leaves no -o file.
ListingStatus run(const ListingOptions &options, FILE *out, FILE *err) {
  tq5_memory_segmented *memory = create_hash_table(static_cast<int>(options.segments), segment_of);
  if (memory == NULL) {
    end_module_message();
    return listing_failure(err, NULL, "out of memory");
  }
  Output output = {NULL, NULL, false};
  ListingStatus status;
  if (options.sections) {
    SectionsView sections;
    status = open_output(options, out, err, &output);
    if (status == kListed) {
      begin_sections(&sections, output.stream, options.format, output.escape);
      status = load_objects(options, memory, &sections, err);
      end_sections(&sections);
    }
  } else {
    status = load_objects(options, memory, NULL, err);
  }
  if (status == kListed && (options.symbols || !options.sections)) {
    status = disassemble(options, memory, err);
    if (status == kListed && output.stream == NULL) status = open_output(options, out, err, &output);
    if (status == kListed) status = show_memory(options, memory, output, err);
  }
  if (output.stream != NULL) {
    if (options.format == OutputFormat::json) fputs("}\n", output.stream);
    ListingStatus closed = close_output(output, out, err);
    if (status == kListed) status = closed;
  }
  delete_table(memory);
  return status;
}

}  // namespace
int listing_main(int argc, char **argv, FILE *out, FILE *err) {
  ListingOptions options;
  ListingStatus status = parse_listing_options(argc, argv, &options, err);
  if (status != kListed) return status;
  if (options.help || options.version) {
    if (options.help)
      print_listing_help(out);
    else
      fputs("tq5_listing " TQ5_VERSION_STRING "\n", out);
    return fflush(out) == 0 ? kListed : kFailed;
  }
  return run(options, out, err);
}
