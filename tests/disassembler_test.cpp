// The disassembler, and the whole road of one file from bytes to listing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alloc_injector.h"
#include "object_file.h"
#include "rows.h"
#include "tables.h"
#include "tq5_disassembler.h"
#include "tq5_loader.h"

namespace {

// One row for a table: where the word stands and what it holds. The tests list these by hand, so
// their order and addresses set up the walk.
struct Word {
  uint16_t address;
  uint16_t contents;
};

// Adds the words in the order given. The table's own hash function picks each bucket, so the
// expected texts below depend on both the addresses and the function the table was made with.
void fill(Table &table, const std::vector<Word> &words) {
  for (const Word &w : words) add_entry_to_tbl(table.t, w.address, w.contents);
}

// Each row's assembly text in walk order; "-" for none.
std::vector<std::string> texts_of(const tq5_memory_segmented *table) {
  std::vector<std::string> texts;
  for (int i = 0; i < table->num_of_buckets; ++i)
    for (const row_of_memory *row = table->buckets[i]; row != nullptr; row = row->next)
      texts.push_back(row->assembly != nullptr ? row->assembly : "-");
  return texts;
}

// Each form is checked by decoding one word. 0x1234 is 0001 001 000 1 10100: group 1, R1, R0, bit
// 5 set for an immediate, and 10100 is 20 - 32 = -12. In 0x128B bit 5 is clear, so bits 4-3, here
// 01, choose MUL and the low three bits name R3.
TEST(ReverseAssemble, FormatsEveryInstructionForm) {
  struct Case {
    uint16_t word;
    const char *text;
  } cases[] = {
      // arithmetic group, register forms
      {0x1000, "ADD R0 R0 R0"},
      {0x1FC7, "ADD R7 R7 R7"},
      {0x128B, "MUL R1 R2 R3"},
      {0x1956, "SUB R4 R5 R6"},
      {0x1019, "DIV R0 R0 R1"},
      // arithmetic group, immediate form: bits 4-3 belong to the immediate
      {0x1234, "ADD R1 R0 #-12"},
      {0x14F0, "ADD R2 R3 #-16"},
      {0x102F, "ADD R0 R0 #15"},
      {0x103F, "ADD R0 R0 #-1"},
      {0x1020, "ADD R0 R0 #0"},
      {0x1FF0, "ADD R7 R7 #-16"},
      // logic group
      {0x5283, "AND R1 R2 R3"},
      {0x528B, "NOT R1 R2 R3"},
      {0x5017, "OR R0 R0 R7"},
      {0x5FDF, "XOR R7 R7 R7"},
      {0x5678, "AND R3 R1 #-8"},
      {0x5078, "AND R0 R1 #-8"},
      {0x5FF0, "AND R7 R7 #-16"},
      {0x5E2F, "AND R7 R0 #15"},
  };
  for (const Case &c : cases) {
    Table table(1, to_zero);
    fill(table, {{0x0040, c.word}});
    EXPECT_EQ(reverse_assemble(table.t), 0) << "word " << std::hex << c.word;
    EXPECT_EQ(texts_of(table.t), std::vector<std::string>{c.text}) << "word " << std::hex << c.word;
  }
}

// disassemble_word gives every word the text the walk gives its row, and
// words of other groups nothing.
TEST(DisassembleWord, AgreesWithTheWalkOnEveryWord) {
  // The counter is wider than a word: a 16-bit one would wrap from 0xFFFF to 0 and the loop would
  // not end.
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    char text[TQ5_ASSEMBLY_SIZE];
    // No assembly text starts with '#', so a '#' still in front afterwards shows that the buffer
    // was left untouched.
    std::memset(text, '#', sizeof text);
    long live = injector::live_blocks();
    int length = disassemble_word(static_cast<uint16_t>(word), text);
    EXPECT_EQ(injector::live_blocks(), live);
    // A fresh table of one row for each word, because a word of another group ends the walk and
    // would hide the rows after it.
    Table table(1, to_zero);
    fill(table, {{0, static_cast<uint16_t>(word)}});
    ASSERT_EQ(reverse_assemble(table.t), 0);
    const char *walk = table.t->buckets[0]->assembly;
    if (walk == nullptr) {
      ASSERT_EQ(length, 0) << "word " << std::hex << word;
      ASSERT_EQ(text[0], '#') << "word " << std::hex << word;
    } else {
      ASSERT_EQ(std::string(text), walk) << "word " << std::hex << word;
      ASSERT_EQ(length, static_cast<int>(std::strlen(walk))) << "word " << std::hex << word;
      // The shortest text is like "OR R0 R0 R7", 11 characters, and the longest like "ADD R0 R0
      // #-16", 14.
      ASSERT_GE(length, 11);
      ASSERT_LE(length, 14);
    }
  }
}

