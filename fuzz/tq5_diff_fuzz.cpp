// libFuzzer target: arbitrary bytes as two object files, OLD and NEW,
// compared by tq5_diff's own code under options chosen by the first byte.
// It checks, against the two memories walked on their own:
//  - the text diff is empty exactly when the two memories and their labels
//    are equal in the address range;
//  - the text diff, read back (its labels escaped for a terminal, and so
//    unambiguous), turns OLD's memory into NEW's: every '-' and context line
//    is OLD's word, every '+' and context line NEW's, in ascending address,
//    each hunk headed by its first and last address;
//  - the JSON counts what the text counts;
//  - with --sections, every piece of each file is shown once, in its file's
//    order, and the layouts differ exactly when their rows (but for the
//    offsets) do.
// Input: a shape byte, OLD's length in two bytes (big-endian, cut to what
// is left), OLD, then NEW.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "tq5_diff_json.h"
#include "tq5_diff_layout.h"
#include "tq5_diff_layout_view.h"
#include "tq5_diff_text.h"
#include "tq5_disassembler.h"
#include "tq5_object_loading.h"
#include "tq5_section_text.h"

namespace {

FILE *null_stream;

// A memory as the walk of its own buckets gives it: contents and label
// (the bool says whether there is one) by address, in the range.
using Word = std::pair<uint16_t, std::pair<bool, std::string>>;
using Words = std::map<uint32_t, Word>;

Words words_of(tq5_memory_segmented *memory, uint32_t start, uint32_t stop) {
  Words words;
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next)
      if (row->address >= start && row->address < stop)
        words[row->address] = {row->contents, {row->label != NULL, row->label != NULL ? row->label : ""}};
  return words;
}

// One file: its memory and its pieces.
struct Side {
  tq5_memory_segmented *memory = NULL;
  Layout layout;
};

void load(Side *side, const uint8_t *data, size_t size) {
  side->memory = create_memory(4096);
  if (side->memory == NULL) abort();
  // fmemopen refuses a zero-sized buffer on some systems; an empty file is a valid object.
  static uint8_t empty;
  FILE *file = fmemopen(size > 0 ? const_cast<uint8_t *>(data) : &empty, size, "rb");
  if (file == NULL) abort();
  if (parse_file_observed(file, side->memory, keep_piece, &side->layout) != 0) fclose(file);
}

// The bytes of a label shown by the terminal rule: \\ and \xHH undone.
std::string unescaped(const std::string &shown) {
  std::string bytes;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      bytes += shown[i];
      continue;
    }
    check(i + 1 < shown.size(), "an escape is whole");
    if (shown[i + 1] == '\\') {
      bytes += '\\';
      ++i;
      continue;
    }
    check(shown[i + 1] == 'x' && i + 3 < shown.size(), "an escape is \\\\ or \\xHH");
    bytes += static_cast<char>(strtoul(shown.substr(i + 2, 2).c_str(), NULL, 16));
    i += 3;
  }
  return bytes;
}

// A word's line without its mark: "AAAA  CCCC[  ASSEMBLY][  \"LABEL\"]".
Word parsed_word(const std::string &line, uint32_t *address) {
  check(line.size() >= 10 && line.substr(4, 2) == "  ", "a word's line has its address and contents");
  *address = static_cast<uint32_t>(strtoul(line.substr(0, 4).c_str(), NULL, 16));
  uint16_t contents = static_cast<uint16_t>(strtoul(line.substr(6, 4).c_str(), NULL, 16));
  char assembly[TQ5_ASSEMBLY_SIZE] = "";
  disassemble_word(contents, assembly);
  const size_t label_at = 10 + 2 + 14 + 2;
  bool labelled = line.size() > label_at && line[label_at] == '"';
  std::string text = labelled ? line.substr(12, 14) : line.size() > 10 ? line.substr(12) : "";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  check(text == assembly, "a word's line has the disassembler's text of its word");
  if (!labelled) return {contents, {false, ""}};
  check(line.back() == '"' && line.size() > label_at + 1, "a label ends its line in quotes");
  return {contents, {true, unescaped(line.substr(label_at + 1, line.size() - label_at - 2))}};
}

