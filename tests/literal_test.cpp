// The programs' string literals: their bytes without the NUL, zero bytes
// and all, and what compares with them.
#include <gtest/gtest.h>

#include <string>

#include "tq5_literal.h"

namespace {

using namespace std::string_literals;

// An embedded zero counts towards the length, so "a\0b" has length 3, where strlen would stop at
// 1. That is why the text is rebuilt from pointer and length.
TEST(Literal, IsItsBytesWithoutTheNul) {
  static const char kNamed[] = "named";
  const Literal empty, zero = "a\0b", named = kNamed;
  EXPECT_EQ(empty.length, 0u);
  EXPECT_EQ(std::string(zero.text, zero.length), "a\0b"s);
  EXPECT_EQ(named.length, 5u);
  // In `same` the lengths must agree too, while `starts` lets the bytes run on: "raws" starts with
  // "raw" without being the same, and "ra" does neither.
  struct Case {
    std::string bytes;
    Literal literal;
    bool same, starts;
  } cases[] = {
      {"raw", "raw", true, true},   {"raws", "raw", false, true},  {"ra", "raw", false, false},
      {"rAw", "raw", false, false}, {"a\0b"s, "a\0b", true, true}, {"a\0c"s, "a\0b", false, false},
      {"", "", true, true},         {"x", "", false, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(same_bytes(c.bytes.data(), c.bytes.size(), c.literal), c.same) << c.bytes;
    EXPECT_EQ(starts_with(c.bytes.data(), c.bytes.size(), c.literal), c.starts) << c.bytes;
  }
  EXPECT_TRUE(starts_with("--force", "--"));
  EXPECT_FALSE(starts_with("-", "--"));
}

}  // namespace
