// The segmented memory table and its hash function contract.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_injector.h"
#include "capture.h"
#include "rows.h"
#include "tables.h"
#include "tq5_hash.h"

namespace {

// Moves every address up by 0x100, then picks the bucket by the top bit.
int moving(void *table, void *address) {
  // Counts calls so that a test can check how often the table consults its hash function.
  ++hash_calls;
  // The address comes in as a pointer, so the sum is written back into the caller's variable. It
  // wraps at 16 bits: 0xFF05 becomes 0x0005.
  uint16_t *a = static_cast<uint16_t *>(address);
  *a = static_cast<uint16_t>(*a + 0x100);
  // The shift binds tighter than the comparison, so the top bit, 0 or 1, is checked against the
  // bucket count. A one-bucket table gets 0 for 0x8000 instead of an index past its end.
  return *a >> 15 < static_cast<tq5_memory_segmented *>(table)->num_of_buckets ? *a >> 15 : 0;
}

// The four additions meet an empty list, then the tail, the head and the gap between 0000 and
// 0002. FFFF must come last, so the order is that of unsigned numbers.
TEST(Table, OneBucketIsOneSortedList) {
  Table table(1, to_zero);
  ASSERT_NE(table.t, nullptr);
  for (uint16_t a : {0x0002, 0xFFFF, 0x0000, 0x0001}) EXPECT_EQ(add_entry_to_tbl(table.t, a, a), 0);
  EXPECT_EQ(table.listing(), kHeader +
                                 "           0000        0000         \n"
                                 "           0001        0001         \n"
                                 "           0002        0002         \n"
                                 "           FFFF        FFFF         \n");
}

// Rows are sorted within a bucket, not across the table. Odd addresses fall in bucket 0 and even
// ones in bucket 1, so 0003 is printed before 0000.
TEST(Table, ListsBucketByBucket) {
  Table table(2, by_parity);
  for (uint16_t a = 0; a < 5; ++a) add_entry_to_tbl(table.t, a, static_cast<uint16_t>(0x1000 + a));
  EXPECT_EQ(table.listing(), kHeader +
                                 "           0001        1001         \n"
                                 "           0003        1003         \n"
                                 "           0000        1000         \n"
                                 "           0002        1002         \n"
                                 "           0004        1004         \n");
  EXPECT_EQ(table.bucket(0),
            "           0001        1001         \n"
            "           0003        1003         \n");
  EXPECT_EQ(addresses_of(table.t->buckets[1]), (std::vector<uint16_t>{0, 2, 4}));
}

// The start of a range is included and its end is not: 2 to 5 gives 3, 2 and 4. The end therefore
// has to reach 0x10000, one more than 16 bits hold, for FFFF to be printable.
TEST(Table, ListsARangeBucketByBucket) {
  Table table(2, by_parity);
  for (uint16_t a = 0; a < 6; ++a) add_entry_to_tbl(table.t, a, static_cast<uint16_t>(0x1000 + a));
  // The additions above have already raised the counter, so it is cleared to count the range
  // printing alone.
  hash_calls = 0;
  EXPECT_EQ(written_to_stream([&](FILE *out) { print_table_range(table.t, 2, 5, out); }),
            kHeader +
                "           0003        1003         \n"
                "           0002        1002         \n"
                "           0004        1004         \n");
  EXPECT_EQ(written_to_stream([&](FILE *out) { print_table_range(table.t, 0, 0x10000, out); }),
            table.listing());
  EXPECT_EQ(written_to_stream([&](FILE *out) { print_table_range(table.t, 6, 0x10000, out); }), kHeader);
  // Printing a range walks the buckets and filters their rows; it does not look up each address
  // through the hash function.
  EXPECT_EQ(hash_calls, 0);
  Table empty(4, to_zero);
  EXPECT_EQ(written_to_stream([&](FILE *out) { print_table_range(empty.t, 0, 0x10000, out); }), kHeader);
}

// A row labelled END is printed without its closing newline, so the first row of the next bucket
// continues the same line.
TEST(Table, END_RowRunsIntoTheNextBucket) {
  Table table(2, by_parity);
  add_entry_to_tbl(table.t, 1, 0x0000);
  add_entry_to_tbl(table.t, 2, 0x9ABC);
  search_tbl_by_address(table.t, 1)->label = owned_text("END");
  EXPECT_EQ(table.listing(),
            kHeader + "END        0001        0000                    0002        9ABC         \n");
}

// Adding an address that is already there overwrites its contents in place and still returns 0, so
// a bucket never holds 7 twice here.
TEST(Table, SameAddressTwiceKeepsOneRowWithTheLaterContents) {
  Table table(2, by_parity);
  EXPECT_EQ(add_entry_to_tbl(table.t, 7, 0x1111), 0);
  EXPECT_EQ(add_entry_to_tbl(table.t, 7, 0x2222), 0);
  EXPECT_EQ(addresses_of(table.t->buckets[0]), (std::vector<uint16_t>{7}));
  EXPECT_EQ(search_tbl_by_address(table.t, 7)->contents, 0x2222);
}

TEST(Table, EmptyTablePrintsOnlyItsHeader) {
  Table table(4, to_zero);
  EXPECT_EQ(table.listing(), kHeader);
  // Printing a single empty bucket gives this message, whereas the full listing passes over empty
  // buckets without a word.
  EXPECT_EQ(table.bucket(3), "The head is NULL.");
  EXPECT_EQ(search_tbl_by_address(table.t, 0x1234), nullptr);
}

// The two misses differ: 0x11 hashes to the empty bucket 0, while 0x12 shares bucket 1 with 0x10
// and must be told apart by its address.
TEST(Table, SearchFindsOnlyAddedAddresses) {
  Table table(2, by_parity);
  add_entry_to_tbl(table.t, 0x10, 1);
  ASSERT_NE(search_tbl_by_address(table.t, 0x10), nullptr);
  EXPECT_EQ(search_tbl_by_address(table.t, 0x10)->address, 0x10);
  EXPECT_EQ(search_tbl_by_address(table.t, 0x11), nullptr);
  EXPECT_EQ(search_tbl_by_address(table.t, 0x12), nullptr);
}

TEST(Table, ZeroBucketsGiveATableWithoutBuckets) {
  long live = injector::live_blocks();
  {
    StdoutCapture out;
    Table table(0, to_zero);
    ASSERT_NE(table.t, nullptr);
    EXPECT_EQ(table.t->num_of_buckets, 0);
    EXPECT_EQ(table.t->buckets, nullptr);
    EXPECT_EQ(table.listing(), kHeader);
    EXPECT_EQ(out.finish(), "");
  }
  // Checked after the inner block, since the table has to be destroyed before the count can return
  // to its starting value.
  EXPECT_EQ(injector::live_blocks(), live);
}

TEST(Table, FailedCreationPrintsWhyAndLeaksNothing) {
  struct Case {
    const char *name;
    int buckets;
    // Allocations are counted from 1: the first is the table record, the second its array of
    // buckets.
    long failing;  // 0: none
    const char *message;
    // A negative count makes one attempt only: the record is allocated, the array is never asked
    // for, and the record is released again.
    long attempts;
  } cases[] = {
      {"no memory for the record", 4, 1, "malloc fials for my_table", 1},
      {"no memory for the buckets", 4, 2, "malloc fials for buckets", 2},
      {"negative count never reaches the allocator", -1, 0, "malloc fials for buckets", 1},
      {"most negative count", INT32_MIN, 0, "malloc fials for buckets", 1},
  };
  for (const Case &c : cases) {
    long live = injector::live_blocks();
    StdoutCapture out;
    tq5_memory_segmented *table;
    long attempts;
    {
      injector::Armed fail(c.failing, injector::Mode::once);
      table = create_hash_table(c.buckets, to_zero);
      attempts = injector::attempts();
    }
    EXPECT_EQ(out.finish(), c.message) << "case " << c.name;
    EXPECT_EQ(table, nullptr) << "case " << c.name;
    EXPECT_EQ(attempts, c.attempts) << "case " << c.name;
    EXPECT_EQ(injector::live_blocks(), live) << "case " << c.name;
  }
}

TEST(Table, RowThatCannotBeAllocatedIsSilentlyMissing) {
  Table table(1, to_zero);
  add_entry_to_tbl(table.t, 1, 1);
  StdoutCapture out;
  {
    // Armed after the first row is in place, so the one failure hits the allocation for address 2.
    // The return value stays 0, and only the bucket's contents show that the row is absent.
    injector::Armed fail(1, injector::Mode::once);
    EXPECT_EQ(add_entry_to_tbl(table.t, 2, 2), 0);
  }
  EXPECT_EQ(out.finish(), "");
  EXPECT_EQ(addresses_of(table.t->buckets[0]), (std::vector<uint16_t>{1}));
}

// Each addition and each search hashes once, whether or not the address is already present.
// Listing, printing a bucket and releasing go through the array of buckets and need no hash.
TEST(HashContract, CalledOncePerAddAndSearchOnly) {
  Table table(2, by_parity);
  hash_calls = 0;
  add_entry_to_tbl(table.t, 1, 1);
  EXPECT_EQ(hash_calls, 1);
  add_entry_to_tbl(table.t, 1, 2);
  EXPECT_EQ(hash_calls, 2);
  search_tbl_by_address(table.t, 1);
  search_tbl_by_address(table.t, 4);
  EXPECT_EQ(hash_calls, 4);
  table.listing();
  table.bucket(0);
  table.bucket(1);
  table.release();
  EXPECT_EQ(hash_calls, 4);
}

// The row is stored under the changed address: 0x0005 becomes 0x0105 in bucket 0, and 0x7F00
// becomes 0x8000 in bucket 1. A search changes its address in the same way, so 0x0005 finds the
// row, while 0x0105 turns into 0x0205 and finds nothing.
TEST(HashContract, OperationGoesOnWithTheAddressTheFunctionLeaves) {
  Table table(2, moving);
  add_entry_to_tbl(table.t, 0x0005, 0xAAAA);
  add_entry_to_tbl(table.t, 0x7F00, 0xBBBB);
  EXPECT_EQ(addresses_of(table.t->buckets[0]), (std::vector<uint16_t>{0x0105}));
  EXPECT_EQ(addresses_of(table.t->buckets[1]), (std::vector<uint16_t>{0x8000}));
  row_of_memory *row = search_tbl_by_address(table.t, 0x0005);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->address, 0x0105);
  EXPECT_EQ(search_tbl_by_address(table.t, 0x0105), nullptr);
}

// The table takes ownership of label and assembly texts stored in its rows. One of each is set, in
// different buckets, so the block count returns to its start only if both kinds are freed along
// with the rows and arrays.
TEST(Table, DeleteReleasesRowsTextsAndArrays) {
  long live = injector::live_blocks();
  tq5_memory_segmented *table = create_hash_table(2, by_parity);
  for (uint16_t a = 0; a < 6; ++a) add_entry_to_tbl(table, a, a);
  search_tbl_by_address(table, 3)->label = owned_text("LOOP");
  search_tbl_by_address(table, 4)->assembly = owned_text("ADD R0 R0 R0");
  delete_table(table);
  EXPECT_EQ(injector::live_blocks(), live);
}

}  // namespace
