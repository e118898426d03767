#include "tq5_diff_run.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "tq5_diff_compare.h"
#include "tq5_diff_json.h"
#include "tq5_diff_layout.h"
#include "tq5_diff_layout_view.h"
#include "tq5_diff_options.h"
#include "tq5_diff_text.h"
#include "tq5_object_loading.h"
#include "tq5_output.h"
#include "tq5_report.h"
#include "tq5_streams.h"
#include "tq5_version.h"

namespace {

const char kProgram[] = "tq5_diff";

DiffStatus trouble(FILE *err, const char *file, const char *reason) {
  report_failure(err, kProgram, file, reason);
  return kTrouble;
}

// A write to standard output that failed; wanting memory is said as such.
DiffStatus cannot_write(FILE *err) {
  char reason[256];
  snprintf(reason, sizeof reason, errno == ENOMEM ? "out of memory" : "cannot write: %s", strerror(errno));
  return trouble(err, "standard output", reason);
}

// One of the two files: its memory, and with --sections its pieces.
struct Side {
  const char *path;
  tq5_memory_segmented *memory;
  Layout layout;
};

// Loads the file of `side` as every program loads an OBJECT.
DiffStatus load_side(const DiffOptions &options, Side *side, FILE *err) {
  side->memory = create_memory(kDefaultSegments);
  if (side->memory == NULL) return trouble(err, NULL, "out of memory");
  ObjectWatcher watcher = layout_watcher(&side->layout);
  if (!load_object(kProgram, options.loading, options.sections ? &watcher : NULL, side->path, side->memory,
                   err))
    return kTrouble;
  if (side->layout.out_of_memory) return trouble(err, object_name(side->path), "out of memory");
  return kSame;
}

void release_side(Side *side) {
  if (side->memory != NULL) delete_table(side->memory);
  release_layout(&side->layout);
}

// -q and -s: whether they differ, said or not.
DiffStatus briefly(const DiffOptions &options, const DiffOutput &output, bool differ) {
  if (differ && options.report == DiffReport::brief) write_brief(output);
  return differ ? kDiffer : kSame;
}

DiffStatus show_words(const DiffOptions &options, const Side &old_side, const Side &new_side,
                      const DiffOutput &output, FILE *err) {
  tq5_memory_segmented *a = old_side.memory, *b = new_side.memory;
  if (options.report != DiffReport::differences)
    return briefly(options, output, !walk_words(a, b, options.start, options.stop, [](const WordPair &pair) {
                     return !pair_differs(pair);
                   }));
  WordSummary summary;
  if (options.format == OutputFormat::json) {
    write_words_json(options, a, b, output, &summary);
  } else {
    if (!write_words_text(options, a, b, output, &summary)) return trouble(err, NULL, "out of memory");
    if (options.stat) write_words_stat(output, summary);
  }
  return summary.any() ? kDiffer : kSame;
}

DiffStatus show_layouts(const DiffOptions &options, const Side &old_side, const Side &new_side,
                        const DiffOutput &output, FILE *err) {
  Alignment alignment;
  if (!align_layouts(old_side.layout, new_side.layout, &alignment))
    return trouble(err, NULL, "out of memory");
  DiffStatus status = alignment.differs() ? kDiffer : kSame;
  if (options.report != DiffReport::differences) {
    briefly(options, output, alignment.differs());
  } else if (options.format == OutputFormat::json) {
    write_layouts_json(alignment, output);
  } else if (!write_layouts_text(options, alignment, output)) {
    status = trouble(err, NULL, "out of memory");
  } else if (options.stat) {
    write_layouts_stat(output, alignment);
  }
  release_alignment(&alignment);
  return status;
}

// Loads both files, then compares what the options say.
DiffStatus run(const DiffOptions &options, FILE *out, FILE *err, LineRecord *lines) {
  char *inputs[] = {const_cast<char *>(options.old_path), const_cast<char *>(options.new_path)};
  if (output_is_an_input("-", inputs, 2))
    return trouble(err, "standard output", "is also an input; not overwritten");
  DiffOutput output;
  output.out = out;
  output.terminal = isatty(fileno(out)) != 0;
  output.escape_labels = labels_escaped(options.loading, output.terminal);
  output.color =
      options.color == DiffColor::always || (options.color == DiffColor::on_terminal && output.terminal);
  output.old_name = object_name(options.old_path);
  output.new_name = object_name(options.new_path);
  output.lines = lines;
  Side old_side = {options.old_path, NULL, Layout()}, new_side = {options.new_path, NULL, Layout()};
  DiffStatus status = load_side(options, &old_side, err);
  if (status == kSame) status = load_side(options, &new_side, err);
  if (status == kSame)
    status = options.sections ? show_layouts(options, old_side, new_side, output, err)
                              : show_words(options, old_side, new_side, output, err);
  release_side(&old_side);
  release_side(&new_side);
  return status;
}

}  // namespace

int diff_main(int argc, char **argv, FILE *out, FILE *err, LineRecord *lines) {
  DiffOptions options;
  DiffStatus status = parse_diff_options(argc, argv, &options, err);
  if (status != kSame) return status;
  if (options.help)
    print_diff_help(out);
  else if (options.version)
    fputs("tq5_diff " TQ5_VERSION_STRING "\n", out);
  else
    status = run(options, out, err, lines);
  if (status != kTrouble && !flushed(out)) return cannot_write(err);
  return status;
}
