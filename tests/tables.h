// Hash functions and an owned table for tests.
#ifndef TQ5_TESTS_TABLES_H
#define TQ5_TESTS_TABLES_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "capture.h"
#include "tq5_hash.h"

inline const std::string kHeader = "<label>   <address>   <contents>   <assembly>\n";

// Every call of the hash functions below, so tests can count them.
inline int hash_calls = 0;

inline uint16_t address_at(void *address) { return *static_cast<uint16_t *>(address); }

inline int to_zero(void *, void *) {
  ++hash_calls;
  return 0;
}

// Odd addresses to bucket 0, even ones to bucket 1.
inline int by_parity(void *, void *address) {
  ++hash_calls;
  return address_at(address) % 2 == 0 ? 1 : 0;
}

// A table owned by the test; t is null when creation failed.
struct Table {
  tq5_memory_segmented *t;
  Table(int buckets, tq5_hash_function hash) : t(create_hash_table(buckets, hash)) {}
  ~Table() { release(); }
  Table(const Table &) = delete;
  Table &operator=(const Table &) = delete;
  void release() {
    if (t != nullptr) delete_table(t);
    t = nullptr;
  }
  std::string listing() const {
    return written_to_stream([&](FILE *out) { print_table(t, out); });
  }
  std::string bucket(int n) const {
    return written_to_stream([&](FILE *out) { print_bucket(t, n, out); });
  }
};

#endif