// A word of another group ends the whole walk, not just its bucket: with 0x0000 at address 3,
// neither address 5 in the same bucket nor address 0 in the next gets a text. The result is still
// 0, since such an end is no error.
TEST(ReverseAssemble, WalkEndsAtTheFirstWordOfAnotherGroup) {
  struct Case {
    const char *name;
    std::vector<Word> words;  // into two buckets: odd addresses, then even ones
    std::vector<std::string> texts;
  } cases[] = {
      {"every group word",
       {{1, 0x1000}, {3, 0x5000}, {0, 0x1020}},
       {"ADD R0 R0 R0", "AND R0 R0 R0", "ADD R0 R0 #0"}},
      {"first row ends it", {{1, 0x9ABC}, {3, 0x1000}, {0, 0x1000}}, {"-", "-", "-"}},
      {"stops in the first bucket",
       {{1, 0x1234}, {3, 0x0000}, {5, 0x5678}, {0, 0x1000}},
       {"ADD R1 R0 #-12", "-", "-", "-"}},
      {"stops in the second bucket",
       {{1, 0x1234}, {0, 0x5678}, {2, 0xF000}, {4, 0x1000}},
       {"ADD R1 R0 #-12", "AND R3 R1 #-8", "-", "-"}},
      {"opcodes next to the groups end it", {{1, 0x2000}, {0, 0x4000}}, {"-", "-"}},
      {"empty buckets", {}, {}},
  };
  for (const Case &c : cases) {
    Table table(2, by_parity);
    fill(table, c.words);
    EXPECT_EQ(reverse_assemble(table.t), 0) << "case " << c.name;
    EXPECT_EQ(texts_of(table.t), c.texts) << "case " << c.name;
  }
}

// The text a row already has counts before its word does: 0x9ABC at address 2 would end the walk,
// but with "OLD" in place the walk goes on to address 3. It ends at address 4, which has no text,
// so address 5 gets none.
TEST(ReverseAssemble, PassesOverRowsThatHaveText) {
  Table table(1, to_zero);
  fill(table, {{1, 0x1000}, {2, 0x9ABC}, {3, 0x5000}, {4, 0x0000}, {5, 0x1000}});
  search_tbl_by_address(table.t, 2)->assembly = owned_text("OLD");
  ASSERT_EQ(reverse_assemble(table.t), 0);
  std::vector<std::string> first = {"ADD R0 R0 R0", "OLD", "AND R0 R0 R0", "-", "-"};
  EXPECT_EQ(texts_of(table.t), first);
  // A second walk redoes nothing and stops at the same row.
  const char *kept = search_tbl_by_address(table.t, 1)->assembly;
  ASSERT_EQ(reverse_assemble(table.t), 0);
  EXPECT_EQ(texts_of(table.t), first);
  // The same pointer, not merely an equal text: the second walk left the row's block in place.
  EXPECT_EQ(search_tbl_by_address(table.t, 1)->assembly, kept);
}

// A null table is an error, while a table without buckets is an empty walk that succeeds.
TEST(ReverseAssemble, NullOrBucketlessTable) {
  EXPECT_EQ(reverse_assemble(nullptr), 1);
  Table table(0, to_zero);
  EXPECT_EQ(reverse_assemble(table.t), 0);
}

TEST(ReverseAssemble, NeverCallsTheHashFunction) {
  Table table(2, by_parity);
  fill(table, {{1, 0x1000}, {2, 0x1000}});
  // Set to zero after the filling, so that only calls made by the walk itself count.
  hash_calls = 0;
  reverse_assemble(table.t);
  EXPECT_EQ(hash_calls, 0);
}

