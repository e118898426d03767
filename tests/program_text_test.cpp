// The text pieces the programs share: labels made safe for a terminal, and
// what is plain text by the same rule (the names tq5_objmake --dump writes
// as they are).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "capture.h"
#include "tq5_escape.h"

namespace {

using namespace std::string_literals;

TEST(Escaping, ShowsWhatATerminalWouldActOnAsBytes) {
  struct Case {
    const char *name;
    std::string text;
    std::string shown;
  } cases[] = {
      // passes as it is
      {"plain", "MAIN", "MAIN"},
      {"empty", "", ""},
      {"UTF-8 of two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"no-break space, after the C1 controls", "\xC2\xA0", "\xC2\xA0"},
      {"paragraph separator and the space after the bidi controls", "\xE2\x80\xA9\xE2\x80\xAF",
       "\xE2\x80\xA9\xE2\x80\xAF"},
      {"before and after the isolates", "\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x81\xA5\xE2\x81\xAA"},
      // C0 controls, DEL and the backslash
      {"escape sequence", "\x1B[31mEVIL", "\\x1B[31mEVIL"},
      {"backslash", "a\\b", "a\\\\b"},
      {"C0 and DEL", "\x01\x1F\x7F\x20~", "\\x01\\x1F\\x7F ~"},
      {"line breaks", "tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      // C1 controls, as UTF-8 and as bytes
      {"C1 as UTF-8",
       "\xC2\x80x\xC2\x9B"
       "31m\xC2\x9F",
       "\\xC2\\x80x\\xC2\\x9B31m\\xC2\\x9F"},
      {"C1 as bytes",
       "\x80\x9B"
       "31m\x9F",
       "\\x80\\x9B31m\\x9F"},
      // bidirectional controls
      {"embeddings and overrides", "\xE2\x80\xAA\xE2\x80\xAE", "\\xE2\\x80\\xAA\\xE2\\x80\\xAE"},
      {"isolates", "\xE2\x81\xA6\xE2\x81\xA9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
      // bytes that are no UTF-8
      {"bytes that begin nothing", "\xFF\xFE\xC0\x80", "\\xFF\\xFE\\xC0\\x80"},
      {"a sequence cut short, then text", "\xE2\x82x", "\\xE2\\x82x"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(written_to_stream([&](FILE *out) { write_escaped(out, c.text.data(), c.text.size(), true); }),
              c.shown)
        << "case " << c.name;
    EXPECT_EQ(written_to_stream([&](FILE *out) { write_escaped(out, c.text.data(), c.text.size(), false); }),
              c.text)
        << "case " << c.name;
    bool changed = true;
    char *copy = escaped_copy(c.text.c_str(), &changed);
    EXPECT_EQ(changed, c.shown != c.text) << "case " << c.name;
    if (changed) {
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(std::string(copy), c.shown) << "case " << c.name;
    } else {
      EXPECT_EQ(copy, nullptr);
    }
    std::free(copy);
    // Plain text is what shows as it is, backslashes aside.
    std::string unescaped = c.shown;
    for (size_t at = unescaped.find("\\\\"); at != std::string::npos; at = unescaped.find("\\\\", at + 1))
      unescaped.erase(at, 1);
    EXPECT_EQ(is_plain_text(c.text.data(), c.text.size()), unescaped == c.text) << "case " << c.name;
  }
}

TEST(Escaping, EchoedInputIsCutAtSixtyFourBytes) {
  const std::string sixty_four(64, 'a');
  struct Case {
    std::string text;
    std::string echoed;
  } cases[] = {
      {"", ""},
      {sixty_four, sixty_four},
      {sixty_four + "b", sixty_four + "..."},
      // cut where a character begins: the euro sign's three bytes stay whole or go
      {std::string(61, 'a') + "\xE2\x82\xAC", std::string(61, 'a') + "\xE2\x82\xAC"},
      {std::string(62, 'a') + "\xE2\x82\xAC", std::string(62, 'a') + "..."},
      {std::string(60, 'a') + "\xF0\x9F\x98\x80"
                              "b",
       std::string(60, 'a') + "\xF0\x9F\x98\x80..."},
      {std::string(61, 'a') + "\xF0\x9F\x98\x80", std::string(61, 'a') + "..."},
      // bytes that begin no character are cut where they are: some of the value shows
      {std::string(100, '\x80'), std::string(64, '\x80') + "..."},
      {std::string(63, 'a') + "\xE2"
                              "zz",
       std::string(63, 'a') + "\xE2..."},
      {std::string(10 * 1000 * 1000, 'x'), std::string(64, 'x') + "..."},
  };
  for (const Case &c : cases) {
    char shown[72];
    EXPECT_EQ(echoed(c.text.c_str(), shown, sizeof shown), c.echoed) << "length " << c.text.size();
  }
  // Bytes with a zero byte among them are echoed whole, cut as any other.
  const std::string zeros = "x\0y"s + std::string(70, '\0');
  for (size_t length : {size_t{3}, zeros.size()}) {
    char shown[72];
    size_t size = echoed_bytes(zeros.data(), length, shown, sizeof shown);
    EXPECT_EQ(std::string(shown, size), length == 3 ? "x\0y"s : zeros.substr(0, 64) + "...") << length;
  }
}

}  // namespace
