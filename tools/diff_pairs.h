// The pairs of memories that tq5_diff's benchmark and its tests compare:
// words from few values with words inserted here and there, random words,
// a memory reversed or a block of it moved, edits, labels alone changed
// (plainly, or crafted to fall together in a hash of contents and label),
// and a chain in which each anchor found uncovers the next. Each memory is
// words from an address, laid out as code sections (tq5_image's writer).
#ifndef TQ5_TOOLS_DIFF_PAIRS_H
#define TQ5_TOOLS_DIFF_PAIRS_H

#include <cstdint>
#include <string>
#include <vector>

#include "bench_image.h"

namespace diff_pairs {

struct Word {
  uint16_t contents;
  std::string label;  // empty: none
};
using Words = std::vector<Word>;

// Repeatable pseudo-random numbers (xorshift).
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed != 0 ? seed : 1) {}
  uint32_t below(uint32_t bound) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ % bound;
  }

 private:
  uint32_t state_;
};

// The object file of `words` from `start`: code sections of up to 4096
// words, then a symbol for each labelled word.
inline std::vector<uint8_t> object(const Words &words, uint16_t start = 0) {
  std::vector<uint8_t> out;
  for (size_t first = 0; first < words.size(); first += 4096) {
    std::vector<uint16_t> section;
    for (size_t i = first; i < words.size() && i < first + 4096; ++i) section.push_back(words[i].contents);
    object_writer::put_section(out, object_writer::kCode, static_cast<uint16_t>(start + first), section);
  }
  for (size_t i = 0; i < words.size(); ++i)
    if (!words[i].label.empty())
      object_writer::put_symbol(out, static_cast<uint16_t>(start + i), words[i].label);
  return out;
}

// The benchmark's image (tools/bench_image.h) as words: arithmetic and
// logic words of 8192 values, each 64th labelled.
inline Words bench_words(size_t count) {
  Words words;
  for (uint32_t address = 0; address < count; ++address)
    words.push_back(
        {static_cast<uint16_t>((address % 2 == 0 ? 0x1000 : 0x5000) | ((address * 0x9E37u) & 0x0FFF)),
         address % 64 == 0 ? "L" + std::to_string(address) : ""});
  return words;
}

// `count` words drawn from `values` values (0 to values - 1), or from the
// benchmark image's values when `values` is 0.
inline Words random_words(size_t count, uint32_t values, uint32_t seed) {
  Random random(seed);
  const Words bench = bench_words(8192);
  Words words;
  for (size_t i = 0; i < count; ++i)
    words.push_back(
        {values > 0 ? static_cast<uint16_t>(random.below(values)) : bench[random.below(8192)].contents, ""});
  return words;
}

// `words` with `count` words drawn as random_words draws them inserted, one
// every words.size() / (count + 1).
inline Words spread_inserts(const Words &words, size_t count, uint32_t values, uint32_t seed) {
  const Words drawn = random_words(count, values, seed);
  const size_t every = words.size() / (count + 1);
  Words out;
  for (size_t i = 0, inserted = 0; i < words.size(); ++i) {
    if (i > 0 && i % every == 0 && inserted < count) out.push_back(drawn[inserted++]);
    out.push_back(words[i]);
  }
  return out;
}

// `count` edits at random places: a word changed, inserted or deleted,
// drawn from the benchmark image's values; at most 65536 words kept.
inline Words edited(Words words, size_t count, uint32_t seed) {
  Random random(seed);
  const Words bench = bench_words(8192);
  for (size_t k = 0; k < count; ++k) {
    const size_t at = random.below(static_cast<uint32_t>(words.size()));
    const Word drawn = {bench[random.below(8192)].contents, ""};
    switch (random.below(3)) {
      case 0:
        words[at] = drawn;
        break;
      case 1:
        words.insert(words.begin() + static_cast<long>(at), drawn);
        break;
      default:
        words.erase(words.begin() + static_cast<long>(at));
    }
  }
  if (words.size() > 65536) words.resize(65536);
  return words;
}

