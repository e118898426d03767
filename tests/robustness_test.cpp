// Hostile object files and allocation failures, through the whole road of a
// listing: create, open, parse, disassemble, print and delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "alloc_injector.h"
#include "capture.h"
#include "object_file.h"
#include "run_program.h"
#include "tables.h"
#include "tq5_disassembler.h"
#include "tq5_loader.h"
#include "tq5_object_writer.h"

namespace {

using object_writer::kCode;
using object_writer::kData;
using object_writer::put_section;
using object_writer::put_symbol;

int segment_of(void *table, void *address) {
  uint32_t segments = static_cast<uint32_t>(static_cast<tq5_memory_segmented *>(table)->num_of_buckets);
  return static_cast<int>((address_at(address) * segments) >> 16);
}

int by_low_bits(void *, void *address) { return address_at(address) % 4; }

// What one road did.
struct Road {
  bool created = false;
  std::string create_message;
  int parse = -1;
  std::string parse_message;
  bool closed = false;
  int reverse = -1;
  long rows = 0;
  std::vector<uint16_t> addresses;
  long leaked = 0;
};

// Runs the whole road over `bytes`; the stream is closed here when the parse
// leaves it open, and everything is released before the blocks are counted.
Road run_road(const Bytes &bytes, int buckets, tq5_hash_function hash, long failing = 0,
              injector::Mode mode = injector::Mode::once) {
  Road road;
  long live = injector::live_blocks();
  FILE *null_stream = std::fopen("/dev/null", "w");
  FILE *file = open_object(bytes);
  int descriptors = open_descriptors();
  {
    injector::Armed fail(failing, mode);
    StdoutCapture create_out;
    tq5_memory_segmented *memory = create_hash_table(buckets, hash);
    road.create_message = create_out.finish();
    road.created = memory != nullptr;
    if (memory != nullptr) {
      StdoutCapture parse_out;
      road.parse = parse_file(file, memory);
      road.parse_message = parse_out.finish();
      road.closed = open_descriptors() == descriptors - 1;
      road.reverse = reverse_assemble(memory);
      print_table(memory, null_stream);
      for (int i = 0; i < memory->num_of_buckets; ++i) {
        if (memory->buckets[i] != nullptr) print_bucket(memory, i, null_stream);
        for (const row_of_memory *row = memory->buckets[i]; row != nullptr; row = row->next) {
          ++road.rows;
          if (road.addresses.size() < 64) road.addresses.push_back(row->address);
        }
      }
      delete_table(memory);
    }
  }
  if (!road.closed) std::fclose(file);
  std::fclose(null_stream);
  road.leaked = injector::live_blocks() - live;
  return road;
}

// A file with every kind of section, a replaced word, labels (END among
// them) and a walk that ends at 0020. With four buckets by the low address
// bits, each kind of allocation has a size of its own.
Bytes representative() {
  Bytes out;
  put_section(out, kCode, 0x0000, {0x1234, 0x5678});
  put_symbol(out, 0x0000, "MAIN");
  put_section(out, kData, 0x0010, {0x5000, 0x0040});
  put_symbol(out, 0x0011, "END");
  put_section(out, kCode, 0x0001, {0x1FC7});
  put_section(out, kCode, 0x0020, {0x9ABC});
  put_symbol(out, 0x0020, "TOP");
  return out;
}

// The allocations of the clean road, in order, by what they are for.
enum class Site { record, buckets, row, name, scratch, text };
struct Allocation {
  Site site;
  uint16_t address;  // for Site::row: the row's address
  bool refilled;     // for Site::row: a later section stores a word there again
};
const Allocation kCleanRoad[] = {
    {Site::record, 0, false},   {Site::buckets, 0, false}, {Site::row, 0x0000, false},
    {Site::row, 0x0001, true},  {Site::name, 0, false},    {Site::row, 0x0010, false},
    {Site::row, 0x0011, false}, {Site::name, 0, false},    {Site::row, 0x0020, false},
    {Site::name, 0, false},     {Site::scratch, 0, false}, {Site::text, 0, false},
    {Site::scratch, 0, false},  {Site::text, 0, false},    {Site::scratch, 0, false},
};
const long kCleanRows = 5;
// The symbols of the representative file, in file order, with the number of
// clean-road allocations made before each.
struct Symbol {
  uint16_t address;
  long allocations_before;
};
const Symbol kSymbols[] = {{0x0000, 4}, {0x0011, 7}, {0x0020, 9}};

TEST(AllocationSweep, CleanRoadMakesTheExpectedAllocations) {
  Road road = run_road(representative(), 4, by_low_bits);
  EXPECT_EQ(road.parse, 0);
  EXPECT_EQ(road.reverse, 0);
  EXPECT_EQ(road.rows, kCleanRows);
  EXPECT_EQ(road.leaked, 0);
  // The records' sizes are the build's; the texts' are the format's.
  const long record = sizeof(tq5_memory_segmented), buckets = 4 * sizeof(row_of_memory *),
             row = sizeof(row_of_memory), scratch = TQ5_ASSEMBLY_SIZE;
  const long sizes[] = {record, buckets, row, row, 5, row, row, 4, row, 4, scratch, 15, scratch, 13, scratch};
  ASSERT_EQ(injector::attempts(), static_cast<long>(std::size(kCleanRoad)));
  for (size_t i = 0; i < std::size(sizes); ++i)
    EXPECT_EQ(injector::attempt_sizes()[i], sizes[i]) << "allocation " << i + 1;
}

// The parse's promised result when row allocation `k` (1-based) is the first
// to fail: a symbol that follows and names a missing row fails, or, when every
// later allocation fails too, the next symbol's name buffer does.
std::pair<int, std::string> parse_after_row_failure(long k, uint16_t address, injector::Mode mode) {
  for (const Symbol &symbol : kSymbols) {
    if (symbol.allocations_before < k) continue;
    if (mode == injector::Mode::from_then_on) return {1, "temp_char malloc fails"};
    if (symbol.address == address) return {1, "for_symbol malloc fails"};
  }
  return {0, ""};
}

TEST(AllocationSweep, EveryFailureEndsAsPromised) {
  long runs = 0;
  for (injector::Mode mode : {injector::Mode::once, injector::Mode::from_then_on}) {
    for (long k = 1;; ++k) {
      Road road = run_road(representative(), 4, by_low_bits, k, mode);
      long attempted = injector::attempts();
      ++runs;
      const std::string name = std::string(mode == injector::Mode::once ? "once" : "from then on") +
                               " at allocation " + std::to_string(k);
      EXPECT_EQ(road.leaked, 0) << name;
      if (attempted < k) {
        // No allocation failed: the clean road.
        EXPECT_EQ(k, static_cast<long>(std::size(kCleanRoad)) + 1) << name;
        EXPECT_EQ(road.parse, 0) << name;
        EXPECT_EQ(road.reverse, 0) << name;
        break;
      }
      ASSERT_LE(k, static_cast<long>(std::size(kCleanRoad))) << name;
      const Allocation &failed = kCleanRoad[k - 1];
      switch (failed.site) {
        case Site::record:
        case Site::buckets:
          EXPECT_FALSE(road.created) << name;
          EXPECT_EQ(road.create_message,
                    failed.site == Site::record ? "malloc fials for my_table" : "malloc fials for buckets")
              << name;
          continue;
        case Site::row: {
          auto [parse, message] = parse_after_row_failure(k, failed.address, mode);
          EXPECT_EQ(road.parse, parse) << name;
          EXPECT_EQ(road.parse_message, message) << name;
          if (mode == injector::Mode::once && parse == 0) {
            // The word is silently missing, unless a later section stored it again.
            EXPECT_EQ(road.rows, kCleanRows - (failed.refilled ? 0 : 1)) << name;
            bool present = std::count(road.addresses.begin(), road.addresses.end(), failed.address) == 1;
            EXPECT_EQ(present, failed.refilled) << name;
          }
          break;
        }
        case Site::name:
          EXPECT_EQ(road.parse, 1) << name;
          EXPECT_EQ(road.parse_message, "temp_char malloc fails") << name;
          break;
        case Site::scratch:
        case Site::text:
          EXPECT_EQ(road.parse, 0) << name;
          EXPECT_EQ(road.parse_message, "") << name;
          EXPECT_EQ(road.reverse, 1) << name;
          break;
      }
      EXPECT_TRUE(road.created) << name;
      EXPECT_EQ(road.create_message, "") << name;
      EXPECT_EQ(road.closed, road.parse == 0) << name;
      if (mode == injector::Mode::from_then_on) {
        EXPECT_EQ(road.reverse, road.rows > 0 ? 1 : 0) << name;
      }
    }
  }
  EXPECT_EQ(runs, 2 * (static_cast<long>(std::size(kCleanRoad)) + 1));
}

Bytes truncated(const Bytes &bytes, size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); }

