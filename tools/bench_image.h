// The benchmark's full-memory image, shared by the benchmark and tq5_image.
#ifndef TQ5_TOOLS_BENCH_IMAGE_H
#define TQ5_TOOLS_BENCH_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "tq5_object_writer.h"

namespace object_writer {

// The benchmark's word at `address` (below 0x10000): the arithmetic group
// at even addresses, the logic group at odd ones, so that the disassembler
// walks every word, its other bits spread.
inline uint16_t bench_word(uint32_t address) {
  uint16_t group = address % 2 == 0 ? 0x1000 : 0x5000;
  return static_cast<uint16_t>(group | ((address * 0x9E37u) & 0x0FFF));
}

// An image of `words` words from address 0 (a multiple of 128, at most 65536)
// in two code sections of equal size, then a symbol every `label_every`
// words ("L" and the address). With `changed_every` (N, above 1), the word
// in the middle of every N has another value of its group: two such images
// differ in every Nth word.
inline std::vector<uint8_t> bench_image(uint32_t words, uint32_t changed_every = 0,
                                        uint32_t label_every = 64) {
  std::vector<uint8_t> out;
  for (uint32_t half = 0; half < 2; ++half) {
    std::vector<uint16_t> section;
    for (uint32_t i = 0; i < words / 2; ++i) {
      uint32_t address = half * (words / 2) + i;
      uint16_t word = bench_word(address);
      if (changed_every > 1 && address % changed_every == changed_every / 2) word ^= 1;
      section.push_back(word);
    }
    put_section(out, kCode, static_cast<uint16_t>(half * (words / 2)), section);
  }
  for (uint32_t address = 0; address < words; address += label_every)
    put_symbol(out, static_cast<uint16_t>(address), "L" + std::to_string(address));
  return out;
}

// An image of `sections` code sections of one word each, the Nth at address
// N, past 0xFFFF again from 0 (a later word replacing the earlier one), its
// word that of the benchmark at N's address with the bits of its round
// flipped; with `named`, each followed by a symbol "W" and N naming it.
// Every piece costs the reading of a whole section for a single word.
inline std::vector<uint8_t> one_word_image(uint32_t sections, bool named) {
  std::vector<uint8_t> out;
  for (uint32_t n = 0; n < sections; ++n) {
    uint16_t address = static_cast<uint16_t>(n);
    put_section(out, kCode, address, {static_cast<uint16_t>(bench_word(address) ^ ((n >> 16) & 0x1F))});
    if (named) put_symbol(out, address, "W" + std::to_string(n));
  }
  return out;
}

// An image of `sections` sections (even, at most 32768): a code section of
// four words and a symbol naming its first, again and again from address 0;
// for measuring the views of the sections.
inline std::vector<uint8_t> sections_image(uint32_t sections) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < sections / 2; ++i) {
    uint16_t address = static_cast<uint16_t>(4 * i);
    std::vector<uint16_t> words;
    for (uint16_t k = 0; k < 4; ++k)
      words.push_back(static_cast<uint16_t>(0x1000 | ((address + k) & 0x0FFF)));
    put_section(out, kCode, address, words);
    put_symbol(out, address, "S" + std::to_string(i));
  }
  return out;
}

}  // namespace object_writer

#endif
