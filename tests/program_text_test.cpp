// The text pieces the programs share: labels made safe for a terminal, and
// what is plain text by the same rule (the names tq5_objmake --dump writes
// as they are); the rows and JSON objects of the pieces of an object file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "capture.h"
#include "tq5_escape.h"
#include "tq5_json.h"
#include "tq5_section_text.h"
#include "tq5_utf8.h"

namespace {

using namespace std::string_literals;

// Each text goes through the stream writer with and without escaping, the copying function and the
// plain text check, so that the four agree on one rule.
TEST(Escaping, ShowsWhatATerminalWouldActOnAsBytes) {
  // `shown` is the escaped output: the single byte 1B becomes the four characters \x1B. Some
  // literals are split because a hex escape takes all hex digits after it, so "\x9B" directly
  // followed by "31m" would be read as one number.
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
      {"the neighbours of the marks and the separators",
       "\xD8\x9B\xD8\x9D\xE2\x80\x8D\xE2\x80\x90\xE2\x80\xA7\xE2\x80\xAF",
       "\xD8\x9B\xD8\x9D\xE2\x80\x8D\xE2\x80\x90\xE2\x80\xA7\xE2\x80\xAF"},
      {"before and after the isolates", "\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x81\xA5\xE2\x81\xAA"},
      {"format characters that move nothing: soft hyphen, zero widths, BOM",
       "\xC2\xAD\xE2\x80\x8B\xE2\x81\xA0\xEF\xBB\xBF", "\xC2\xAD\xE2\x80\x8B\xE2\x81\xA0\xEF\xBB\xBF"},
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
      {"marks: Arabic letter, left-to-right, right-to-left", "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F",
       "\\xD8\\x9C\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},
      // line and paragraph separators
      {"separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9"},
      // bytes that are no UTF-8
      {"bytes that begin nothing", "\xFF\xFE\xC0\x80", "\\xFF\\xFE\\xC0\\x80"},
      {"a sequence cut short, then text", "\xE2\x82x", "\\xE2\\x82x"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(written_to_stream([&](FILE *out) { write_escaped(out, c.text.data(), c.text.size(), true); }),
              c.shown)
        << "case " << c.name;
    // Without escaping the bytes come out unchanged, controls and broken UTF-8 included.
    EXPECT_EQ(written_to_stream([&](FILE *out) { write_escaped(out, c.text.data(), c.text.size(), false); }),
              c.text)
        << "case " << c.name;
    // Starts as true, so a call that forgets to set it fails on the texts that need no change.
    bool changed = true;
    char *copy = escaped_copy(c.text.c_str(), &changed);
    EXPECT_EQ(changed, c.shown != c.text) << "case " << c.name;
    if (changed) {
      // A string built from a null pointer is undefined, so the test stops here instead.
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(std::string(copy), c.shown) << "case " << c.name;
    } else {
      EXPECT_EQ(copy, nullptr);
    }
    // The copy belongs to the caller. When nothing changed it is null, which free accepts.
    std::free(copy);
    // Plain text is what shows as it is, backslashes aside.
    std::string unescaped = c.shown;
    // Each doubled backslash is folded into one, and the search goes on after the one kept so that
    // it is not paired again. The result for a\\b equals its text, while \x1B still differs from
    // the byte it stands for.
    for (size_t at = unescaped.find("\\\\"); at != std::string::npos; at = unescaped.find("\\\\", at + 1))
      unescaped.erase(at, 1);
    EXPECT_EQ(is_plain_text(c.text.data(), c.text.size()), unescaped == c.text) << "case " << c.name;
  }
}

// Up to 64 bytes are echoed as they are. A longer text is cut at 64 bytes or just before a
// character that would cross that limit, and gets three dots.
TEST(Escaping, EchoedInputIsCutAtSixtyFourBytes) {
  const std::string sixty_four(64, 'a');
  // With 61 letters the euro sign ends at byte 64 and fits; with 62 it would end at 65, so the cut
  // falls back to 62. An E2 followed by "z" begins no character, so it stays as byte 64.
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
    // Room for the longest result: 64 bytes, three dots and the closing zero make 68.
    char shown[72];
    EXPECT_EQ(echoed(c.text.c_str(), shown, sizeof shown), c.echoed) << "length " << c.text.size();
  }
  // Bytes with a zero byte among them are echoed whole, cut as any other.
  const std::string zeros = "x\0y"s + std::string(70, '\0');
  // The whole array is 73 bytes, so the first length passes as it is and the second is cut.
  for (size_t length : {size_t{3}, zeros.size()}) {
    char shown[72];
    // The returned size is needed here, as a zero byte inside the text would end a C string early.
    size_t size = echoed_bytes(zeros.data(), length, shown, sizeof shown);
    EXPECT_EQ(std::string(shown, size), length == 3 ? "x\0y"s : zeros.substr(0, 64) + "...") << length;
  }
}

// The row and the object of a piece as printf formats them.
std::string printf_row(const tq5_section &piece, bool escape) {
  // Address and count begin as "-", which stays when the piece has none. Both are 16-bit values,
  // so four hex or five decimal digits fit.
  char offset[24], address[8] = "-", count[8] = "-", held[24], row[128];
  // Four digits are the least, not the most: 0xC gives 0x000C and 0x10000 gives 0x10000.
  std::snprintf(offset, sizeof offset, "0x%04lX", piece.offset);
  if (piece.has_address) std::snprintf(address, sizeof address, "%04X", piece.address);
  if (piece.has_count) std::snprintf(count, sizeof count, "%u", piece.count);
  std::snprintf(held, sizeof held, "%ld", piece.held);
  // Widths are minimums, so a longer value is not cut but pushes the rest of the row to the right.
  std::snprintf(row, sizeof row, "%-10s  %-6s  %-7s  %5s  %5s", offset, section_kind_name(piece.kind),
                address, count, held);
  std::string text = row;
  // The name is written by its length `held`, not up to a zero byte. A symbol that is cut short
  // gets no name in its row.
  if (piece.kind == TQ5_SYMBOL_SECTION && !section_cut_short(&piece))
    text += "  " + written_to_stream([&](FILE *out) {
              write_escaped(out, piece.name, static_cast<size_t>(piece.held), escape);
            });
  return text;
}

std::string printf_object(const tq5_section &piece, bool escape) {
  // For stray words and a lone byte, address and count are null whatever their flags say.
  bool fields = piece.kind != TQ5_STRAY_WORDS && piece.kind != TQ5_LONE_BYTE;
  auto field = [](bool present, unsigned value) { return present ? std::to_string(value) : "null"s; };
  char head[128];
  std::snprintf(head, sizeof head, "{\"offset\": %ld, \"size\": %ld, \"kind\": \"%s\"", piece.offset,
                piece.size, section_kind_name(piece.kind));
  // The object gives the address in decimal, unlike the row: 0xFFFF is 65535 here and FFFF there.
  std::string text = head + ", \"address\": "s + field(fields && piece.has_address, piece.address) +
                     ", \"count\": " + field(fields && piece.has_count, piece.count) +
                     ", \"held\": " + std::to_string(piece.held);
  if (piece.kind == TQ5_SYMBOL_SECTION)
    text += ", \"name\": " + (section_cut_short(&piece) ? "null"s : written_to_stream([&](FILE *out) {
              write_json_string(out, piece.name, static_cast<size_t>(piece.held), escape);
            }));
  // A name that is no UTF-8 with its bytes, two hex digits each.
  if (piece.kind == TQ5_SYMBOL_SECTION && !section_cut_short(&piece) &&
      !is_utf8(piece.name, static_cast<size_t>(piece.held))) {
    text += ", \"name_bytes\": \"";
    for (long i = 0; i < piece.held; ++i) {
      char hex[4];
      // Without the cast a byte such as FF could be a negative char, which widens to FFFFFFFF
      // instead of two digits.
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(piece.name[i]));
      text += hex;
    }
    text += "\"";
  }
  return text + "}";
}

