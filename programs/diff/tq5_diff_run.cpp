#include "tq5_diff_run.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tq5_buffer.h"
#include "tq5_diff_html.h"
#include "tq5_diff_json.h"
#include "tq5_diff_layout.h"
#include "tq5_diff_layout_view.h"
#include "tq5_diff_map.h"
#include "tq5_diff_numstat.h"
#include "tq5_diff_options.h"
#include "tq5_diff_sides.h"
#include "tq5_diff_text.h"
#include "tq5_diff_words.h"
#include "tq5_gathered.h"
#include "tq5_object_loading.h"
#include "tq5_output_target.h"
#include "tq5_report.h"
#include "tq5_streams.h"
#include "tq5_temporary.h"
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

// The name before a pair's --stat line: of one pair of many, the file that
// is not the reference's.
const char *stat_name(const DiffOutput &output) {
  if (!output.many) return NULL;
  return output.reference_is_old ? output.new_name : output.old_name;
}

// -q and -s: whether they differ, said or not.
DiffStatus briefly(const DiffOptions &options, const DiffOutput &output, bool differ) {
  if (differ && options.report == DiffReport::brief) write_brief(output);
  return differ ? kDiffer : kSame;
}

DiffStatus show_words(const DiffOptions &options, const Side &old_side, const Side &new_side,
                      const DiffOutput &output, FILE *err) {
  const ComparedMemory a = old_side.compared(), b = new_side.compared();
  if (options.report != DiffReport::differences) return briefly(options, output, words_differ(options, a, b));
  WordScript script;
  if (!compare_words(options, a, b, &script)) return trouble(err, NULL, "out of memory");
  DiffStatus status = script.summary.any() ? kDiffer : kSame;
  if (output.lines != NULL) output.lines->similarity = similarity(script.summary);
  if (options.numstat) {
    write_numstat(output, script.summary, status);
  } else if (options.format == OutputFormat::json) {
    write_words_json(options, script, output, output.many ? status : -1);
  } else if (options.format == OutputFormat::svg) {
    if (!write_words_svg(options, script, b, output)) status = trouble(err, NULL, "out of memory");
  } else if (options.format == OutputFormat::html) {
    if (!write_pair_html(options, script, output)) status = trouble(err, NULL, "out of memory");
  } else if (!write_words_text(options, script, output)) {
    status = trouble(err, NULL, "out of memory");
  } else if (options.stat) {
    write_words_stat(options, output, script.summary, stat_name(output));
  }
  release_script(&script);
  return status;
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
    write_layouts_json(alignment, output, output.many ? status : -1);
  } else if (!write_layouts_text(options, alignment, output)) {
    status = trouble(err, NULL, "out of memory");
  } else if (options.stat) {
    write_layouts_stat(output, alignment, stat_name(output));
  }
  // A name that could not be read back was shown empty: the pair is trouble.
  char reason[320];
  const Side *sides[] = {&old_side, &new_side};
  for (const Side *side : sides)
    if (layout_failed(side->layout, reason, sizeof reason))
      status = trouble(err, object_name(side->path), reason);
  return status;
}

DiffStatus show_pair(const DiffOptions &options, const Side &old_side, const Side &new_side,
                     const DiffOutput &output, FILE *err) {
  return options.sections ? show_layouts(options, old_side, new_side, output, err)
                          : show_words(options, old_side, new_side, output, err);
}

// Whether colour is for this output: asked for, or on a terminal that takes
// it (neither NO_COLOR set nor TERM=dumb).
bool in_color(const DiffOptions &options, bool terminal) {
  if (options.color != DiffColor::on_terminal) return options.color == DiffColor::always;
  const char *no_color = getenv("NO_COLOR"), *term = getenv("TERM");
  return terminal && (no_color == NULL || no_color[0] == '\0') && (term == NULL || strcmp(term, "dumb") != 0);
}

// Names the pair in `output`.
void name_pair(const Side &old_side, const Side &new_side, DiffOutput *output) {
  output->old_name = old_side.report.name;
  output->new_name = new_side.report.name;
  output->old_path = old_side.path;
  output->new_path = new_side.path;
  output->old_report = &old_side.report;
  output->new_report = &new_side.report;
}

// A pair that could not be compared, as JSON, --numstat and the page say
// it: for the failure of the side `failed` kept, or (null) for running out
// of memory.
DiffStatus failed_pair(const DiffOptions &options, const DiffOutput &output, const LoadReport *failed) {
  if (options.report != DiffReport::differences) return kTrouble;
  const char *reason = failed != NULL ? failed->reason : "out of memory";
  if (options.numstat)
    write_failed_numstat(output);
  else if (options.format == OutputFormat::json)
    write_failed_pair_json(output, failed != NULL ? failed->failed_file : NULL, reason);
  else if (options.format == OutputFormat::html)
    write_failed_pair_html(options, output, reason);
  return kTrouble;
}

// Loads `other`, one side of the pair whose other side is loaded, and
// compares the two.
DiffStatus load_and_compare(const DiffOptions &options, const Side &old_side, const Side &new_side,
                            Side *other, const DiffOutput &output, FILE *err) {
  if (!load_side(kProgram, options, other, err)) return failed_pair(options, output, &other->report);
  DiffStatus status = show_pair(options, old_side, new_side, output, err);
  return status == kTrouble ? failed_pair(options, output, NULL) : status;
}

// OLD and NEW, the two operands.
DiffStatus compare_two(const DiffOptions &options, DiffOutput &output, FILE *err) {
  Side old_side(options.operands[0]), new_side(options.operands[1]);
  name_pair(old_side, new_side, &output);
  if (!load_side(kProgram, options, &old_side, err)) return failed_pair(options, output, &old_side.report);
  return load_and_compare(options, old_side, new_side, &new_side, output, err);
}

