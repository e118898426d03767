// Writing TQ5 object files: big-endian words, section by section. Shared by
// the tools, the benchmark and the fuzzing seeds.
#ifndef TQ5_TOOLS_OBJECT_WRITER_H
#define TQ5_TOOLS_OBJECT_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace object_writer {

const uint16_t kCode = 0xCADE;
const uint16_t kData = 0xDADA;
const uint16_t kSymbol = 0xC3B7;

inline void put_word(std::vector<uint8_t> &out, uint16_t word) {
  out.push_back(static_cast<uint8_t>(word >> 8));
  out.push_back(static_cast<uint8_t>(word & 0xFF));
}

// A code or data section; at most 65535 words.
inline void put_section(std::vector<uint8_t> &out, uint16_t header, uint16_t address,
                        const std::vector<uint16_t> &words) {
  put_word(out, header);
  put_word(out, address);
  put_word(out, static_cast<uint16_t>(words.size()));
  for (uint16_t word : words) put_word(out, word);
}

// A symbol section; the name is at most 65535 bytes.
inline void put_symbol(std::vector<uint8_t> &out, uint16_t address, const std::string &name) {
  put_word(out, kSymbol);
  put_word(out, address);
  put_word(out, static_cast<uint16_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

// An image of `words` words from address 0 (a multiple of 128, at most 65536)
// in two code sections of equal size, every word of the arithmetic or logic
// group so that the disassembler walks all of it, then a symbol every 64 words.
inline std::vector<uint8_t> bench_image(uint32_t words) {
  std::vector<uint8_t> out;
  for (uint32_t half = 0; half < 2; ++half) {
    std::vector<uint16_t> section;
    for (uint32_t i = 0; i < words / 2; ++i) {
      uint32_t address = half * (words / 2) + i;
      uint16_t group = address % 2 == 0 ? 0x1000 : 0x5000;
      section.push_back(static_cast<uint16_t>(group | ((address * 0x9E37u) & 0x0FFF)));
    }
    put_section(out, kCode, static_cast<uint16_t>(half * (words / 2)), section);
  }
  for (uint32_t address = 0; address < words; address += 64)
    put_symbol(out, static_cast<uint16_t>(address), "L" + std::to_string(address));
  return out;
}

}  // namespace object_writer

#endif
