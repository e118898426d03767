// JSON strings as the programs write them, read back with a real JSON parser.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "capture.h"
#include "tq5_json.h"

namespace {

using namespace std::string_literals;

TEST(JsonString, IsValidJsonWhateverTheBytes) {
  struct Case {
    const char *name;
    std::string bytes;
    std::string written;                 // the JSON text
    std::string decoded;                 // what a JSON parser reads from it, as UTF-8
    const char *for_terminal = nullptr;  // the JSON text for a terminal, where it differs
  } cases[] = {
      // valid UTF-8 passes through
      {"plain", "MAIN", "\"MAIN\"", "MAIN"},
      {"empty", "", "\"\"", ""},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\"", "\xF4\x8F\xBF\xBF"},
      {"DEL passes", "\x7F", "\"\x7F\"", "\x7F", "\"\\u007f\""},
      // what a terminal would act on, escaped for one: the same string
      {"C1 control",
       "a\xC2\x9B"
       "31m",
       "\"a\xC2\x9B"
       "31m\"",
       "a\xC2\x9B"
       "31m",
       "\"a\\u009b31m\""},
      {"last C1 control and the first character after", "\xC2\x9F\xC2\xA0", "\"\xC2\x9F\xC2\xA0\"",
       "\xC2\x9F\xC2\xA0", "\"\\u009f\xC2\xA0\""},
      {"bidirectional controls and marks, separators",
       "\xE2\x80\xAE\xE2\x81\xA9\xD8\x9C\xE2\x80\x8F\xE2\x80\xA8\xE2\x80\xAF",
       "\"\xE2\x80\xAE\xE2\x81\xA9\xD8\x9C\xE2\x80\x8F\xE2\x80\xA8\xE2\x80\xAF\"",
       "\xE2\x80\xAE\xE2\x81\xA9\xD8\x9C\xE2\x80\x8F\xE2\x80\xA8\xE2\x80\xAF",
       "\"\\u202e\\u2069\\u061c\\u200f\\u2028\xE2\x80\xAF\""},
      // what JSON escapes
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
      {"control bytes", "\x00\x01\t\n\r\x1B\x1F"s, "\"\\u0000\\u0001\\t\\n\\r\\u001b\\u001f\"",
       "\x00\x01\t\n\r\x1B\x1F"s},
      // bytes that are no UTF-8: one U+FFFD each
      {"lone continuation", "\x80", "\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD"},
      {"byte FF",
       "a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\"",
       "a\xEF\xBF\xBD"
       "b"},
      {"overlong two bytes", "\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong three bytes", "\xE0\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"sequence cut by the end", "x\xE2\x82", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\"", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"sequence cut by a quote", "\xE2\"", "\"\xEF\xBF\xBD\\\"\"", "\xEF\xBF\xBD\""},
  };
  for (const Case &c : cases) {
    for (bool terminal : {false, true}) {
      std::string written = written_to_stream(
          [&](FILE *out) { write_json_string(out, c.bytes.data(), c.bytes.size(), terminal); });
      EXPECT_EQ(written, terminal && c.for_terminal != nullptr ? c.for_terminal : c.written)
          << "case " << c.name << (terminal ? " for a terminal" : "");
      EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), c.decoded) << "case " << c.name;
    }
  }
  // Every single byte gives a valid JSON string.
  for (int byte = 0; byte < 256; ++byte) {
    const char one = static_cast<char>(byte);
    std::string written = written_to_stream([&](FILE *out) { write_json_string(out, &one, 1, true); });
    EXPECT_TRUE(nlohmann::json::accept(written)) << "byte " << byte;
  }
  EXPECT_EQ(written_to_stream([](FILE *out) { write_json_text(out, nullptr, false); }), "null");
}

}  // namespace
