/*
 * Compares two loaded memories word by word once, at construction, and then writes that one
 * comparison as text, JSON or a map as often as asked. The constructor brings both tables to the
 * same number of segments, and compare() makes the script and sorts its entries into differences
 * and runs of moves. The three outputs differ in the writer they hand to write_diff(), which sets
 * up the stream, the warnings and the options around it. They read the finished script, so
 * compared() has to be true before they are called.
 */
#include "tq5_python_diff.h"

#include "tq5_diff_json.h"
#include "tq5_diff_map.h"
#include "tq5_diff_options.h"
#include "tq5_diff_output.h"
#include "tq5_diff_sides.h"
#include "tq5_diff_text.h"

namespace {

// Serves both the comparison and each output, so the writers see the same range and matching that
// the script was made with.
DiffOptions diff_options(const DiffRequest &request) {
  DiffOptions options;
  options.context = request.context;
  options.start = request.start;
  options.stop = request.stop;
  options.match = request.by_address ? WordMatch::by_address : WordMatch::aligned;
  options.labels = request.labels;
  options.only = request.only;
  options.color = DiffColor::never;
  return options;
}

// The warnings of a loaded memory's files, as tq5_diff's JSON lists those
// of a file it loaded; false when out of memory.
bool report_warnings(const LoadedMemory &memory, LoadReport *report) {
  for (const LoadedWarning &warning : memory.warnings()) {
    // Past the limit only the count grows: were it 10, thirteen warnings would list ten and add 3
    // to more_warnings.
    if (static_cast<long>(report->warnings.size()) == kListedWarnings) {
      ++report->more_warnings;
      continue;
    }
    const size_t at = report->texts.size();
    if (!report->texts.append(warning.text.c_str(), warning.text.size() + 1) ||
        !report->warnings.push({memory.files()[warning.file].name.c_str(), warning.offset, at}))
      return false;
  }
  return true;
}

// Runs `write` with tq5_diff's output on `text`, as its run sets it up.
template <typename Write>
bool write_diff(const DiffRequest &request, const LoadedMemory &old_memory, const LoadedMemory &new_memory,
                MemoryText *text, Write write) {
  LoadReport old_report, new_report;
  if (!report_warnings(old_memory, &old_report) || !report_warnings(new_memory, &new_report)) return false;
  FILE *out = text->open();
  Gathered gathered;
  AssemblyTexts assembly;
  // An early return leaves the stream open in `text`, whose destructor closes it.
  if (out == nullptr || !gathered.begin(out) || !begin_assembly_texts(&assembly)) return false;
  DiffOutput output;
  output.out = &gathered;
  output.assembly = &assembly;
  output.escape_labels = request.escape_labels;
  output.old_name = request.old_name.c_str();
  output.new_name = request.new_name.c_str();
  output.old_report = &old_report;
  output.new_report = &new_report;
  bool written = write(diff_options(request), output);
  // What is gathered has to reach the stream before text->close() ends it.
  gathered.flush();
  // close() stands first so that the stream is closed even when `write` failed.
  return text->close() && written;
}

}  // namespace

ComparedMemories::ComparedMemories(const LoadedMemory &old_memory, const LoadedMemory &new_memory,
                                   const DiffRequest &request)
    : request_(request), old_memory_(old_memory), new_memory_(new_memory) {
  tq5_memory_segmented *old_table = old_memory.table(), *new_table = new_memory.table();
  if (new_table->num_of_buckets != old_table->num_of_buckets) {
    new_copy_ = copy_table(new_table, old_table->num_of_buckets);
    // compared_ is still false here, so the destructor leaves the script alone.
    if (new_copy_ == nullptr) return;
    new_table = new_copy_;
  }
  compared_ = compare(old_table, new_table);
}

bool ComparedMemories::compare(tq5_memory_segmented *old_table, tq5_memory_segmented *new_table) {
  try {
    // Without --only the vectors stay empty and the sides carry null. With it each has one byte
    // for each 16-bit address.
    if (request_.only != WordSource::any) {
      old_loaded_.resize(0x10000);
      new_loaded_.resize(0x10000);
      old_memory_.loaded_by(old_loaded_.data());
      new_memory_.loaded_by(new_loaded_.data());
    }
    old_side_ = {old_table, old_loaded_.empty() ? nullptr : old_loaded_.data()};
    new_side_ = {new_table, new_loaded_.empty() ? nullptr : new_loaded_.data()};
    if (!compare_words(diff_options(request_), old_side_, new_side_, &script_)) return false;
    const WordSummary &summary = script_.summary;
    differences_.reserve(
        static_cast<size_t>(summary.removed + summary.added + summary.changed + summary.relabelled));
    // Steps by one entry, or by a whole run of moves: a run at entries 5 to 8 is kept as {5, 4}
    // and the walk goes on at 9.
    for (size_t k = 0; k < script_.count;) {
      const WordEntry &entry = script_.entries[k];
      if (entry.change != WordChange::moved) {
        if (entry_differs(entry)) differences_.push_back(static_cast<uint32_t>(k));
        ++k;
        continue;
      }
      const size_t end = move_run(script_, k);
      moves_.push_back({static_cast<uint32_t>(k), static_cast<uint32_t>(end - k)});
      k = end;
    }
  } catch (const std::bad_alloc &) {
    // The destructor releases a script only when compared_ is true, so one half worked through is
    // released here.
    release_script(&script_);
    return false;
  }
  return true;
}

ComparedMemories::~ComparedMemories() {
  // The script goes before the copied table, whose rows it refers to.
  if (compared_) release_script(&script_);
  if (new_copy_ != nullptr) delete_table(new_copy_);
}

bool ComparedMemories::text(bool stat, MemoryText *text) const {
  return write_diff(request_, old_memory_, new_memory_, text,
                    [&](const DiffOptions &options, const DiffOutput &output) {
                      if (!write_words_text(options, script_, output)) return false;
                      if (stat) write_words_stat(options, output, script_.summary, nullptr);
                      return true;
                    });
}

bool ComparedMemories::json(MemoryText *text) const {
  return write_diff(request_, old_memory_, new_memory_, text,
                    [&](const DiffOptions &options, const DiffOutput &output) {
                      write_words_json(options, script_, output, -1);
                      return true;
                    });
}

// Needs new_side_ besides the script, so the table and vector behind that side must stay unchanged
// after compare().
bool ComparedMemories::map(MemoryText *text) const {
  return write_diff(request_, old_memory_, new_memory_, text,
                    [&](const DiffOptions &options, const DiffOutput &output) {
                      return write_words_svg(options, script_, new_side_, output);
                    });
}
