// The object file loader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

using namespace std::string_literals;

// "AAAA:CCCC" per row in walk order, with " [label]" when it has one.
std::vector<std::string> rows_of(const tq5_memory_segmented *table) {
  // Buckets are walked by index and then along each chain, so with one bucket the result shows the
  // chain's own order. The wrap-around case relies on this: it stores FFFF before 0000 and expects
  // 0000 first.
  std::vector<std::string> rows;
  for (int i = 0; i < table->num_of_buckets; ++i)
    for (const row_of_memory *row = table->buckets[i]; row != nullptr; row = row->next) {
      // Two four-digit hex fields, the colon and the NUL take 10 bytes, so 16 is enough for 16-bit
      // values.
      char text[16];
      std::snprintf(text, sizeof text, "%04X:%04X", row->address, row->contents);
      // The label is appended as a C string, so it shows up to its first zero byte. A null label
      // gives no brackets, while an empty one gives " []", which keeps the two apart in the
      // expected rows.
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

// One piece as the observer was told it: "kind@offset+size", then the fields
// that the piece has.
std::string piece_text(const tq5_section &piece) {
  // Indexed by the piece's kind, so the order here must follow the values of the kind constants.
  static const char *const kKinds[] = {"code", "data", "symbol", "stray", "byte"};
  char text[96];
  std::snprintf(text, sizeof text, "%s@%ld+%ld", kKinds[piece.kind], piece.offset, piece.size);
  std::string out = text;
  // Stray words and a lone byte have no header fields, so they show their first value instead. It
  // is printed without padding: the word 0001 gives "first=1".
  if (piece.kind == TQ5_STRAY_WORDS || piece.kind == TQ5_LONE_BYTE) {
    std::snprintf(text, sizeof text, " first=%X held=%ld", piece.first, piece.held);
    return out + text;
  }
  // A file that ends inside a header leaves these fields out. The bytes CA DE 00 give "code@0+3
  // held=0", and one more address byte adds the A= field but still no N=.
  if (piece.has_address) out += " A=" + std::to_string(piece.address);
  if (piece.has_count) out += " N=" + std::to_string(piece.count);
  out += " held=" + std::to_string(piece.held);
  // The name is taken by its held length and not up to a NUL, so a zero byte inside it stays
  // visible and a name cut after three of its five bytes shows as 'STA'.
  if (piece.kind == TQ5_SYMBOL_SECTION && piece.has_count)
    out += " '" + std::string(piece.name, static_cast<size_t>(piece.held)) + "'" +
           (piece.labelled ? " labelled" : "");
  return out;
}

// The observer callback; `pieces` must point to a vector of strings. The piece is turned into text
// during the call, so nothing refers to it afterwards.
void record_piece(const tq5_section *piece, void *pieces) {
  static_cast<std::vector<std::string> *>(pieces)->push_back(piece_text(*piece));
}

// Whether a piece as piece_text shows it is a code or data section that the
// file holds whole.
bool whole_words(const std::string &piece) {
  // Searching backwards from position 0 can match nowhere but at the start, which makes this a
  // prefix test.
  if (piece.rfind("code@", 0) != 0 && piece.rfind("data@", 0) != 0) return false;
  size_t count = piece.find(" N="), held = piece.find(" held=");
  // Compares the digits after N= with those after held=. In "code@0+12 A=0 N=3 held=3" both are
  // "3", so the section is whole; "N=3 held=1" is cut short, and text without N= ended inside the
  // header.
  return count != std::string::npos && piece.substr(count + 3, held - count - 3) == piece.substr(held + 6);
}

// Parses `bytes` into `table` (null: the layout alone) with parse_file, or
// with parse_file_observed (parse_file_observed_except_words when
// `except_words`) into `pieces`; closes the stream if the parse left it open.
Loaded load_into(tq5_memory_segmented *table, const Bytes &bytes, std::vector<std::string> *pieces = nullptr,
                 bool except_words = false) {
  // Counted before the stream is opened, so the same number after the parse means that the stream
  // was closed.
  int descriptors = open_descriptors();
  FILE *file = open_object(bytes);
  StdoutCapture out;
  int result = pieces == nullptr ? parse_file(file, table)
               : except_words    ? parse_file_observed_except_words(file, table, record_piece, pieces)
                                 : parse_file_observed(file, table, record_piece, pieces);
  // Braced initialisers run from left to right: the capture is finished before the descriptors are
  // counted again, so a descriptor that it gives back by then cannot upset the comparison.
  Loaded loaded{result, out.finish(), open_descriptors() == descriptors};
  // Closing here is right just when the parse did not; a second fclose on the same stream would be
  // undefined.
  if (!loaded.closed) std::fclose(file);
  return loaded;
}

// The outcome expected of a parse. Whether the stream is closed is not listed, because expect_load
// derives it from the result.
struct Expected {
  int result;
  std::string message;
  std::vector<std::string> rows;
};

// Loads `bytes` into a fresh one-bucket table, with allocation `failing` of
// the parse refused (0: none), and checks the outcome: the stream is closed
// exactly when the result is 0, and nothing is left allocated. Both
// parse_file and parse_file_observed must give it.
void expect_load(const char *name, const Bytes &bytes, const Expected &expected, long failing = 0) {
  for (bool observed : {false, true}) {
    // Built before the live blocks are counted, so that the case's name cannot change the count
    // between the two readings.
    const std::string which = std::string(name) + (observed ? " (observed)" : "");
    long live = injector::live_blocks();
    {
      // The table lives in this inner block so that it is destroyed, with its rows and labels,
      // before the live blocks are compared below.
      Table table(1, to_zero);
      std::vector<std::string> pieces;
      Loaded loaded{};
      {
        // The refusal is armed for this block alone, so the checks that follow, which allocate
        // strings of their own, run without it.
        injector::Armed fail(failing, injector::Mode::once);
        loaded = load_into(table.t, bytes, observed ? &pieces : nullptr);
      }
      EXPECT_EQ(loaded.result, expected.result) << "case " << which;
      EXPECT_EQ(loaded.message, expected.message) << "case " << which;
      EXPECT_EQ(loaded.closed, expected.result == 0) << "case " << which;
      EXPECT_EQ(rows_of(table.t), expected.rows) << "case " << which;
    }
    EXPECT_EQ(injector::live_blocks(), live) << "case " << which;
  }
}

// A 12-byte code section, then a 10-byte symbol section. Fields are big-endian: CA DE, address
// 0000, count 0003 and three words, then C3 B7, address 0000, count 0004 and the letters MAIN.
// Many cases append to these 22 bytes, so the next piece starts at offset 22.
const Bytes kOverview = {0xCA, 0xDE, 0x00, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56, 0x78, 0x9A,
                         0xBC, 0xC3, 0xB7, 0x00, 0x00, 0x00, 0x04, 0x4D, 0x41, 0x49, 0x4E};

// The swap works in place, hence the copy of each input. ABAB and 0000 have two equal bytes and
// must come back unchanged.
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

// errno is cleared first so that an old value cannot pass for the new one, and it is checked
// before the capture is finished, which might change it.
TEST(OpenFile, ReportsAPathThatCannotBeOpened) {
  StdoutCapture out;
  errno = 0;
  EXPECT_EQ(open_file("/nonexistent/object.obj"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(out.finish(), "error in open");
}

TEST(ParseFile, LoadsSections) {
  // The header bytes by kind: CA DE opens code, C3 B7 a symbol and DA DA data. Each header is
  // followed by a two-byte address and a two-byte count; the count is in words for code and data
  // and in bytes for a symbol.
  const uint8_t C = 0xCA, D = 0xDE, S1 = 0xC3, S2 = 0xB7, DA = 0xDA;
  // Alignment follows the sections and is not fixed to even offsets. After a three-letter name the
  // next header is found at offset 17, since 8 + 6 + 3 = 17. Among stray words the step is two
  // bytes, so 00 CA DE 00 is read as 00CA and DE00 and no header is seen.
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
  // Every case here expects result 0 and no message, the cut files included: an end of file inside
  // a section is not a failure. Words read whole before the cut stay loaded, while a name cut
  // short leaves the label as it was.
  for (const Case &c : cases) expect_load(c.name, c.bytes, {0, "", c.rows});
}

// A symbol names a row that must already exist, so the order of sections matters. The parse stops
// at the failing symbol: with the symbol first, the code after it is never loaded and the table
// stays empty, while rows loaded earlier remain.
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
  // 65535 is the largest count that the two-byte field can hold (FF FF). The different first
  // letter makes a name that lost its beginning show up in the comparison.
  std::string name(65535, 'N');
  name[0] = 'L';
  Table table(1, to_zero);
  Loaded loaded =
      load_into(table.t, kOverview + Bytes{0xC3, 0xB7, 0x00, 0x02, 0xFF, 0xFF} + text_bytes(name));
  EXPECT_EQ(loaded.result, 0);
  EXPECT_TRUE(loaded.closed);
  // Address 2 is the last row of the overview's code, which has no label until this symbol.
  EXPECT_EQ(search_tbl_by_address(table.t, 2)->label, name);
}

TEST(ParseFile, ReadErrorLeavesTheStreamOpen) {
  Table table(1, to_zero);
  // On Linux a directory can be opened for reading, but reading from it fails with EISDIR. That
  // gives a real read error, as opposed to an end of file.
  FILE *directory = open_file("/tmp");
  ASSERT_NE(directory, nullptr);
  StdoutCapture out;
  errno = 0;
  EXPECT_EQ(parse_file(directory, table.t), 1);
  // Saved at once, because finishing the capture may change errno.
  int reason = errno;
  EXPECT_EQ(out.finish(), "");
  EXPECT_TRUE(std::ferror(directory));
  EXPECT_EQ(reason, EISDIR);
  // A failed parse leaves the stream to its caller, so it is closed here, and the close must still
  // succeed.
  EXPECT_EQ(std::fclose(directory), 0);
  EXPECT_EQ(rows_of(table.t), std::vector<std::string>{});
}

// 256 buckets of 256 addresses each, so that long sections load quickly.
int by_high_byte(void *, void *address) { return address_at(address) >> 8; }

// A pipe that holds `bytes` (less than a pipe's capacity) and then ends,
// open for reading.
FILE *pipe_holding(const Bytes &bytes) {
  int ends[2];
  if (pipe(ends) != 0) return nullptr;
  // Nothing reads the pipe yet, so bytes beyond its capacity would make this write block for good.
  bool written = write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The reader sees the end of the file only once the write end is closed; with it open, the parse
  // would wait for more.
  close(ends[1]);
  // From here the stream owns the descriptor, and closing the stream closes it.
  if (written) return fdopen(ends[0], "rb");
  close(ends[0]);
  return nullptr;
}

// The words of long sections are read many at a time: every cut of a
// section around the reads' boundaries loads the words that the file holds
// whole, from a file or a pipe, and a parse that fails leaves the stream
// just after the symbol that failed it.
TEST(ParseFile, LongSectionsReadInPieces) {
  const size_t kWords = 5000;
  Bytes code = {0xCA, 0xDE, 0x00, 0x10, 0x13, 0x88};  // 5000 words at 0010
  // Each word holds its own index, so the word at address 0010 + i must contain i. A block of
  // words lost or read twice at a boundary would break that pairing.
  for (size_t i = 0; i < kWords; ++i) {
    code.push_back(static_cast<uint8_t>(i >> 8));
    code.push_back(static_cast<uint8_t>(i));
  }
  for (bool piped : {false, true}) {
    // Sizes in bytes after the header, on and beside multiples of 4096. The odd ones end in half a
    // word, which must not become a row: 4097 bytes give 2048 rows.
    for (size_t body : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{8192},
                        size_t{8193}, 2 * kWords - 1, 2 * kWords}) {
      const std::string name = std::string(piped ? "pipe" : "file") + ", body of " + std::to_string(body);
      Bytes bytes(code.begin(), code.begin() + static_cast<long>(6 + body));
      FILE *stream = piped ? pipe_holding(bytes) : open_object(bytes);
      ASSERT_NE(stream, nullptr) << name;
      Table table(256, by_high_byte);
      std::vector<std::string> pieces;
      // Success closes the stream, so this loop has no fclose.
      ASSERT_EQ(parse_file_observed(stream, table.t, record_piece, &pieces), 0) << name;
      std::vector<std::string> rows = rows_of(table.t);
      ASSERT_EQ(rows.size(), body / 2) << name;
      if (!rows.empty()) {
        char last[32];
        // For a body of 4096 bytes the last word has index 2047, so the row is "080F:07FF".
        std::snprintf(last, sizeof last, "%04X:%04X", static_cast<unsigned>(0x10 + body / 2 - 1),
                      static_cast<unsigned>(body / 2 - 1));
        EXPECT_EQ(rows.back(), last) << name;
      }
      // However many reads the words took, the section is told as one piece. N stays at the 5000
      // that the header declares, held counts the whole words present, and the size includes a
      // trailing half word.
      EXPECT_EQ(pieces, std::vector<std::string>{"code@0+" + std::to_string(6 + body) +
                                                 " A=16 N=5000 held=" + std::to_string(body / 2)})
          << name;
    }
    // A symbol for an address without a row, after the long section.
    const Bytes after = code + Bytes{0xC3, 0xB7, 0x20, 0x00, 0x00, 0x02, 'N', 'O', 0x5A, 0xA5};
    FILE *stream = piped ? pipe_holding(after) : open_object(after);
    ASSERT_NE(stream, nullptr);
    Table table(256, by_high_byte);
    StdoutCapture out;
    EXPECT_EQ(parse_file(stream, table.t), 1);
    EXPECT_EQ(out.finish(), "for_symbol malloc fails");
    // The byte after the failing symbol must be the next one read. A pipe cannot be sought back,
    // so there the parse must not have taken more than it used.
    EXPECT_EQ(getc(stream), 0x5A) << (piped ? "pipe" : "file");
    // The parse failed, so the stream is still open and is closed here.
    std::fclose(stream);
    EXPECT_EQ(rows_of(table.t).size(), kWords);
  }
}

// A parse that fails leaves the stream just after what it took, whether it
// read ahead (a file) or exactly (a pipe): after the symbol whose address
// has no row, or before the name that could not be allocated.
TEST(ParseFile, FailureLeavesTheStreamWhereItStopped) {
  // `next` is the byte that getc must return after the failure. In the second case the three rows
  // are allocations 1 to 3 and the name is the fourth. It fails after the symbol's count has been
  // read, which leaves the stream at the M of MAIN.
  struct Case {
    const char *name;
    Bytes bytes;
    long failing;
    const char *message;
    int next;
  } cases[] = {
      {"symbol without a row", kOverview + Bytes{0xC3, 0xB7, 0x20, 0x00, 0x00, 0x02, 'N', 'O', 0x5A}, 0,
       "for_symbol malloc fails", 0x5A},
      {"no memory for a name", kOverview, 4, "temp_char malloc fails", 'M'},
  };
  for (const Case &c : cases) {
    for (bool piped : {false, true}) {
      const std::string name = std::string(c.name) + (piped ? ", pipe" : ", file");
      FILE *stream = piped ? pipe_holding(c.bytes) : open_object(c.bytes);
      ASSERT_NE(stream, nullptr) << name;
      Table table(1, to_zero);
      StdoutCapture out;
      {
        injector::Armed fail(c.failing, injector::Mode::once);
        EXPECT_EQ(parse_file(stream, table.t), 1) << name;
      }
      EXPECT_EQ(out.finish(), c.message) << name;
      EXPECT_EQ(getc(stream), c.next) << name;
      std::fclose(stream);
    }
  }
}

// Pieces of every kind and size, far more than one read ahead takes, so that
// the reads' boundaries fall inside headers, counts, words and names: a file
// read ahead, and a pipe read exactly, tell the same pieces, whole or cut
// anywhere near a boundary.
TEST(ParseFileObserved, PiecesAcrossTheReads) {
  // This section makes rows for addresses 0 to 15, and the symbols below use i % 16, so none of
  // them can fail for want of a row.
  Bytes file = {0xCA, 0xDE, 0x00, 0x00, 0x00, 0x10};  // 16 words at 0000 for the symbols to name
  for (int i = 0; i < 16; ++i) file = file + Bytes{0x10, static_cast<uint8_t>(i)};
  std::vector<std::string> expected = {"code@0+38 A=0 N=16 held=16"};
  // The pieces rotate with i: stray when i % 5 is 4, otherwise data for even i and a symbol for
  // odd i. The first ones are data@38+6, symbol@44+7 and data@51+10, so a one-letter name already
  // moves what follows to an odd offset.
  for (unsigned i = 0; file.size() < 50000; ++i) {
    char text[64];
    // Taken before anything is appended, so it is where the new piece begins.
    const long offset = static_cast<long>(file.size());
    const unsigned words = i % 4, address = i % 16, letters = i % 7;
    // Two neighbouring values of i cannot both give remainder 4, so stray words never adjoin and
    // each is a run of its own with held=1.
    if (i % 5 == 4) {
      file = file + Bytes{0x00, static_cast<uint8_t>(i)};
      std::snprintf(text, sizeof text, "stray@%ld+2 first=%X held=1", offset, i & 0xFF);
    } else if (i % 2 == 0) {
      // An even i gives 0 or 2 words. The highest address with 2 words is 14, which fills 14 and
      // 15, so data sections add no row beyond the first sixteen.
      file = file + Bytes{0xDA, 0xDA, 0x00, static_cast<uint8_t>(address), 0x00, static_cast<uint8_t>(words)};
      for (unsigned k = 0; k < words; ++k) file = file + Bytes{0x50, static_cast<uint8_t>(i + k)};
      std::snprintf(text, sizeof text, "data@%ld+%u A=%u N=%u held=%u", offset, 6 + 2 * words, address, words,
                    words);
    } else {
      std::string name(letters, static_cast<char>('a' + i % 26));
      file = file +
             Bytes{0xC3, 0xB7, 0x00, static_cast<uint8_t>(address), 0x00, static_cast<uint8_t>(letters)} +
             text_bytes(name);
      std::snprintf(text, sizeof text, "symbol@%ld+%u A=%u N=%u held=%u '%s' labelled", offset, 6 + letters,
                    address, letters, letters, name.c_str());
    }
    expected.push_back(text);
  }
  // The whole file, plus 15 cuts around each of two boundaries, from 7 bytes before to 7 bytes
  // after. The whole file ends just past 50000 bytes, which still fits a Linux pipe's default
  // 65536.
  std::vector<size_t> sizes = {file.size()};
  for (size_t boundary : {size_t{16384}, size_t{32768}})
    for (size_t size = boundary - 7; size <= boundary + 7; ++size) sizes.push_back(size);
  for (size_t size : sizes) {
    // Indexed by `piped`: 0 holds what the file told, 1 what the pipe told.
    std::vector<std::string> told[2];
    for (bool piped : {false, true}) {
      const Bytes bytes(file.begin(), file.begin() + static_cast<long>(size));
      FILE *stream = piped ? pipe_holding(bytes) : open_object(bytes);
      ASSERT_NE(stream, nullptr);
      Table table(16, [](void *, void *address) { return address_at(address) % 16; });
      EXPECT_EQ(parse_file_observed(stream, table.t, record_piece, &told[piped]), 0) << "size " << size;
      // Even the shortest cut, 16377 bytes, contains the first section whole, so the sixteen rows
      // are there at every size.
      EXPECT_EQ(rows_of(table.t).size(), 16u) << "size " << size;
    }
    // The expected list describes the uncut file. For a cut, the file and the pipe are checked
    // against each other instead.
    if (size == file.size()) {
      EXPECT_EQ(told[0], expected);
    }
    EXPECT_EQ(told[0], told[1]) << "size " << size;
  }
}

TEST(ParseFile, NoMemory) {
  const Bytes relabel = kOverview + Bytes{0xC3, 0xB7, 0x00, 0x00, 0x00, 0x02, 'G', 'O'};
  // Allocations count from 1 within the parse: the overview takes three for its rows and a fourth
  // for MAIN, so 5 is the first one after it. A refused row is passed over without an error and
  // shows as a failure only if a symbol names it later, as when allocation 1 is refused.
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
  // expect_load also compares the live blocks, so in the relabelled case the MAIN that GO replaces
  // must have been released.
  for (const Case &c : cases) expect_load(c.name, c.bytes, {c.result, c.message, c.rows}, c.failing);
}

// Every piece the loader reads is told, in file order, and the pieces tile
// the file.
TEST(ParseFileObserved, TellsEveryPieceOfTheFile) {
  const uint8_t C = 0xCA, D = 0xDE, S1 = 0xC3, S2 = 0xB7;
  struct Case {
    const char *name;
    Bytes bytes;
    int result;
    std::vector<std::string> pieces;
  } cases[] = {
      // regular sections
      {"code and symbol",
       kOverview,
       0,
       {"code@0+12 A=0 N=3 held=3", "symbol@12+10 A=0 N=4 held=4 'MAIN' labelled"}},
      {"empty file", {}, 0, {}},
      {"data section wraps",
       {0xDA, 0xDA, 0xFF, 0xFF, 0x00, 0x01, 0x12, 0x34},
       0,
       {"data@0+8 A=65535 N=1 held=1"}},
      {"count 0 and an empty name",
       Bytes{C, D, 0x00, 0x00, 0x00, 0x00} + kOverview + Bytes{S1, S2, 0x00, 0x01, 0x00, 0x00},
       0,
       {"code@0+6 A=0 N=0 held=0", "code@6+12 A=0 N=3 held=3", "symbol@18+10 A=0 N=4 held=4 'MAIN' labelled",
        "symbol@28+6 A=1 N=0 held=0 '' labelled"}},
      {"zero byte inside a name",
       kOverview + Bytes{S1, S2, 0x00, 0x01, 0x00, 0x03, 'A', 0x00, 'B'},
       0,
       {"code@0+12 A=0 N=3 held=3", "symbol@12+10 A=0 N=4 held=4 'MAIN' labelled",
        "symbol@22+9 A=1 N=3 held=3 'A\0B' labelled"s}},
      // stray words: one piece a run
      {"a run of stray words, then a section",
       Bytes{0x12, 0x34, 0x56, 0x78, 0x00, C} + kOverview,
       0,
       {"stray@0+6 first=1234 held=3", "code@6+12 A=0 N=3 held=3",
        "symbol@18+10 A=0 N=4 held=4 'MAIN' labelled"}},
      {"runs on either side of a section",
       Bytes{0x00, 0x01, C, D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03},
       0,
       {"stray@0+2 first=1 held=1", "code@2+6 A=0 N=0 held=0", "stray@8+4 first=2 held=2"}},
      // the end of the file
      {"lone byte", {C}, 0, {"byte@0+1 first=CA held=1"}},
      {"stray words, then a lone byte",
       {0x00, 0x01, 0x02},
       0,
       {"stray@0+2 first=1 held=1", "byte@2+1 first=2 held=1"}},
      {"end in the address", {C, D, 0x00}, 0, {"code@0+3 held=0"}},
      {"end before the count", {C, D, 0x00, 0x10}, 0, {"code@0+4 A=16 held=0"}},
      {"end in a word", {C, D, 0x00, 0x10, 0x00, 0x03, 0x12, 0x34, 0x56}, 0, {"code@0+9 A=16 N=3 held=1"}},
      {"end in a name",
       kOverview + Bytes{S1, S2, 0x00, 0x00, 0x00, 0x05, 'S', 'T', 'A'},
       0,
       {"code@0+12 A=0 N=3 held=3", "symbol@12+10 A=0 N=4 held=4 'MAIN' labelled",
        "symbol@22+9 A=0 N=5 held=3 'STA'"}},
      // a failure
      {"symbol without a row",
       kOverview + Bytes{S1, S2, 0x00, 0x07, 0x00, 0x01, 'X'} + kOverview,
       1,
       {"code@0+12 A=0 N=3 held=3", "symbol@12+10 A=0 N=4 held=4 'MAIN' labelled",
        "symbol@22+7 A=7 N=1 held=1 'X'"}},
  };
  for (const Case &c : cases) {
    Table table(1, to_zero);
    std::vector<std::string> pieces;
    Loaded loaded = load_into(table.t, c.bytes, &pieces);
    EXPECT_EQ(loaded.result, c.result) << "case " << c.name;
    EXPECT_EQ(pieces, c.pieces) << "case " << c.name;
    // Told all but the code and data sections held whole, at the same offsets.
    std::vector<std::string> others;
    // The expected list for the second parse is derived from the first one's. A section with count
    // 0 is whole too (N=0 held=0) and drops out, while sections cut by the end of the file,
    // symbols, stray words and lone bytes stay.
    for (const std::string &piece : c.pieces)
      if (!whole_words(piece)) others.push_back(piece);
    // A fresh table, because rows left by the first parse would let a symbol succeed or hide a
    // word that was not stored.
    Table again(1, to_zero);
    // record_piece appends, so the pieces of the first parse have to go first.
    pieces.clear();
    loaded = load_into(again.t, c.bytes, &pieces, true);
    EXPECT_EQ(loaded.result, c.result) << "case " << c.name << ", except words";
    EXPECT_EQ(pieces, others) << "case " << c.name << ", except words";
    // Leaving whole sections untold must not change what is loaded: the words are stored either
    // way.
    EXPECT_EQ(rows_of(again.t), rows_of(table.t)) << "case " << c.name << ", except words";
  }
}

TEST(ParseFileObserved, PiecesTileTheFile) {
  const Bytes file =
      kOverview + Bytes{0x00, 0x01, 0x02, 0xDA, 0xDA, 0x00, 0x08, 0x00, 0x02, 0x12, 0x34, 0x56};
  // Cuts the file at each length from 0 to its full 34 bytes. At length 20, for example, the
  // pieces are 0+12 and 12+8, and the tiling ends at 20.
  for (size_t size = 0; size <= file.size(); ++size) {
    struct Tiling {
      // Where the next piece has to begin; it starts at 0, so an empty file with no pieces passes
      // as well.
      long next = 0;
      bool contiguous = true;
    } tiling;
    Table table(1, to_zero);
    FILE *stream = open_object(Bytes(file.begin(), file.begin() + static_cast<long>(size)));
    StdoutCapture out;
    ASSERT_EQ(parse_file_observed(
                  stream, table.t,
                  [](const tq5_section *piece, void *context) {
                    // The lambda captures nothing, so that it converts to a plain function
                    // pointer; its state comes in through the context argument.
                    Tiling *t = static_cast<Tiling *>(context);
                    // Once false this stays false, so a single gap, overlap or empty piece is
                    // remembered to the end.
                    t->contiguous = t->contiguous && piece->offset == t->next && piece->size > 0;
                    t->next = piece->offset + piece->size;
                  },
                  &tiling),
              0)
        << "size " << size;
    EXPECT_TRUE(tiling.contiguous) << "size " << size;
    // Contiguous pieces could still stop short; this makes the last one reach the end of the file.
    EXPECT_EQ(tiling.next, static_cast<long>(size)) << "size " << size;
  }
}

// Without a table the layout is read alone: nothing is stored and a symbol
// needs no row.
TEST(ParseFileObserved, LayoutAlone) {
  std::vector<std::string> pieces;
  long live = injector::live_blocks();
  // The symbol comes before any code, which fails with a table. Here it is told and the reading
  // goes on, and neither symbol is shown as labelled.
  Loaded loaded = load_into(nullptr, Bytes{0xC3, 0xB7, 0x00, 0x07, 0x00, 0x01, 'X'} + kOverview, &pieces);
  EXPECT_EQ(loaded.result, 0);
  EXPECT_EQ(loaded.message, "");
  EXPECT_TRUE(loaded.closed);
  EXPECT_EQ(pieces, (std::vector<std::string>{"symbol@0+7 A=7 N=1 held=1 'X'", "code@7+12 A=0 N=3 held=3",
                                              "symbol@19+10 A=0 N=4 held=4 'MAIN'"}));
  EXPECT_EQ(injector::live_blocks(), live);
}

// A symbol whose name cannot be allocated is not told; what came before is.
TEST(ParseFileObserved, NoMemoryForAName) {
  std::vector<std::string> pieces;
  Table table(1, to_zero);
  Loaded loaded{};
  {
    // Allocations 1 to 3 are the rows of the code section, so the fourth is the buffer for MAIN.
    // The code piece has been told by then.
    injector::Armed fail(4, injector::Mode::once);
    loaded = load_into(table.t, kOverview, &pieces);
  }
  EXPECT_EQ(loaded.result, 1);
  EXPECT_EQ(loaded.message, "temp_char malloc fails");
  EXPECT_EQ(pieces, std::vector<std::string>{"code@0+12 A=0 N=3 held=3"});
}

}  // namespace
