#include "tq5_python_diff.h"

#include "tq5_diff_json.h"
#include "tq5_diff_options.h"
#include "tq5_diff_output.h"
#include "tq5_diff_text.h"

namespace {

DiffOptions diff_options(const DiffRequest &request) {
  DiffOptions options;
  options.context = request.context;
  options.start = request.start;
  options.stop = request.stop;
  options.color = DiffColor::never;
  return options;
}

DiffOutput diff_output(const DiffRequest &request, FILE *out) {
  DiffOutput output;
  output.out = out;
  output.escape_labels = request.escape_labels;
  output.old_name = request.old_name.c_str();
  output.new_name = request.new_name.c_str();
  return output;
}

}  // namespace

ComparedMemories::ComparedMemories(LoadedMemory *old_memory, LoadedMemory *new_memory)
    : old_table_(old_memory->table()), new_table_(new_memory->table()), copied_(false) {
  if (new_table_->num_of_buckets != old_table_->num_of_buckets) {
    new_table_ = copy_table(new_table_, old_table_->num_of_buckets);
    copied_ = true;
  }
}

ComparedMemories::~ComparedMemories() {
  if (copied_ && new_table_ != nullptr) delete_table(new_table_);
}

bool ComparedMemories::differences(uint32_t start, uint32_t stop, std::vector<WordPair> *pairs,
                                   WordSummary *summary) const {
  try {
    walk_words(old_table_, new_table_, start, stop, [&](const WordPair &pair) {
      if (summary->count(pair)) pairs->push_back(pair);
      return true;
    });
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool ComparedMemories::text(const DiffRequest &request, bool stat, MemoryText *text) const {
  FILE *out = text->open();
  if (out == nullptr) return false;
  DiffOptions options = diff_options(request);
  DiffOutput output = diff_output(request, out);
  WordSummary summary;
  if (!write_words_text(options, old_table_, new_table_, output, &summary)) return false;
  if (stat) write_words_stat(output, summary);
  return text->close();
}

bool ComparedMemories::json(const DiffRequest &request, MemoryText *text) const {
  FILE *out = text->open();
  if (out == nullptr) return false;
  WordSummary summary;
  write_words_json(diff_options(request), old_table_, new_table_, diff_output(request, out), &summary);
  return text->close();
}