Bytes section_of(uint16_t header, uint16_t address, uint32_t words, uint16_t first) {
  Bytes out;
  std::vector<uint16_t> contents;
  for (uint32_t i = 0; i < words; ++i) contents.push_back(static_cast<uint16_t>(first + i));
  put_section(out, header, address, contents);
  return out;
}

Bytes symbols(uint32_t count, uint32_t step, size_t length) {
  Bytes out;
  for (uint32_t i = 0; i < count; ++i)
    put_symbol(out, static_cast<uint16_t>(i * step), std::string(length, 'S'));
  return out;
}

TEST(HostileFiles, NeitherCrashNorLeak) {
  const Bytes every_word = section_of(kCode, 0x0000, 0xFFFF, 0x1000) + section_of(kData, 0xFFFF, 1, 0x5000);
  struct Case {
    const char *name;
    Bytes bytes;
    int parse;
    long rows;
  } cases[] = {
      {"empty", {}, 0, 0},
      {"one byte", {0xCA}, 0, 0},
      {"only headers", Bytes(4096, 0xCA), 0, 0},
      {"code count FFFF, three words", Bytes{0xCA, 0xDE, 0x12, 0x34, 0xFF, 0xFF, 0, 1, 0, 2, 0, 3}, 0, 3},
      {"symbol count FFFF, two bytes",
       section_of(kCode, 0, 1, 0) + Bytes{0xC3, 0xB7, 0, 0, 0xFF, 0xFF, 'A', 'B'}, 0, 1},
      {"from FFFF around to the bottom", section_of(kCode, 0xFFFF, 0xFFFF, 0x1000), 0, 0xFFFF},
      {"65535-byte labels on one word, again and again", section_of(kCode, 0, 1, 0) + symbols(40, 0, 0xFFFF),
       0, 1},
      {"a label on every word", every_word + symbols(65536, 1, 6), 0, 65536},
      {"thousands of labels on one word", section_of(kCode, 0, 1, 0) + symbols(5000, 0, 12), 0, 1},
      {"every word filled twice", every_word + every_word, 0, 65536},
      {"symbols after a full memory",
       every_word + Bytes{0xC3, 0xB7, 0xFF, 0xFF, 0, 1, 'X'} + section_of(kCode, 0, 1, 0) + symbols(1, 0, 3),
       0, 65536},
      {"no row yet", symbols(1, 0, 3) + every_word, 1, 0},
  };
  for (const Case &c : cases) {
    Road road = run_road(c.bytes, 65536, segment_of);
    EXPECT_EQ(road.parse, c.parse) << "case " << c.name;
    EXPECT_EQ(road.closed, c.parse == 0) << "case " << c.name;
    EXPECT_EQ(road.rows, c.rows) << "case " << c.name;
    EXPECT_EQ(road.leaked, 0) << "case " << c.name;
  }
}

TEST(HostileFiles, EveryTruncationOfAnExampleLoads) {
  const Bytes formats = text_bytes(file_text(std::string(TQ5_EXAMPLES) + "/formats.obj"));
  ASSERT_GT(formats.size(), 60u);
  long last_rows = 0;
  for (size_t size = 0; size <= formats.size(); ++size) {
    Road road = run_road(truncated(formats, size), 16, segment_of);
    EXPECT_EQ(road.parse, 0) << "size " << size;
    EXPECT_TRUE(road.closed) << "size " << size;
    EXPECT_EQ(road.leaked, 0) << "size " << size;
    EXPECT_GE(road.rows, last_rows) << "size " << size;
    last_rows = road.rows;
  }
  EXPECT_EQ(last_rows, 17);
}

}  // namespace