// Applies the text diff to OLD's words, checking it on the way; returns
// what it makes of them.
Words applied(const std::string &text, const Words &old_words, const Words &new_words) {
  Words result = old_words;
  size_t at = 0;
  long previous = -1;  // the last address shown
  uint32_t hunk_last = 0;
  bool in_hunk = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    check(end != std::string::npos, "every line ends");
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("--- ", 0) == 0 || line.rfind("+++ ", 0) == 0) continue;
    if (line.rfind("@@ ", 0) == 0) {
      check(!in_hunk || previous == hunk_last, "a hunk ends at its last address");
      check(line.size() == 15 && line[7] == '-', "a hunk's header is @@ FIRST-LAST @@");
      uint32_t first = static_cast<uint32_t>(strtoul(line.substr(3, 4).c_str(), NULL, 16));
      hunk_last = static_cast<uint32_t>(strtoul(line.substr(8, 4).c_str(), NULL, 16));
      check(static_cast<long>(first) > previous && first <= hunk_last, "hunks ascend");
      previous = static_cast<long>(first) - 1;
      in_hunk = true;
      continue;
    }
    check(in_hunk && !line.empty(), "words are in hunks");
    uint32_t address;
    Word word = parsed_word(line.substr(1), &address);
    char mark = line[0];
    // A changed word's '+' line follows its '-' line at the same address.
    check(static_cast<long>(address) > previous || (mark == '+' && static_cast<long>(address) == previous),
          "the lines ascend");
    check(address <= hunk_last, "a hunk holds its words alone");
    previous = address;
    if (mark == '-' || mark == ' ') {
      auto found = old_words.find(address);
      check(found != old_words.end() && found->second == word, "a '-' or context line is OLD's word");
    }
    if (mark == '+' || mark == ' ') {
      auto found = new_words.find(address);
      check(found != new_words.end() && found->second == word, "a '+' or context line is NEW's word");
    }
    if (mark == '-') result.erase(address);
    if (mark == '+') result[address] = word;
    check(mark == '-' || mark == '+' || mark == ' ', "a line's mark is '-', '+' or ' '");
  }
  check(!in_hunk || previous == hunk_last, "the last hunk ends at its last address");
  return result;
}

// The row of a piece with its offset left out, so that rows compare.
void write_section_row(FILE *out, tq5_section piece) {
  piece.offset = 0;
  write_section_line(out, &piece, false);
}

// Whether two pieces show the same row but for their offsets.
bool same_row(const tq5_section &a, const tq5_section &b) {
  return written([&](FILE *out) { write_section_row(out, a); }) ==
         written([&](FILE *out) { write_section_row(out, b); });
}

void check_layouts(const Layout &old_layout, const Layout &new_layout, const DiffOptions &options) {
  Alignment alignment;
  if (!align_layouts(old_layout, new_layout, &alignment)) abort();
  size_t old_next = 0, new_next = 0;
  for (size_t i = 0; i < alignment.count; ++i) {
    const AlignedPiece &entry = alignment.entries[i];
    bool shows_old = entry.change == PieceChange::moved ? entry.at_old : entry.old_piece != NULL;
    bool shows_new = entry.change == PieceChange::moved ? !entry.at_old : entry.new_piece != NULL;
    check(!shows_old || entry.old_piece == &old_layout.pieces[old_next++],
          "OLD's pieces in order, once each");
    check(!shows_new || entry.new_piece == &new_layout.pieces[new_next++],
          "NEW's pieces in order, once each");
  }
  check(old_next == old_layout.count && new_next == new_layout.count, "every piece is shown");
  bool equal = old_layout.count == new_layout.count;
  for (size_t i = 0; equal && i < old_layout.count; ++i)
    equal = same_row(old_layout.pieces[i], new_layout.pieces[i]);
  check(equal == !alignment.differs(), "the layouts differ exactly when their rows do");
  DiffOutput output;
  output.out = null_stream;
  output.terminal = output.escape_labels = true;
  output.old_name = "old";
  output.new_name = "new";
  if (!write_layouts_text(options, alignment, output)) abort();
  write_layouts_json(alignment, output);
  release_alignment(&alignment);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  null_stream = quiet_streams();
  return null_stream == NULL;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const uint8_t shape = data[0];
  size_t old_size = static_cast<size_t>(data[1] << 8 | data[2]);
  if (old_size > size - 3) old_size = size - 3;
  Side old_side, new_side;
  load(&old_side, data + 3, old_size);
  load(&new_side, data + 3 + old_size, size - 3 - old_size);

  DiffOptions options;
  options.context = shape & 7;
  static const uint32_t kRanges[4][2] = {{0, 0x10000}, {1, 0x10000}, {0, 0xFFFF}, {0x7FFE, 0x8002}};
  options.start = kRanges[(shape >> 3) & 3][0];
  options.stop = kRanges[(shape >> 3) & 3][1];
  DiffOutput output;
  output.terminal = output.escape_labels = true;  // labels escaped: the text reads back unambiguously
  output.old_name = "old";
  output.new_name = "new";

  const Words old_words = words_of(old_side.memory, options.start, options.stop);
  const Words new_words = words_of(new_side.memory, options.start, options.stop);
  WordSummary summary;
  std::string text = written([&](FILE *out) {
    output.out = out;
    if (!write_words_text(options, old_side.memory, new_side.memory, output, &summary)) abort();
  });
  check(text.empty() == (old_words == new_words), "the diff is empty exactly when the memories are equal");
  check(summary.any() == !text.empty(), "the counts say what the text shows");
  check(applied(text, old_words, new_words) == new_words, "the diff turns OLD into NEW");

  if (shape & 32) {
    WordSummary counted;
    output.out = null_stream;
    write_words_json(options, old_side.memory, new_side.memory, output, &counted);
    check(counted.changed == summary.changed && counted.removed == summary.removed &&
              counted.added == summary.added && counted.relabelled == summary.relabelled,
          "the JSON counts what the text counts");
  }
  if ((shape & 64) && !old_side.layout.out_of_memory && !new_side.layout.out_of_memory)
    check_layouts(old_side.layout, new_side.layout, options);

  for (Side *side : {&old_side, &new_side}) {
    delete_table(side->memory);
    release_layout(&side->layout);
  }
  return 0;
}
