// libFuzzer target: arbitrary bytes as two object files, OLD and NEW,
// compared by tq5_diff's own code under options chosen by the first byte,
// aligned or address by address. It checks, against the two memories
// walked on their own:
//  - the text diff is empty exactly when the two memories and their labels
//    are equal in the address range;
//  - the text diff, read back (its labels escaped for a terminal, and so
//    unambiguous) and applied as patch applies a unified diff, turns OLD's
//    words into NEW's: every hunk header counts its lines and says where
//    they are among each file's words, every '-' and context line is OLD's
//    word at its address, every '+' and context line NEW's, a context line
//    shows both addresses exactly when they differ (never address by
//    address), and the range after the header covers the hunk's addresses;
//  - aligned, the script is the shortest for memories of up to 300 words
//    each, and a hunk's range takes OLD's>NEW's form only where a word in
//    it moved;
//  - with --sections, every piece of each file is shown once, in its file's
//    order, and the layouts differ exactly when their rows (but for the
//    offsets) do.
// The JSON documents, the map and the page are written too, for the
// sanitizers.
// Input: a shape byte, OLD's length in two bytes (big-endian, cut to what
// is left), OLD, then NEW.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "tq5_diff_html.h"
#include "tq5_diff_json.h"
#include "tq5_diff_layout.h"
#include "tq5_diff_layout_view.h"
#include "tq5_diff_map.h"
#include "tq5_diff_text.h"
#include "tq5_disassembler.h"
#include "tq5_object_loading.h"
#include "tq5_section_text.h"

namespace {

FILE *null_stream;
AssemblyTexts assembly;  // the words' texts, made once for every run

// A word as the walk of its memory's own buckets gives it.
struct Word {
  uint32_t address;
  uint16_t contents;
  bool labelled;
  std::string label;
  // The same word: contents and label, wherever it is.
  bool same(const Word &other) const {
    return contents == other.contents && labelled == other.labelled && label == other.label;
  }
};
using Words = std::vector<Word>;

Words words_of(tq5_memory_segmented *memory, uint32_t start, uint32_t stop) {
  Words words;
  for (int i = 0; i < memory->num_of_buckets; ++i)
    for (row_of_memory *row = memory->buckets[i]; row != NULL; row = row->next)
      if (row->address >= start && row->address < stop)
        words.push_back(
            {row->address, row->contents, row->label != NULL, row->label != NULL ? row->label : ""});
  std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) { return a.address < b.address; });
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

// The bytes of a label shown C-escaped for a terminal: \n \r \t \" \\ and
// \xHH undone.
std::string unescaped(const std::string &shown) {
  std::string bytes;
  for (size_t i = 0; i < shown.size(); ++i) {
    check(shown[i] != '"', "a quote inside a label is escaped");
    if (shown[i] != '\\') {
      bytes += shown[i];
      continue;
    }
    check(i + 1 < shown.size(), "an escape is whole");
    char letter = shown[++i];
    const char *letters = "nrt\"\\", *bytes_of = "\n\r\t\"\\";
    const char *found = strchr(letters, letter);
    if (found != NULL && letter != '\0') {
      bytes += bytes_of[found - letters];
      continue;
    }
    check(letter == 'x' && i + 2 < shown.size(), "an escape is a letter or \\xHH");
    bytes += static_cast<char>(strtoul(shown.substr(i + 1, 2).c_str(), NULL, 16));
    i += 2;
  }
  return bytes;
}

uint32_t hex(const std::string &text) { return static_cast<uint32_t>(strtoul(text.c_str(), NULL, 16)); }

// A word's line without its mark: "AAAA[>BBBB]  CCCC[  ASSEMBLY][  \"LABEL\"]";
// the addresses go to `first` and `second` (the same without '>').
Word parsed_word(const std::string &line, uint32_t *first, uint32_t *second, bool *moved) {
  size_t at = 4;
  check(line.size() >= 10, "a word's line has its address and contents");
  *first = *second = hex(line.substr(0, 4));
  *moved = line[4] == '>';
  if (*moved) {
    *second = hex(line.substr(5, 4));
    at = 9;
  }
  check(line.size() >= at + 6 && line.substr(at, 2) == "  ", "a word's line has its contents");
  uint16_t contents = static_cast<uint16_t>(hex(line.substr(at + 2, 4)));
  at += 6;
  char assembly[TQ5_ASSEMBLY_SIZE] = "";
  disassemble_word(contents, assembly);
  const size_t label_at = at + 2 + 14 + 2;
  bool labelled = line.size() > label_at && line[label_at] == '"';
  std::string text = labelled ? line.substr(at + 2, 14) : line.size() > at ? line.substr(at + 2) : "";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  check(text == assembly, "a word's line has the disassembler's text of its word");
  if (!labelled) return {0, contents, false, ""};
  check(line.back() == '"' && line.size() > label_at + 1, "a label ends its line in quotes");
  return {0, contents, true, unescaped(line.substr(label_at + 1, line.size() - label_at - 2))};
}

