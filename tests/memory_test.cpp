// The sorted row list and its listing text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "alloc_injector.h"
#include "capture.h"
#include "rows.h"
#include "tq5_memory.h"

namespace {

struct Word {
  uint16_t address;
  uint16_t contents;
};

// A list owned by the test, released however the test ends.
struct List {
  // Passed by address to the functions that change the list, since a change at the front replaces
  // it. Null is the empty list.
  row_of_memory *head = nullptr;
  List() = default;
  // Uses EXPECT_EQ because GoogleTest does not allow ASSERT_EQ, which returns, in a constructor.
  // After a failed add the remaining words are still added.
  explicit List(const std::vector<Word> &words) {
    for (const Word &w : words) EXPECT_EQ(add_to_list(&head, w.address, w.contents), 0);
  }
  // Also right for a list that stayed empty, as delete_list accepts a null head. It releases the
  // texts with the rows, so tests set them through owned_text and not as literals.
  ~List() { delete_list(&head); }
  // A copy would hold the same head, and both destructors would release the same rows.
  List(const List &) = delete;
  List &operator=(const List &) = delete;
};

// Addresses compare as unsigned: taken as signed numbers, 0x8000 and 0xFFFF would come before
// 0x7FFF. The repeat case adds 5, 3, 5, 3 and expects two rows, as a known address gets no second
// one.
TEST(AddToList, KeepsAddressOrder) {
  struct Case {
    const char *name;
    std::vector<Word> adds;
    std::vector<uint16_t> order;
  } cases[] = {
      // valid
      {"single", {{0x0042, 1}}, {0x0042}},
      {"descending", {{0x0066, 1}, {0x0001, 2}, {0x0000, 3}}, {0x0000, 0x0001, 0x0066}},
      {"between",
       {{0x0066, 1}, {0x0001, 2}, {0x0000, 3}, {0x0003, 4}, {0x0002, 5}},
       {0x0000, 0x0001, 0x0002, 0x0003, 0x0066}},
      {"ascending", {{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3}},
      // boundary: unsigned order, extremes of the address space
      {"top last", {{0xFFFF, 1}, {0x8000, 2}, {0x7FFF, 3}}, {0x7FFF, 0x8000, 0xFFFF}},
      {"bottom first", {{0x0001, 1}, {0xFFFF, 2}, {0x0000, 3}}, {0x0000, 0x0001, 0xFFFF}},
      {"repeat keeps one row", {{5, 1}, {3, 2}, {5, 3}, {3, 4}}, {3, 5}},
  };
  for (const Case &c : cases) {
    List list(c.adds);
    EXPECT_EQ(addresses_of(list.head), c.order) << "case " << c.name;
  }
}

TEST(AddToList, ExistingAddressChangesOnlyItsContents) {
  List list({{1, 0x1111}, {2, 0x2222}, {3, 0x3333}});
  row_of_memory *row = search_address(list.head, 2);
  row->label = owned_text("LOOP");
  row->assembly = owned_text("ADD R0 R0 R0");

  EXPECT_EQ(add_to_list(&list.head, 2, 0x9ABC), 0);

  EXPECT_EQ(addresses_of(list.head), (std::vector<uint16_t>{1, 2, 3}));
  // The same pointer as before: the row is updated in place, so a pointer held to it stays valid.
  EXPECT_EQ(search_address(list.head, 2), row);
  EXPECT_EQ(row->contents, 0x9ABC);
  EXPECT_STREQ(row->label, "LOOP");
  // The text stays although 0x9ABC does not encode this instruction. add_to_list does not renew
  // it, so a caller that changes contents must see to the text.
  EXPECT_STREQ(row->assembly, "ADD R0 R0 R0");
  EXPECT_EQ(search_address(list.head, 1)->contents, 0x1111);
  EXPECT_EQ(search_address(list.head, 3)->contents, 0x3333);
}

// Fails an add at each place a new row can go: an empty list, the front, the middle and the end.
// The call must return -1 and leave the links and the number of blocks as they were.
TEST(AddToList, NoMemoryLeavesTheListUnchanged) {
  struct Case {
    const char *name;
    std::vector<Word> start;
    uint16_t address;
  } cases[] = {
      {"into empty", {}, 7},
      {"front", {{2, 0x22}, {8, 0x88}}, 0},
      {"middle", {{2, 0x22}, {8, 0x88}}, 5},
      {"end", {{2, 0x22}, {8, 0x88}}, 9},
  };
  for (const Case &c : cases) {
    List list(c.start);
    std::vector<uint16_t> before = addresses_of(list.head);
    row_of_memory *first = list.head;
    // Counted once the list and `before` stand, so that both counts include the same blocks.
    long live = injector::live_blocks();
    {
      // Armed in a block of its own, so it is gone before the checks below, which build vectors.
      injector::Armed fail(1, injector::Mode::once);
      EXPECT_EQ(add_to_list(&list.head, c.address, 0x1234), -1) << "case " << c.name;
    }
    EXPECT_EQ(list.head, first) << "case " << c.name;
    EXPECT_EQ(addresses_of(list.head), before) << "case " << c.name;
    EXPECT_EQ(injector::live_blocks(), live) << "case " << c.name;
  }
}

// The injector fails from the first allocation on, so the 0 returned shows that an update
// allocates nothing. It is armed after the list is built and, as the later object, destroyed
// before the list is released.
TEST(AddToList, UpdateNeedsNoMemory) {
  List list({{2, 0x22}});
  injector::Armed fail(1, injector::Mode::from_then_on);
  EXPECT_EQ(add_to_list(&list.head, 2, 0x33), 0);
  EXPECT_EQ(list.head->contents, 0x33);
}

TEST(SearchAddress, FindsOnlyPresentAddresses) {
  List list({{0x0000, 1}, {0x0010, 2}, {0xFFFF, 3}});
  EXPECT_EQ(search_address(nullptr, 0), nullptr);
  for (uint16_t address : {0x0000, 0x0010, 0xFFFF}) {
    ASSERT_NE(search_address(list.head, address), nullptr) << "address " << address;
    EXPECT_EQ(search_address(list.head, address)->address, address);
  }
  // Addresses one off from a present one, on either side: a search that settled for the nearest
  // row would find something here.
  for (uint16_t address : {0x0001, 0x000F, 0x0011, 0xFFFE})
    EXPECT_EQ(search_address(list.head, address), nullptr) << "address " << address;
}

// The opcode is the top four bits of the contents. By address the rows hold F000, 0FFF, 5678, 1FFF
// and 1001 at 1, 2, 3, 7 and 9, so opcode 1 finds 7, although 9 was added first. Opcodes above 15
// match nothing: 0x1001 and 0xFFFF must not be cut down to 1 and 15.
TEST(SearchOpcode, FindsTheFirstRowOfTheGroupInAddressOrder) {
  List list({{9, 0x1001}, {3, 0x5678}, {7, 0x1FFF}, {1, 0xF000}, {2, 0x0FFF}});
  struct Case {
    uint16_t opcode;
    int address;  // -1: none
  } cases[] = {{1, 7}, {5, 3}, {15, 1}, {0, 2}, {2, -1}, {16, -1}, {0x1001, -1}, {0xFFFF, -1}};
  for (const Case &c : cases) {
    row_of_memory *row = search_opcode(list.head, c.opcode);
    if (c.address < 0) {
      EXPECT_EQ(row, nullptr) << "opcode " << c.opcode;
    } else {
      ASSERT_NE(row, nullptr) << "opcode " << c.opcode;
      EXPECT_EQ(row->address, c.address) << "opcode " << c.opcode;
    }
  }
  EXPECT_EQ(search_opcode(nullptr, 1), nullptr);
}

TEST(DeleteFromList, RemovesOneRowWithItsTexts) {
  struct Case {
    const char *name;
    uint16_t address;
    int result;
    std::vector<uint16_t> left;
  } cases[] = {
      {"first", 1, 0, {2, 3}},
      {"middle", 2, 0, {1, 3}},
      {"last", 3, 0, {1, 2}},
      {"absent between", 0x0000, -1, {1, 2, 3}},
      {"absent above", 0xFFFF, -1, {1, 2, 3}},
  };
  for (const Case &c : cases) {
    // Counted before the list exists and again after its destructor ran, so a row or text that was
    // unlinked but not released shows as a surplus.
    long live = injector::live_blocks();
    {
      List list({{1, 0}, {2, 0}, {3, 0}});
      for (row_of_memory *row = list.head; row != nullptr; row = row->next) {
        row->label = owned_text("L");
        row->assembly = owned_text("A");
      }
      // Deleting the first row must move the head to the old second row itself, not to a copy of
      // it.
      row_of_memory *second = list.head->next;
      EXPECT_EQ(delete_from_list(&list.head, c.address), c.result) << "case " << c.name;
      EXPECT_EQ(addresses_of(list.head), c.left) << "case " << c.name;
      if (c.address == 1) {
        EXPECT_EQ(list.head, second) << "case " << c.name;
      }
    }
    EXPECT_EQ(injector::live_blocks(), live) << "case " << c.name;
  }
  row_of_memory *empty = nullptr;
  EXPECT_EQ(delete_from_list(&empty, 0), -1);
  EXPECT_EQ(empty, nullptr);
}

TEST(DeleteList, ReleasesEverythingAndEmptiesTheHead) {
  long live = injector::live_blocks();
  row_of_memory *head = nullptr;
  delete_list(&head);
  EXPECT_EQ(head, nullptr);
  for (uint16_t a = 0; a < 10; ++a) ASSERT_EQ(add_to_list(&head, a, a), 0);
  head->label = owned_text("START");
  head->next->assembly = owned_text("ADD R1 R0 #-12");
  delete_list(&head);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(injector::live_blocks(), live);
}

// A null label and an empty one differ: the first is printed as 11 blanks, the second as nothing.
// The pointers are borrowed, so the strings behind them must outlast the Line.
struct Line {
  uint16_t address;
  uint16_t contents;
  const char *label;
  const char *assembly;
};

// Fills `list` with the rows of `lines`, texts included.
void fill(List &list, const std::vector<Line> &lines) {
  // Addresses must differ within `lines`: a repeat would find the same row and overwrite its text
  // pointers without releasing the first texts.
  for (const Line &l : lines) {
    EXPECT_EQ(add_to_list(&list.head, l.address, l.contents), 0);
    row_of_memory *row = search_address(list.head, l.address);
    row->label = owned_text(l.label);
    row->assembly = owned_text(l.assembly);
  }
}

std::string listing_of(const std::vector<Line> &lines) {
  List list;
  fill(list, lines);
  return written_to_stream([&](FILE *out) { print_list(list.head, out); });
}

const std::string kLong63(63, 'a'), kLong64(64, 'b'), kLong300(300, 'c');

// A line is the label or 11 blanks, the address, 8 blanks, the contents, 9 blanks, then the
// assembly text. Only END gets 8 blanks after it, 3 + 8 = 11, which keeps its row in column; other
// labels run into the address. END without assembly text writes no line break, so the next row
// continues on the same line, as the last case shows. The label %s%n%x must come out as it stands:
// used as a format it would read arguments that are not there.
TEST(PrintList, WritesTheListingTextExactly) {
  struct Case {
    const char *name;
    std::vector<Line> rows;
    std::string text;
  } cases[] = {
      {"empty list", {}, "The head is NULL."},
      {"label runs into the address",
       {{0x0000, 0x1234, "MAIN", "ADD R1 R0 #-12"}},
       "MAIN0000        1234         ADD R1 R0 #-12\n"},
      {"no label, assembly",
       {{0x0001, 0x5678, nullptr, "AND R3 R1 #-8"}},
       "           0001        5678         AND R3 R1 #-8\n"},
      {"no label, no assembly",
       {{0xFFFF, 0x00AB, nullptr, nullptr}},
       "           FFFF        00AB         \n"},
      {"END without assembly leaves the line open",
       {{0x0002, 0x0000, "END", nullptr}},
       "END        0002        0000         "},
      {"END with assembly ends its line",
       {{0x0002, 0x1000, "END", "ADD R0 R0 R0"}},
       "END        0002        1000         ADD R0 R0 R0\n"},
      {"empty label puts the address at column 1",
       {{0x0004, 0x1234, "", nullptr}},
       "0004        1234         \n"},
      {"only exactly END gets blanks",
       {{1, 1, "end", nullptr}, {2, 2, "END ", nullptr}, {3, 3, "ENDS", nullptr}},
       "end0001        0001         \n"
       "END 0002        0002         \n"
       "ENDS0003        0003         \n"},
      {"label is data, not a format",
       {{0x00A0, 0xBEEF, "%s%n%x", nullptr}},
       "%s%n%x00A0        BEEF         \n"},
      // texts that a caller set, longer than the disassembler's
      {"assembly text just fitting the line",
       {{7, 7, nullptr, kLong63.c_str()}},
       "           0007        0007         " + kLong63 + "\n"},
      {"assembly text one longer",
       {{7, 7, "L", kLong64.c_str()}},
       "L0007        0007         " + kLong64 + "\n"},
      {"assembly text of a page",
       {{7, 7, "END", kLong300.c_str()}},
       "END        0007        0007         " + kLong300 + "\n"},
      {"four rows, END joins the next row",
       {{0x0000, 0x1234, "MAIN", "ADD R1 R0 #-12"},
        {0x0001, 0x5678, nullptr, "AND R3 R1 #-8"},
        {0x0002, 0x0000, "END", nullptr},
        {0x0003, 0x9ABC, nullptr, nullptr}},
       "MAIN0000        1234         ADD R1 R0 #-12\n"
       "           0001        5678         AND R3 R1 #-8\n"
       "END        0002        0000                    0003        9ABC         \n"},
  };
  for (const Case &c : cases) EXPECT_EQ(listing_of(c.rows), c.text) << "case " << c.name;
}

// The listing text of the rows of `lines` as the format says, piece
// by piece.
std::string expected_listing(const std::vector<Line> &lines) {
  std::string text;
  for (const Line &l : lines) {
    bool is_end = l.label != nullptr && std::string(l.label) == "END";
    text += l.label == nullptr ? std::string(11, ' ') : std::string(l.label) + (is_end ? "        " : "");
    // Takes 4 + 8 + 4 + 9 = 25 characters and the terminator.
    char columns[32];
    std::snprintf(columns, sizeof columns, "%04X        %04X         ", l.address, l.contents);
    text += columns;
    if (l.assembly != nullptr)
      text += std::string(l.assembly) + "\n";
    else if (!is_end)
      text += "\n";
  }
  return text;
}

// Lines of every kind, long texts among them, gathered across the pieces
// in which the listing is written: the bytes are those of one write a piece.
TEST(PrintList, GatheredLinesAreTheSameBytes) {
  const std::string long_label(5000, 'L'), long_text(9000, 'T'), page(4096, 'P');
  std::vector<std::string> labels, texts;
  // Labels get lengths from 0 to 22 and texts from 0 to 18. As each is one letter repeated, none
  // can read END. Both vectors are complete before pointers into them are taken, since growth
  // could move the strings.
  for (int i = 0; i < 40; ++i) {
    labels.push_back(std::string(static_cast<size_t>(i * 7 % 23), static_cast<char>('a' + i % 26)));
    texts.push_back(std::string(static_cast<size_t>(i * 5 % 19), static_cast<char>('A' + i % 26)));
  }
  std::vector<Line> rows;
  for (uint32_t address = 0; address < 3000; ++address) {
    // The product wraps at 32 bits and the shift keeps its top four, so the kinds 0 to 15 come in
    // mixed order. Address 1 gives 0x9E3779B1, kind 9: a label of seven b's and, as 9 is divisible
    // by 3, no assembly text. Kind 6 is the END that leaves its line open, kind 7 an END with a
    // text.
    uint32_t kind = address * 2654435761u >> 28;
    const char *label = kind < 6 ? nullptr : kind < 8 ? "END" : labels[address % 40].c_str();
    const char *assembly = kind % 3 == 0 ? nullptr : texts[address % 40].c_str();
    if (address == 1000) label = long_label.c_str();
    if (address == 1001) assembly = long_text.c_str();
    if (address == 2000) assembly = page.c_str();
    if (address == 2001) label = page.c_str();
    // The step of 21 keeps the addresses distinct, as `fill` needs: the highest is 2999 * 21 =
    // 62979, still within 16 bits. The contents are cut to their low 16 bits.
    rows.push_back(
        {static_cast<uint16_t>(address * 21), static_cast<uint16_t>(address * 40503u), label, assembly});
  }
  // expected_listing follows the vector and print_list the addresses, so the vector must be in
  // address order for the two to agree.
  std::sort(rows.begin(), rows.end(), [](const Line &a, const Line &b) { return a.address < b.address; });
  EXPECT_EQ(listing_of(rows), expected_listing(rows));
}

// The address is 32 bits wide, so a caller can ask from 0x10000, just past the last one. Cut to 16
// bits that would be 0 and find the first row; it must find none.
TEST(SearchAddressFrom, FindsTheFirstRowNotBelow) {
  List list({{0x0000, 0}, {0x0010, 0}, {0x0011, 0}, {0xFFFF, 0}});
  struct Case {
    uint32_t address;
    int found;  // the address found, or -1 for none
  } cases[] = {{0, 0x0000},      {1, 0x0010},   {0x10, 0x0010},  {0x12, 0xFFFF},
               {0xFFFF, 0xFFFF}, {0x10000, -1}, {0xFFFFFFFF, -1}};
  for (const Case &c : cases) {
    row_of_memory *row = search_address_from(list.head, c.address);
    EXPECT_EQ(row == nullptr ? -1 : row->address, c.found) << "address " << c.address;
  }
  EXPECT_EQ(search_address_from(nullptr, 0), nullptr);
}

// `start` belongs to the range and `stop` does not: 1 to 2 is the row at 1 alone. So it takes a
// stop of 0x10000 to include the row at 0xFFFF, and 4 to 0xFFFF is empty. An empty or reversed
// range writes nothing, while a null list writes the same message as print_list.
TEST(PrintListRange, WritesTheLinesOfTheRowsInTheRange) {
  const std::vector<Line> rows = {{0x0000, 0x1234, "MAIN", "ADD R1 R0 #-12"},
                                  {0x0001, 0x5678, nullptr, "AND R3 R1 #-8"},
                                  {0x0002, 0x0000, "END", nullptr},
                                  {0x0003, 0x9ABC, nullptr, nullptr},
                                  {0xFFFF, 0x1111, nullptr, nullptr}};
  struct Case {
    uint32_t start, stop;
    std::string text;
  } cases[] = {
      {0, 0x10000, listing_of(rows)},
      {1, 2, "           0001        5678         AND R3 R1 #-8\n"},
      {2, 3, "END        0002        0000         "},
      {2, 4, "END        0002        0000                    0003        9ABC         \n"},
      {3, 0x10000, "           0003        9ABC         \n           FFFF        1111         \n"},
      {4, 0xFFFF, ""},
      {3, 3, ""},
      {5, 1, ""},
  };
  List list;
  fill(list, rows);
  for (const Case &c : cases)
    EXPECT_EQ(written_to_stream([&](FILE *out) { print_list_range(list.head, c.start, c.stop, out); }),
              c.text)
        << "range " << c.start << " to " << c.stop;
  EXPECT_EQ(written_to_stream([](FILE *out) { print_list_range(nullptr, 0, 1, out); }), "The head is NULL.");
}

// Several lists as one listing: the lines of each in turn, nothing for an
// empty one, an open END line running into the next list.
TEST(PrintListsRange, WritesTheListsOneAfterAnother) {
  List first, second, third;
  fill(first, {{0x0001, 0x1111, "END", nullptr}, {0x0005, 0x5555, nullptr, "ADD R0 R0 R0"}});
  fill(third, {{0x0003, 0x3333, nullptr, nullptr}, {0x0007, 0x7777, "X", nullptr}});
  // Read after the lists are filled, since filling changes their heads. The lists are not merged:
  // 0005 of `first` is written before 0003 of `third`. The nulls, `second` among them, write
  // nothing, unlike a null head given to print_list_range.
  row_of_memory *heads[] = {nullptr, first.head, second.head, third.head, nullptr};
  struct Case {
    uint32_t start, stop;
    std::string text;
  } cases[] = {
      {0, 0x10000,
       "END        0001        1111                    0005        5555         ADD R0 R0 R0\n"
       "           0003        3333         \nX0007        7777         \n"},
      {0, 4, "END        0001        1111                    0003        3333         \n"},
      {4, 0x10000, "           0005        5555         ADD R0 R0 R0\nX0007        7777         \n"},
      {8, 0x10000, ""},
      {5, 5, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(written_to_stream([&](FILE *out) { print_lists_range(heads, 5, c.start, c.stop, out); }),
              c.text)
        << "range " << c.start << " to " << c.stop;
  EXPECT_EQ(written_to_stream([&](FILE *out) { print_lists_range(heads, 0, 0, 0x10000, out); }), "");
}

// Printing must not drop or reorder rows: 3 is added before 1, and the list reads 1, 3 after it as
// it would before.
TEST(PrintList, LeavesTheListAsItWas) {
  List list({{3, 0x3333}, {1, 0x1111}});
  written_to_stream([&](FILE *out) { print_list(list.head, out); });
  EXPECT_EQ(addresses_of(list.head), (std::vector<uint16_t>{1, 3}));
}

}  // namespace
