// The text pieces the programs share: labels made safe for a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "capture.h"
#include "tq5_escape.h"

namespace {

using namespace std::string_literals;

TEST(Labels, EscapedForATerminal) {
  struct Case {
    std::string label;
    std::string shown;
  } cases[] = {
      {"MAIN", "MAIN"},
      {"", ""},
      {"\x1B[31mEVIL", "\\x1B[31mEVIL"},
      {"a\\b", "a\\\\b"},
      {"\x01\x1F\x7F\x20~", "\\x01\\x1F\\x7F ~"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"\xC3\xA9\x80\xFF", "\xC3\xA9\x80\xFF"},  // bytes from 0x80 on stay
  };
  for (const Case &c : cases) {
    EXPECT_EQ(written_to_stream([&](FILE *out) { write_label(out, c.label.data(), c.label.size(), true); }),
              c.shown)
        << "label " << c.label;
    EXPECT_EQ(written_to_stream([&](FILE *out) { write_label(out, c.label.data(), c.label.size(), false); }),
              c.label)
        << "label " << c.label;
    bool changed = true;
    char *copy = escaped_label(c.label.c_str(), &changed);
    EXPECT_EQ(changed, c.shown != c.label) << "label " << c.label;
    if (changed) {
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(std::string(copy), c.shown) << "label " << c.label;
    } else {
      EXPECT_EQ(copy, nullptr);
    }
    std::free(copy);
  }
}

}  // namespace
