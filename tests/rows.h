// Small helpers for building and reading row lists in tests.
#ifndef TQ5_TESTS_ROWS_H
#define TQ5_TESTS_ROWS_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tq5_memory.h"

// A malloc'd copy of `text` (null stays null), for handing to a row.
inline char *owned_text(const char *text) {
  if (text == nullptr) return nullptr;
  size_t size = std::strlen(text) + 1;
  char *copy = static_cast<char *>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

// The addresses of a list in link order.
inline std::vector<uint16_t> addresses_of(const row_of_memory *head) {
  std::vector<uint16_t> addresses;
  for (; head != nullptr; head = head->next) addresses.push_back(head->address);
  return addresses;
}

#endif
