// Writing TQ5 object files: big-endian words, section by section. Shared by
// tq5_objmake, the tests, the benchmark and its image tool.
#ifndef TQ5_OBJECT_WRITER_H
#define TQ5_OBJECT_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "tq5_loader.h"

namespace object_writer {

const uint16_t kCode = TQ5_CODE_HEADER;
const uint16_t kData = TQ5_DATA_HEADER;
const uint16_t kSymbol = TQ5_SYMBOL_HEADER;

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

}  // namespace object_writer

#endif
