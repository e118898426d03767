// The object file loader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_injector.h"
#include "capture.h"
#include "object_file.h"
#include "rows.h"
#include "tables.h"
#include "tq5_loader.h"

namespace {

// "AAAA:CCCC" per row in walk order, with " [label]" when it has one.
std::vector<std::string> rows_of(const tq5_memory_segmented *table) {
  std::vector<std::string> rows;
  for (int i = 0; i < table->num_of_buckets; ++i)
    for (const row_of_memory *row = table->buckets[i]; row != nullptr; row = row->next) {
      char text[16];
      std::snprintf(text, sizeof text, "%04X:%04X", row->address, row->contents);
      rows.push_back(row->label != nullptr ? std::string(text) + " [" + row->label + "]" : text);
    }
  return rows;
}

// What one parse did.
struct Loaded {
  int result;
  std::string message;
  bool closed;
};

// Parses `bytes` into `table`; closes the stream if the parse left it open.
Loaded load_into(Table &table, const Bytes &bytes) {
  int descriptors = open_descriptors();
  FILE *file = open_object(bytes);
  StdoutCapture out;
  int result = parse_file(file, table.t);
  Loaded loaded{result, out.finish(), open_descriptors() == descriptors};
  if (!loaded.closed) std::fclose(file);
  return loaded;
}

struct Expected {
  int result;
  std::string message;
  std::vector<std::string> rows;
};

// Loads `bytes` into a fresh one-bucket table, with allocation `failing` of
// the parse refused (0: none), and checks the outcome: the stream is closed
// exactly when the result is 0, and nothing is left allocated.
void expect_load(const char *name, const Bytes &bytes, const Expected &expected, long failing = 0) {
  long live = injector::live_blocks();
  {
    Table table(1, to_zero);
    Loaded loaded{};
    {
      injector::Armed fail(failing, injector::Mode::once);
      loaded = load_into(table, bytes);
    }
    EXPECT_EQ(loaded.result, expected.result) << "case " << name;
    EXPECT_EQ(loaded.message, expected.message) << "case " << name;
    EXPECT_EQ(loaded.closed, expected.result == 0) << "case " << name;
    EXPECT_EQ(rows_of(table.t), expected.rows) << "case " << name;
  }
  EXPECT_EQ(injector::live_blocks(), live) << "case " << name;
}

const Bytes kOverview = {0xCA, 0xDE, 0x00, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56, 0x78, 0x9A,
                         0xBC, 0xC3, 0xB7, 0x00, 0x00, 0x00, 0x04, 0x4D, 0x41, 0x49, 0x4E};

TEST(SwapEndianness, ExchangesTheBytes) {
  struct Case {
    uint16_t in, out;
  } cases[] = {{0x1234, 0x3412}, {0x00FF, 0xFF00}, {0xFF00, 0x00FF}, {0x0000, 0x0000}, {0xABAB, 0xABAB}};
  for (const Case &c : cases) {
    uint16_t word = c.in;
    swapEndianness(&word);
    EXPECT_EQ(word, c.out) << "word " << c.in;
  }
}

TEST(OpenFile, ReportsAPathThatCannotBeOpened) {
  StdoutCapture out;
  errno = 0;
  EXPECT_EQ(open_file("/nonexistent/object.obj"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(out.finish(), "error in open");
}

TEST(ParseFile, LoadsSections) {
  const uint8_t C = 0xCA, D = 0xDE, S1 = 0xC3, S2 = 0xB7, DA = 0xDA;
  struct Case {
    const char *name;
    Bytes bytes;
    std::vector<std::string> rows;
  } cases[] = {
      // valid
      {"code and symbol", kOverview, {"0000:1234 [MAIN]", "0001:5678", "0002:9ABC"}},
      {"empty file", {}, {}},
      {"data section", {DA, DA, 0x30, 0x00, 0x00, 0x02, 0x00, 0x40, 0xFF, 0xFF}, {"3000:0040", "3001:FFFF"}},
      {"count 0 adds nothing, next word is a header",
       {C, D, 0x00, 0x10, 0x00, 0x00, C, D, 0x00, 0x20, 0x00, 0x01, 0xAB, 0xCD},
       {"0020:ABCD"}},
      {"later section replaces contents, keeps label",
       Bytes{C, D, 0x00, 0x05, 0x00, 0x01, 0x11, 0x11, S1, S2, 0x00, 0x05, 0x00, 0x01, 'X'} +
           Bytes{DA, DA, 0x00, 0x05, 0x00, 0x01, 0x22, 0x22},
       {"0005:2222 [X]"}},
      {"later symbol wins",
       Bytes{C, D, 0x00, 0x07, 0x00, 0x01, 0x11, 0x11} + Bytes{S1, S2, 0x00, 0x07, 0x00, 0x03} +
           text_bytes("ONE") + Bytes{S1, S2, 0x00, 0x07, 0x00, 0x03} + text_bytes("TWO"),
       {"0007:1111 [TWO]"}},
      {"symbol count 0 gives an empty label",
       {C, D, 0x00, 0x07, 0x00, 0x01, 0x11, 0x11, S1, S2, 0x00, 0x07, 0x00, 0x00},
       {"0007:1111 []"}},
      {"odd symbol length, next header at an odd offset",
       Bytes{C, D, 0x00, 0x00, 0x00, 0x01, 0x11, 0x11, S1, S2, 0x00, 0x00, 0x00, 0x03} + text_bytes("ABC") +
           Bytes{C, D, 0x00, 0x01, 0x00, 0x01, 0x22, 0x22},
       {"0000:1111 [ABC]", "0001:2222"}},
      {"zero byte ends the label",
       Bytes{C, D, 0x00, 0x00, 0x00, 0x01, 0x11, 0x11, S1, S2, 0x00, 0x00, 0x00, 0x03, 'A', 0x00, 'B'},
       {"0000:1111 [A]"}},
      {"label bytes taken as they are",
       Bytes{C, D, 0x00, 0x00, 0x00, 0x01, 0x11, 0x11, S1, S2, 0x00, 0x00, 0x00, 0x04, 0xFF, '%', 'n', '\n'},
       {"0000:1111 [\xFF%n\n]"}},
      // boundary: wrap-around and stray words
      {"data section wraps from FFFF to 0000",
       {DA, DA, 0xFF, 0xFF, 0x00, 0x02, 0xAA, 0xAA, 0xBB, 0xBB},
       {"0000:BBBB", "FFFF:AAAA"}},
      {"non-header word passed over", {0x12, 0x34, C, D, 0x00, 0x01, 0x00, 0x01, 0x56, 0x78}, {"0001:5678"}},
      {"words are examined one at a time, not bytes", {0x00, C, D, 0x00, 0x00, 0x00, 0x01, 0x12, 0x34}, {}},
      {"non-header word as the last word",
       {C, D, 0x00, 0x00, 0x00, 0x01, 0x12, 0x34, 0x12, 0x34},
       {"0000:1234"}},
      {"one stray byte at the end", kOverview + Bytes{0xCA}, {"0000:1234 [MAIN]", "0001:5678", "0002:9ABC"}},
      // the end of the file inside a section
      {"end in a header", {C}, {}},
      {"end in the address", {C, D, 0x00}, {}},
      {"end after the address", {C, D, 0x00, 0x00}, {}},
      {"end in the count", {C, D, 0x00, 0x00, 0x00}, {}},
      {"end in a word", {C, D, 0x00, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56}, {"0000:1234"}},
      {"end before a word",
       {C, D, 0x00, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56, 0x78},
       {"0000:1234", "0001:5678"}},
      {"end in a symbol's address",
       kOverview + Bytes{S1, S2, 0x00},
       {"0000:1234 [MAIN]", "0001:5678", "0002:9ABC"}},
      {"end in a symbol's count",
       kOverview + Bytes{S1, S2, 0x00, 0x01, 0x00},
       {"0000:1234 [MAIN]", "0001:5678", "0002:9ABC"}},
      {"name cut short is dropped, the old label stays",
       kOverview + Bytes{S1, S2, 0x00, 0x00, 0x00, 0x05, 'S', 'T', 'A'},
       {"0000:1234 [MAIN]", "0001:5678", "0002:9ABC"}},
      {"name cut short with no byte read",
       kOverview + Bytes{S1, S2, 0x00, 0x01, 0x00, 0x01},
       {"0000:1234 [MAIN]", "0001:5678", "0002:9ABC"}},
  };
  for (const Case &c : cases) expect_load(c.name, c.bytes, {0, "", c.rows});
}

TEST(ParseFile, SymbolWithoutARowFailsAndKeepsWhatWasLoaded) {
  struct Case {
    const char *name;
    Bytes bytes;
    std::vector<std::string> rows;
  } cases[] = {
      {"symbol before its code", Bytes{0xC3, 0xB7, 0x00, 0x00, 0x00, 0x01, 'A'} + kOverview, {}},
      {"symbol past the code",
       kOverview + Bytes{0xC3, 0xB7, 0x00, 0x03, 0x00, 0x04} + text_bytes("LOOP") + kOverview,
       {"0000:1234 [MAIN]", "0001:5678", "0002:9ABC"}},
  };
  for (const Case &c : cases) expect_load(c.name, c.bytes, {1, "for_symbol malloc fails", c.rows});
}

TEST(ParseFile, LongestNameIsTakenWhole) {
  std::string name(65535, 'N');
  name[0] = 'L';
  Table table(1, to_zero);
  Loaded loaded = load_into(table, kOverview + Bytes{0xC3, 0xB7, 0x00, 0x02, 0xFF, 0xFF} + text_bytes(name));
  EXPECT_EQ(loaded.result, 0);
  EXPECT_TRUE(loaded.closed);
  EXPECT_EQ(search_tbl_by_address(table.t, 2)->label, name);
}

TEST(ParseFile, ReadErrorLeavesTheStreamOpen) {
  Table table(1, to_zero);
  FILE *directory = open_file("/tmp");
  ASSERT_NE(directory, nullptr);
  StdoutCapture out;
  errno = 0;
  EXPECT_EQ(parse_file(directory, table.t), 1);
  int reason = errno;
  EXPECT_EQ(out.finish(), "");
  EXPECT_TRUE(std::ferror(directory));
  EXPECT_EQ(reason, EISDIR);
  EXPECT_EQ(std::fclose(directory), 0);
  EXPECT_EQ(rows_of(table.t), std::vector<std::string>{});
}

TEST(ParseFile, NoMemory) {
  const Bytes relabel = kOverview + Bytes{0xC3, 0xB7, 0x00, 0x00, 0x00, 0x02, 'G', 'O'};
  struct Case {
    const char *name;
    Bytes bytes;
    long failing;  // which allocation of the parse fails
    int result;
    const char *message;
    std::vector<std::string> rows;
  } cases[] = {
      {"name buffer", kOverview, 4, 1, "temp_char malloc fails", {"0000:1234", "0001:5678", "0002:9ABC"}},
      {"row of a word",
       kOverview + Bytes{0xCA, 0xDE, 0x00, 0x08, 0x00, 0x01, 0x88, 0x88},
       5,
       0,
       "",
       {"0000:1234 [MAIN]", "0001:5678", "0002:9ABC"}},
      {"row a symbol names", kOverview, 1, 1, "for_symbol malloc fails", {"0001:5678", "0002:9ABC"}},
      {"replacing a label releases the old one",
       relabel,
       5,
       1,
       "temp_char malloc fails",
       {"0000:1234 [MAIN]", "0001:5678", "0002:9ABC"}},
      {"relabelled", relabel, 0, 0, "", {"0000:1234 [GO]", "0001:5678", "0002:9ABC"}},
  };
  for (const Case &c : cases) expect_load(c.name, c.bytes, {c.result, c.message, c.rows}, c.failing);
}

}  // namespace