// The page of many pairs: its table of every pair comes first, so each
// pair's section is held back in a temporary file until all are compared.
struct HeldReport {
  Buffer<PairResult> results;
  FILE *file = nullptr;
  Gathered sections;
  Gathered *shown = nullptr;  // where the page goes, while the sections are held back
  DiffOutput *output = nullptr;

  HeldReport() = default;
  HeldReport(const HeldReport &) = delete;
  HeldReport &operator=(const HeldReport &) = delete;
  ~HeldReport() {
    if (shown != NULL) output->out = shown;
    if (file != NULL) fclose(file);
  }

  // Begins holding the sections of `count` pairs, which `held` writes from
  // now on. False, with errno saying why, when it cannot.
  bool begin(int count, DiffOutput &held) {
    if (!results.resize(static_cast<size_t>(count), PairResult())) return false;
    file = scratch_file();
    if (file == NULL || !sections.begin(file)) return false;
    output = &held;
    shown = held.out;
    held.out = &sections;
    return true;
  }
  // Writes the page: its head, the table, then the sections held. False,
  // with errno saying why, when the sections could not be read back.
  bool finish(const DiffOptions &options, int count) {
    sections.flush();
    output->out = shown;
    shown = NULL;
    bool held = fflush(file) == 0 && !ferror(file) && fseek(file, 0, SEEK_SET) == 0;
    begin_html_report(options, *output, count);
    write_html_pairs(options, *output, results.data(), count);
    Gathered &out = *output->out;
    for (size_t read = Gathered::kRoom; held && read == Gathered::kRoom;) {
      char *room = out.room();
      read = fread(room, 1, Gathered::kRoom, file);
      out.done(room + read);
    }
    end_html_report(*output);
    return held && !ferror(file);
  }
};

// The page's sections could not be held back, or read back: said as the
// output rule says it of a file held back, "... in DIRECTORY: REASON".
DiffStatus held_back_failure(FILE *err, const char *what) {
  if (errno == ENOMEM) return trouble(err, NULL, "out of memory");
  report(err, "%s: standard output: %s %s: %s", kProgram, what, scratch_directory(), strerror(errno));
  return kTrouble;
}

// The reference against each operand in turn, as OLD (--from-file) or NEW
// (--to-file): the worst status of all, each pair compared whatever became
// of the others.
DiffStatus compare_many(const DiffOptions &options, DiffOutput &output, FILE *err) {
  Side reference(options.reference_path);
  if (!load_side(kProgram, options, &reference, err)) return kTrouble;
  const bool json =
      options.format == OutputFormat::json && !options.numstat && options.report == DiffReport::differences;
  const bool page = options.format == OutputFormat::html;
  output.many = true;
  output.reference_is_old = options.reference == Reference::from;
  HeldReport report;
  if (page && !report.begin(options.operand_count, output))
    return held_back_failure(err, "cannot make a temporary file in");
  static const char kBegin[] = "{\"comparisons\": [\n", kEnd[] = "]}\n";
  if (json) output.out->write(kBegin);
  DiffStatus worst = kSame;
  for (int i = 0; i < options.operand_count; ++i) {
    Side other(options.operands[i]);
    const Side &old_side = output.reference_is_old ? reference : other;
    const Side &new_side = output.reference_is_old ? other : reference;
    name_pair(old_side, new_side, &output);
    output.number = i + 1;
    output.result = page ? &report.results[static_cast<size_t>(i)] : NULL;
    DiffStatus status = load_and_compare(options, old_side, new_side, &other, output, err);
    if (page) report.results[static_cast<size_t>(i)].status = status;
    // Each pair's document ends its line, so that what is said of the next
    // begins a line of its own.
    const bool last = i + 1 == options.operand_count;
    if (json) output.out->write(last ? Literal("\n") : Literal(",\n"));
    if (status > worst) worst = status;
    // What is shown of a pair comes before the messages of the next.
    output.out->flush();
    fflush(output.out->stream());
  }
  if (json) output.out->write(kEnd);
  output.result = NULL;
  if (page && !report.finish(options, options.operand_count))
    worst = held_back_failure(err, "cannot read back a temporary file in");
  return worst;
}

// Whether standard output is a regular file that is also one of the inputs.
bool output_is_read(const DiffOptions &options, bool *out_of_memory) {
  int count = options.operand_count + (options.reference_path != NULL);
  Buffer<char *> inputs;
  *out_of_memory = !inputs.resize(static_cast<size_t>(count));
  if (*out_of_memory) return false;
  for (int i = 0; i < options.operand_count; ++i) inputs[i] = options.operands[i];
  if (options.reference_path != NULL) inputs[count - 1] = const_cast<char *>(options.reference_path);
  return output_is_an_input("-", inputs.data(), count);
}

// Loads the files and compares what the options say.
DiffStatus run(const DiffOptions &options, FILE *out, FILE *err, LineRecord *lines) {
  bool out_of_memory;
  if (output_is_read(options, &out_of_memory))
    return trouble(err, "standard output", "is also an input; not overwritten");
  if (out_of_memory) return trouble(err, NULL, "out of memory");
  Gathered gathered;
  AssemblyTexts assembly;
  if (!gathered.begin(out) || !begin_assembly_texts(&assembly)) return trouble(err, NULL, "out of memory");
  DiffOutput output;
  output.out = &gathered;
  output.assembly = &assembly;
  output.terminal = isatty(fileno(out)) != 0;
  output.escape_labels = labels_escaped(options.loading, output.terminal);
  output.color = in_color(options, output.terminal);
  output.lines = lines;
  DiffStatus status = options.reference == Reference::none ? compare_two(options, output, err)
                                                           : compare_many(options, output, err);
  gathered.flush();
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
