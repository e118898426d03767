// tq5_diff_pair: writes one of the pairs of object files that tq5_diff's
// benchmark compares (tools/diff_pairs.h), 65536 words a side unless said;
// and, when asked, the two as word dumps (a line a word, its contents and
// label) for GNU diff to compare.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diff_pairs.h"

namespace {

using diff_pairs::Words;

int write_object(const Words &words, const char *path) {
  const std::vector<uint8_t> bytes = diff_pairs::object(words);
  FILE *out = std::fopen(path, "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "tq5_diff_pair: %s: cannot write\n", path);
    return 1;
  }
  return 0;
}

int write_dump(const Words &words, const char *path) {
  FILE *out = std::fopen(path, "w");
  for (const diff_pairs::Word &word : words)
    if (out != nullptr) std::fprintf(out, "%04X %s\n", word.contents, word.label.c_str());
  if (out == nullptr || std::ferror(out) || std::fclose(out) != 0) {
    std::fprintf(stderr, "tq5_diff_pair: %s: cannot write\n", path);
    return 1;
  }
  return 0;
}

// The pair `name` with its number `n` (a count of edits, inserts or words);
// false for a name it does not know.
bool make_pair(const char *name, unsigned long n, Words *old_words, Words *new_words) {
  using namespace diff_pairs;
  const Words bench = bench_words(65536);
  if (std::strcmp(name, "disjoint") == 0) {
    *old_words = *new_words = bench;
    for (Word &word : *new_words) word.contents ^= 0x2000;  // groups no word of OLD is in
  } else if (std::strcmp(name, "random") == 0 || std::strcmp(name, "random16") == 0) {
    const uint32_t values = name[6] == '\0' ? 0 : 0x10000;
    *old_words = random_words(65536, values, 1);
    *new_words = random_words(65536, values, 2);
  } else if (std::strcmp(name, "reversed") == 0) {
    *old_words = bench;
    new_words->assign(bench.rbegin(), bench.rend());
  } else if (std::strcmp(name, "values") == 0 || std::strcmp(name, "values-apart") == 0) {
    // n values: NEW has 1,000 words more here and there, or is drawn apart.
    *old_words = random_words(65536 - 1000, static_cast<uint32_t>(n), 3);
    *new_words = name[6] == '\0' ? spread_inserts(*old_words, 1000, static_cast<uint32_t>(n), 4)
                                 : random_words(65536 - 1000, static_cast<uint32_t>(n), 4);
  } else if (std::strcmp(name, "block") == 0) {
    *old_words = bench;
    *new_words = block_moved(bench, 20000, 10000, 40000);
  } else if (std::strcmp(name, "inserts") == 0) {
    old_words->assign(bench.begin(), bench.end() - static_cast<long>(n));
    *new_words = spread_inserts(*old_words, n, 0, 5);
  } else if (std::strcmp(name, "edits") == 0) {
    *old_words = bench;
    *new_words = edited(bench, n, 6);
  } else if (std::strcmp(name, "labels") == 0) {
    *old_words = labelled(bench, "A");
    *new_words = labelled(bench, "B");
  } else if (std::strcmp(name, "crafted") == 0) {
    crafted_labels(bench, old_words, new_words);
  } else if (std::strcmp(name, "chain") == 0) {
    peeling_chain(static_cast<uint32_t>(n), old_words, new_words);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  char *end = nullptr;
  const bool dumps = argc == 7;
  const unsigned long n = argc == 5 || dumps ? std::strtoul(argv[2], &end, 10) : 0;
  Words old_words, new_words;
  if ((argc != 5 && !dumps) || *end != '\0' || n > 32767 || !make_pair(argv[1], n, &old_words, &new_words)) {
    std::fprintf(stderr,
                 "usage: tq5_diff_pair NAME N OLD NEW [OLD_DUMP NEW_DUMP]\n"
                 "NAME: disjoint, random, random16, reversed, block, labels, crafted (N unused),\n"
                 "values or values-apart (N values), inserts or edits (N of them), chain (N words).\n");
    return 2;
  }
  return write_object(old_words, argv[3]) || write_object(new_words, argv[4]) ||
         (dumps && (write_dump(old_words, argv[5]) || write_dump(new_words, argv[6])));
}