// A hunk's header "@@ -A,B +C,D @@ RANGE".
struct Header {
  size_t a, b, c, d;
  std::string range;
};

Header parsed_header(const std::string &line) {
  Header h;
  char range[64] = "";
  int got = sscanf(line.c_str(), "@@ -%zu,%zu +%zu,%zu @@ %63s", &h.a, &h.b, &h.c, &h.d, range);
  check(got == 5, "a hunk's header is @@ -A,B +C,D @@ RANGE");
  h.range = range;
  return h;
}

std::string range_text(long first, long last) {
  char text[16];
  snprintf(text, sizeof text, "%04lX-%04lX", first, last);
  return text;
}

// Applies the text diff to OLD's words as patch would, checking it on the
// way; returns what it makes of them.
Words applied(const std::string &text, const Words &old_words, const Words &new_words, bool by_address) {
  Words result;
  size_t at = 0, old_next = 0;  // OLD's words taken so far
  bool headed = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    check(end != std::string::npos, "every line ends");
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!headed) {
      check(line == "--- old", "the header names OLD");
      end = text.find('\n', at);
      check(end != std::string::npos && text.substr(at, end - at) == "+++ new", "the header names NEW");
      at = end + 1;
      headed = true;
      continue;
    }
    Header h = parsed_header(line);
    // Where the hunk's lines are: the word after A-th (B is 0), or the A-th.
    size_t old_at = h.b > 0 ? h.a - 1 : h.a, new_at = h.d > 0 ? h.c - 1 : h.c;
    check(old_at >= old_next && old_at <= old_words.size(), "hunks ascend among OLD's words");
    while (old_next < old_at) result.push_back(old_words[old_next++]);
    check(result.size() == new_at, "a hunk's place in NEW is where OLD's words bring it");
    size_t old_lines = 0, new_lines = 0;
    long old_first = -1, old_last = -1, new_first = -1, new_last = -1;
    bool moved = false;
    while (old_lines < h.b || new_lines < h.d) {
      end = text.find('\n', at);
      check(end != std::string::npos && end > at, "a hunk holds the lines its header counts");
      line = text.substr(at, end - at);
      at = end + 1;
      char mark = line[0];
      check(mark == ' ' || mark == '-' || mark == '+', "a line's mark is '-', '+' or ' '");
      uint32_t first, second;
      bool shifted;
      Word word = parsed_word(line.substr(1), &first, &second, &shifted);
      check(!shifted || mark == ' ', "only context shows two addresses");
      check(!(shifted && by_address), "address by address, nothing moves");
      if (mark != '+') {
        check(old_lines < h.b && old_next < old_words.size(), "a hunk holds the OLD words it counts");
        const Word &old_word = old_words[old_next++];
        check(old_word.same(word) && old_word.address == first, "a '-' or context line is OLD's word");
        if (old_first < 0) old_first = first;
        old_last = first;
        ++old_lines;
      }
      if (mark != '-') {
        check(new_lines < h.d && result.size() < new_words.size(), "a hunk holds the NEW words it counts");
        const Word &new_word = new_words[result.size()];
        check(new_word.same(word) && new_word.address == second, "a '+' or context line is NEW's word");
        check(mark != ' ' || shifted == (first != second),
              "a context word shows two addresses when it moved");
        if (new_first < 0) new_first = second;
        new_last = second;
        result.push_back(new_word);
        ++new_lines;
      }
      moved = moved || shifted;
    }
    size_t arrow = h.range.find('>');
    if (arrow != std::string::npos) {
      check(moved, "a hunk's range takes OLD's>NEW's form only where a word moved");
      check(h.range == range_text(old_first, old_last) + ">" + range_text(new_first, new_last),
            "a hunk that moves words covers OLD's addresses, then NEW's");
    } else {
      check(!moved, "a hunk with words of context that moved gives both ranges");
      long first = old_first < 0 || (new_first >= 0 && new_first < old_first) ? new_first : old_first;
      check(h.range == range_text(first, std::max(old_last, new_last)), "a hunk covers its addresses");
    }
  }
  while (old_next < old_words.size()) result.push_back(old_words[old_next++]);
  return result;
}

