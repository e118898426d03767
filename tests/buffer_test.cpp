// The programs' growable buffer: what grows keeps its items, what fails for
// want of memory leaves the buffer as it was, and every block is freed
// once, by whoever owns it last.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "alloc_injector.h"
#include "tq5_buffer.h"
#include "tq5_literal.h"

namespace {

std::string text_of(const Buffer<char> &buffer) { return std::string(buffer.data(), buffer.size()); }

bool append(Buffer<char> &buffer, Literal text) { return buffer.append(text.text, text.length); }

TEST(Buffer, GrowsKeepingItsItemsAndMovingThemFewTimes) {
  Buffer<uint32_t> numbers;
  EXPECT_TRUE(numbers.empty());
  EXPECT_EQ(numbers.data(), nullptr);
  injector::fail_nth(0, injector::Mode::once);
  for (uint32_t i = 0; i < 10000; ++i) ASSERT_TRUE(numbers.push(i * 7));
  // Doubling from one item: fifteen blocks for ten thousand pushes.
  EXPECT_LE(injector::attempts(), 15);
  const uint32_t more[] = {1, 2, 3};
  ASSERT_TRUE(numbers.append(more, 3));
  ASSERT_TRUE(numbers.append(nullptr, 0));
  ASSERT_EQ(numbers.size(), 10003u);
  for (uint32_t i = 0; i < 10000; ++i) ASSERT_EQ(numbers[i], i * 7) << i;
  EXPECT_EQ(numbers[10002], 3u);

  // An empty buffer takes exactly the room asked for; one that holds
  // items grows to at least twice its room.
  injector::fail_nth(0, injector::Mode::once);
  Buffer<char> exact;
  ASSERT_TRUE(exact.reserve(5));
  ASSERT_TRUE(append(exact, "abcde"));
  EXPECT_EQ(injector::attempt_sizes()[0], 5);
  ASSERT_TRUE(exact.push('f'));
  EXPECT_EQ(injector::attempt_sizes()[1], 10);
  EXPECT_EQ(text_of(exact), "abcdef");
}

TEST(Buffer, ResizesWithItemsLeftOrFilled) {
  Buffer<int> items;
  ASSERT_TRUE(items.resize(4, -1));
  ASSERT_TRUE(items.resize(2));
  ASSERT_TRUE(items.resize(5, 9));
  const int expected[] = {-1, -1, 9, 9, 9};
  ASSERT_EQ(items.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(items[i], expected[i]) << i;
  // Emptied, the room stays: filling it again takes no memory.
  const int *room = items.data();
  items.clear();
  EXPECT_TRUE(items.empty());
  injector::Armed no_memory(1, injector::Mode::from_then_on);
  ASSERT_TRUE(items.resize(5, 0));
  EXPECT_EQ(items.data(), room);
}

TEST(Buffer, OutOfMemoryLeavesItAsItWas) {
  struct Case {
    const char *name;
    std::function<bool(Buffer<char> &)> grow;
  } cases[] = {
      {"reserve", [](Buffer<char> &b) { return b.reserve(100); }},
      {"push", [](Buffer<char> &b) { return b.push('!'); }},
      {"append", [](Buffer<char> &b) { return append(b, "more"); }},
      {"resize", [](Buffer<char> &b) { return b.resize(100); }},
      {"resize with a fill", [](Buffer<char> &b) { return b.resize(100, '.'); }},
      {"more than memory holds", [](Buffer<char> &b) { return b.reserve(SIZE_MAX); }},
  };
  for (const Case &c : cases) {
    Buffer<char> buffer;
    ASSERT_TRUE(append(buffer, "held"));
    const char *before = buffer.data();
    long live = injector::live_blocks();
    {
      injector::Armed no_memory(1, injector::Mode::from_then_on);
      EXPECT_FALSE(c.grow(buffer)) << c.name;
    }
    EXPECT_EQ(buffer.data(), before) << c.name;
    EXPECT_EQ(text_of(buffer), "held") << c.name;
    EXPECT_EQ(injector::live_blocks(), live) << c.name;
  }
  // An empty buffer that could not grow has still nothing to free.
  Buffer<char> empty;
  {
    injector::Armed no_memory(1, injector::Mode::from_then_on);
    EXPECT_FALSE(empty.push('x'));
  }
  EXPECT_EQ(empty.data(), nullptr);
  EXPECT_TRUE(empty.push('x'));
}

TEST(Buffer, ItsBlockIsFreedOnceByItsLastOwner) {
  long live = injector::live_blocks();
  {
    Buffer<char> first;
    ASSERT_TRUE(append(first, "first"));
    Buffer<char> moved(static_cast<Buffer<char> &&>(first));
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(text_of(moved), "first");
    Buffer<char> other;
    ASSERT_TRUE(append(other, "other"));
    EXPECT_EQ(injector::live_blocks(), live + 2);
    // Moved over, the other's block goes at once.
    other = static_cast<Buffer<char> &&>(moved);
    EXPECT_EQ(injector::live_blocks(), live + 1);
    EXPECT_EQ(text_of(other), "first");
    EXPECT_TRUE(moved.empty());
    Buffer<char> &same = other;
    other = static_cast<Buffer<char> &&>(same);
    EXPECT_EQ(text_of(other), "first");
  }
  EXPECT_EQ(injector::live_blocks(), live);
  // Released, the block is the caller's to free, and the buffer's no more.
  char *kept;
  {
    Buffer<char> text;
    ASSERT_TRUE(append(text, "kept") && text.push('\0'));
    kept = text.release();
    EXPECT_EQ(text.data(), nullptr);
    EXPECT_TRUE(text.empty());
  }
  EXPECT_STREQ(kept, "kept");
  EXPECT_EQ(injector::live_blocks(), live + 1);
  free(kept);
  EXPECT_EQ(injector::live_blocks(), live);
}

}  // namespace