// The rows and objects are put by hand; they are what printf gives, at the
// fields' widths and beyond them.
TEST(SectionText, RowsAndObjectsAsPrintfWritesThem) {
  // The pieces keep pointers into these strings and `name4`, so the strings must outlive the
  // array.
  const std::string long_name(300, 'N'), odd_name = "\x1B[1m\xFF\"\\";
  auto piece = [](tq5_section_kind kind, long offset, long size, int has_address, uint16_t address,
                  int has_count, uint16_t count, long held, const std::string *name = nullptr) {
    // Value initialization zeroes the fields that are not set below.
    tq5_section p = tq5_section();
    p.kind = kind;
    p.offset = offset;
    p.size = size;
    // The expected row and object never use this field, so output that mixed it in would differ
    // from them.
    p.first = 0xCADE;
    p.has_address = has_address;
    p.address = address;
    p.has_count = has_count;
    p.count = count;
    p.held = held;
    p.name = name != nullptr ? name->data() : nullptr;
    return p;
  };
  const std::string name4 = "MAIN";
  // Values sit at the column limits and past them: 99999 fills the five places of the last column
  // and 100000 exceeds them, and one offset is the largest 64-bit long. The odd name holds eight
  // bytes, the last being the string's own closing zero, so its bytes read 1B5B316DFF225C00.
  const tq5_section pieces[] = {
      piece(TQ5_CODE_SECTION, 0, 12, 1, 0, 1, 3, 3),
      piece(TQ5_DATA_SECTION, 0xFFFF, 131076, 1, 0xFFFF, 1, 65535, 65535),
      piece(TQ5_CODE_SECTION, 0x10000, 8, 1, 0xABCD, 1, 65535, 1),
      piece(TQ5_CODE_SECTION, 0x123456789L, 3, 0, 0, 0, 0, 0),
      piece(TQ5_DATA_SECTION, 0xFFFFFFFFFFL, 5, 1, 0x0001, 0, 0, 0),
      piece(TQ5_STRAY_WORDS, 0x00A0, 2000000, 0, 0, 0, 0, 1000000),
      piece(TQ5_STRAY_WORDS, 0x00A0, 200000, 0, 0, 0, 0, 100000),
      piece(TQ5_STRAY_WORDS, 0x00A0, 199998, 0, 0, 0, 0, 99999),
      piece(TQ5_LONE_BYTE, 0x1234567, 1, 0, 0, 0, 0, 1),
      piece(TQ5_SYMBOL_SECTION, 0x000C, 10, 1, 0x0000, 1, 4, 4, &name4),
      piece(TQ5_SYMBOL_SECTION, 0x000C, 6, 1, 0x0000, 1, 0, 0, &name4),
      piece(TQ5_SYMBOL_SECTION, 0x000C, 8, 1, 0x0000, 1, 4, 2, &name4),
      piece(TQ5_SYMBOL_SECTION, 0x000C, 4, 1, 0x0042, 0, 0, 0),
      piece(TQ5_SYMBOL_SECTION, 0x7FFFFFFFFFFFFFFFL, 306, 1, 0xFFFF, 1, 300, 300, &long_name),
      piece(TQ5_SYMBOL_SECTION, 0x20, 14, 1, 0x0001, 1, 8, 8, &odd_name),
  };
  // The expected texts use write_escaped and write_json_string themselves, so this loop checks the
  // layout around a name rather than the escaping within it.
  for (const tq5_section &p : pieces) {
    for (bool escape : {false, true}) {
      // The label is built from the unescaped row in both rounds, and the suffix tells them apart.
      const std::string name = printf_row(p, false) + (escape ? " (escaped)" : "");
      EXPECT_EQ(written_to_stream([&](FILE *out) { write_section_line(out, &p, escape); }),
                printf_row(p, escape))
          << name;
      EXPECT_EQ(written_to_stream([&](FILE *out) { write_section_object(out, &p, escape); }),
                printf_object(p, escape))
          << name;
    }
  }
}

}  // namespace