bool same_words(const Words &a, const Words &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i].same(b[i]) || a[i].address != b[i].address) return false;
  return true;
}

// The length of a longest common subsequence of the words (contents and
// label), for short sequences.
size_t common_length(const Words &a, const Words &b) {
  std::vector<size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j)
      next[j] = a[i - 1].same(b[j - 1]) ? row[j - 1] + 1 : std::max(row[j], next[j - 1]);
    std::swap(row, next);
  }
  return row[b.size()];
}

// The row of a piece with its offset left out, so that rows compare.
std::string section_row(const Layout &layout, size_t index) {
  tq5_section piece = layout_section(layout, index);
  piece.offset = 0;
  return written([&](FILE *out) { write_section_line(out, &piece, false); });
}

// Runs `write` with `output` gathered for `out`.
template <typename Write>
void gathered(DiffOutput *output, FILE *out, Write write) {
  Gathered gathering;
  if (!gathering.begin(out)) abort();
  output->out = &gathering;
  write();
  gathering.flush();
  output->out = NULL;
}

void check_layouts(const Layout &old_layout, const Layout &new_layout, const DiffOptions &options,
                   DiffOutput output) {
  Alignment alignment;
  if (!align_layouts(old_layout, new_layout, &alignment)) abort();
  size_t old_next = 0, new_next = 0, entries = 0;
  AlignedPlace place;
  AlignedPiece entry;
  while (next_aligned(alignment, &place, &entry)) {
    check(!shows_old(entry) || entry.old_piece == old_next++, "OLD's pieces in order, once each");
    check(!shows_new(entry) || entry.new_piece == new_next++, "NEW's pieces in order, once each");
    ++entries;
  }
  check(old_next == old_layout.count && new_next == new_layout.count, "every piece is shown");
  check(entries == alignment.count, "the entries are counted");
  bool equal = old_layout.count == new_layout.count;
  for (size_t i = 0; equal && i < old_layout.count; ++i)
    equal = section_row(old_layout, i) == section_row(new_layout, i);
  check(equal == !alignment.differs(), "the layouts differ exactly when their rows do");
  gathered(&output, null_stream, [&] {
    if (!write_layouts_text(options, alignment, output)) abort();
    write_layouts_json(alignment, output, -1);
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  null_stream = quiet_streams();
  return null_stream == NULL || !begin_assembly_texts(&assembly);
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
  const bool by_address = (shape & 128) != 0;
  options.match = by_address ? WordMatch::by_address : WordMatch::aligned;
  DiffOutput output;
  output.assembly = &assembly;
  output.terminal = output.escape_labels = true;  // labels escaped: the text reads back unambiguously
  output.old_name = "old";
  output.new_name = "new";

  const Words old_words = words_of(old_side.memory, options.start, options.stop);
  const Words new_words = words_of(new_side.memory, options.start, options.stop);
  WordScript script;
  if (!compare_words(options, old_side.memory, new_side.memory, &script)) abort();
  std::string text = written([&](FILE *out) {
    gathered(&output, out, [&] {
      if (!write_words_text(options, script, output)) abort();
    });
  });
  const bool equal = same_words(old_words, new_words);
  check(text.empty() == equal, "the diff is empty exactly when the memories are equal");
  check(script.summary.any() == !equal, "the counts say what the text shows");
  Words made = applied(text, old_words, new_words, by_address);
  check(made.size() == new_words.size(), "the diff turns OLD's words into NEW's");
  for (size_t i = 0; i < made.size(); ++i)
    check(made[i].same(new_words[i]), "the diff turns OLD's words into NEW's");
  // (The same memory makes no script at all.)
  if (!by_address && !equal && old_words.size() <= 300 && new_words.size() <= 300) {
    size_t common = common_length(old_words, new_words), kept = 0;
    for (size_t k = 0; k < script.count; ++k)
      kept += script.entries[k].change == WordChange::same || script.entries[k].change == WordChange::moved;
    check(kept == common, "the script is the shortest");
  }
  if (shape & 32)
    gathered(&output, null_stream, [&] {
      write_words_json(options, script, output, -1);
      if (!write_words_svg(options, script, {new_side.memory, nullptr}, output) ||
          !write_pair_html(options, script, output))
        abort();
    });
  release_script(&script);
  if ((shape & 64) && !old_side.layout.out_of_memory && !new_side.layout.out_of_memory)
    check_layouts(old_side.layout, new_side.layout, options, output);

  for (Side *side : {&old_side, &new_side}) delete_table(side->memory);
  return 0;
}