// The words `count` from `from` moved to stand before the word at `to`
// (after `from` + `count`).
inline Words block_moved(const Words &words, size_t from, size_t count, size_t to) {
  Words out(words.begin(), words.begin() + static_cast<long>(from));
  out.insert(out.end(), words.begin() + static_cast<long>(from + count),
             words.begin() + static_cast<long>(to));
  out.insert(out.end(), words.begin() + static_cast<long>(from),
             words.begin() + static_cast<long>(from + count));
  out.insert(out.end(), words.begin() + static_cast<long>(to), words.end());
  return out;
}

// `words` with every word labelled `prefix` and its place.
inline Words labelled(Words words, const std::string &prefix) {
  for (size_t i = 0; i < words.size(); ++i) words[i].label = prefix + std::to_string(i);
  return words;
}

// The hash tq5_diff 1.2 gave a word's class, contents * K ^ FNV-1a(label),
// looked up from its product by K's low bits.
inline uint32_t old_class_hash(uint16_t contents, const std::string &label) {
  uint32_t hash = 2166136261u;
  for (unsigned char byte : label) hash = (hash ^ byte) * 16777619u;
  return (contents * 2654435761u) ^ hash;
}

// `words` labelled at every word in OLD and in NEW with four-letter labels
// (five, should they run out), all distinct, whose old_class_hash has the same low 18 bits, so that all
// the classes of the two fall on one probe chain of any table up to 2^18.
inline void crafted_labels(const Words &words, Words *old_words, Words *new_words) {
  const uint32_t kMask = (1u << 18) - 1;
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
  // Each contents wants labels whose FNV-1a has its target's low bits.
  std::vector<int32_t> wanted(kMask + 1, -1);
  std::vector<uint16_t> contents;
  std::vector<size_t> needed;
  for (const Word &word : words) {
    const uint32_t target = (word.contents * 2654435761u) & kMask;
    if (wanted[target] < 0) {
      wanted[target] = static_cast<int32_t>(contents.size());
      contents.push_back(word.contents);
      needed.push_back(0);
    }
    needed[static_cast<size_t>(wanted[target])] += 2;
  }
  std::vector<std::vector<std::string>> found(contents.size());
  size_t missing = 2 * words.size();
  for (uint32_t n = 0; missing > 0; ++n) {
    // Four letters, and five once they are all taken.
    std::string label;
    for (uint32_t rest = n, i = 0; i < 4 || rest > 0; ++i, rest >>= 6) label += letters[rest & 63];
    const int32_t index = wanted[old_class_hash(0, label) & kMask];
    if (index < 0 || found[static_cast<size_t>(index)].size() == needed[static_cast<size_t>(index)]) continue;
    found[static_cast<size_t>(index)].push_back(label);
    --missing;
  }
  *old_words = *new_words = words;
  std::vector<size_t> used(contents.size(), 0);
  for (size_t i = 0; i < words.size(); ++i) {
    const size_t index = static_cast<size_t>(wanted[(words[i].contents * 2654435761u) & kMask]);
    (*old_words)[i].label = found[index][used[index]++];
    (*new_words)[i].label = found[index][used[index]++];
  }
}

// The chain: NEW is k distinct words s1 ... sk, OLD is s1, then s3 s2,
// s4 s3, ..., sk s(k-1). Only s1, s2 and sk occur once in each; each word
// anchored leaves the next occurring once in what is left.
inline void peeling_chain(uint32_t k, Words *old_words, Words *new_words) {
  auto s = [](uint32_t i) { return Word{static_cast<uint16_t>(i), ""}; };
  old_words->assign(1, s(1));
  new_words->clear();
  for (uint32_t i = 1; i <= k; ++i) new_words->push_back(s(i));
  for (uint32_t i = 2; i < k; ++i) {
    old_words->push_back(s(i + 1));
    old_words->push_back(s(i));
  }
}

}  // namespace diff_pairs

#endif