// Allocations 1 and 2 serve the first row, 3 and 4 the second. Failing the third therefore leaves
// the first text in place and the second row without one. The 0x9ABC case returns 1, not 0,
// because the scratch buffer is asked for before the word's group can end the walk.
TEST(ReverseAssemble, NoMemoryKeepsTheTextsHandedOut) {
  struct Case {
    const char *name;
    std::vector<Word> words;
    long failing;  // allocations alternate: scratch buffer, text block
    std::vector<std::string> texts;
  } cases[] = {
      {"scratch buffer", {{1, 0x1000}, {2, 0x5000}}, 3, {"ADD R0 R0 R0", "-"}},
      {"scratch buffer at a word of another group", {{1, 0x1000}, {2, 0x9ABC}}, 3, {"ADD R0 R0 R0", "-"}},
      {"text block", {{1, 0x1000}, {2, 0x5000}}, 4, {"ADD R0 R0 R0", "-"}},
      {"first text block", {{1, 0x1000}}, 2, {"-"}},
  };
  for (const Case &c : cases) {
    long live = injector::live_blocks();
    {
      Table table(1, to_zero);
      fill(table, c.words);
      int result;
      {
        // Armed for this inner block alone, so that the checks below can allocate freely.
        injector::Armed fail(c.failing, injector::Mode::once);
        result = reverse_assemble(table.t);
      }
      EXPECT_EQ(result, 1) << "case " << c.name;
      EXPECT_EQ(texts_of(table.t), c.texts) << "case " << c.name;
    }
    // Compared once the table is gone, so a scratch buffer or text left behind by the failed walk
    // would show as an extra block.
    EXPECT_EQ(injector::live_blocks(), live) << "case " << c.name;
  }
}

// Every word of the two groups gets its text, whatever stands before it;
// texts already there stay, and a failed text block keeps those handed out.
TEST(DisassembleEveryWord, GivesEveryGroupWordItsText) {
  EXPECT_EQ(disassemble_every_word(nullptr), 1);
  Table table(2, by_parity);
  // The word at address 1 would end reverse_assemble at once; here the rows after it still get
  // their texts.
  fill(table, {{1, 0x9ABC}, {3, 0x1000}, {0, 0x5000}, {2, 0x0000}, {4, 0x1234}});
  search_tbl_by_address(table.t, 4)->assembly = owned_text("OLD");
  ASSERT_EQ(disassemble_every_word(table.t), 0);
  EXPECT_EQ(texts_of(table.t), (std::vector<std::string>{"-", "ADD R0 R0 R0", "AND R0 R0 R0", "-", "OLD"}));

  long live = injector::live_blocks();
  {
    Table failing(1, to_zero);
    fill(failing, {{1, 0x1000}, {2, 0x7000}, {3, 0x5000}});
    int result;
    {
      // The second allocation is the text for 0x5000: each group word takes one block, and 0x7000
      // takes none.
      injector::Armed fail(2, injector::Mode::once);
      result = disassemble_every_word(failing.t);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(texts_of(failing.t), (std::vector<std::string>{"ADD R0 R0 R0", "-", "-"}));
  }
  EXPECT_EQ(injector::live_blocks(), live);
}

TEST(Listing, OneFileFromBytesToText) {
  const Bytes overview = {0xCA, 0xDE, 0x00, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56, 0x78, 0x9A,
                          0xBC, 0xC3, 0xB7, 0x00, 0x00, 0x00, 0x04, 0x4D, 0x41, 0x49, 0x4E};
  long live = injector::live_blocks();
  Table table(1, to_zero);
  ASSERT_EQ(parse_file(open_object(overview), table.t), 0);
  ASSERT_EQ(reverse_assemble(table.t), 0);
  // The last row's assembly column stays empty, as 9ABC belongs to neither group.
  EXPECT_EQ(table.listing(), kHeader +
                                 "MAIN0000        1234         ADD R1 R0 #-12\n"
                                 "           0001        5678         AND R3 R1 #-8\n"
                                 "           0002        9ABC         \n");
  // Released by hand because the table is still in scope when the live blocks are compared.
  table.release();
  EXPECT_EQ(injector::live_blocks(), live);
}

}  // namespace
