// tq5_objmake, run as a user runs it: the text form, instructions by name,
// and --dump, whose text rebuilds any object file byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tools/bench_image.h"
#include "programs.h"
#include "run_program.h"

namespace {

using namespace std::string_literals;

// Ends the error text of a usage error, which exits with status 2. Errors about files or their
// contents exit with 1 and come without it.
const std::string kObjmakeHint = "Try 'tq5_objmake --help' for more information.\n";

// Runs the program in `directory`, so that plain names such as "in.tq5" in `args` mean files
// there. `input` is what it finds on standard input, which it reads where an argument is "-".
// `args` is a copy, as the program's own path is put in front.
ProgramRun objmake(std::vector<std::string> args, const std::string &directory,
                   const std::string &input = "") {
  args.insert(args.begin(), kObjmake);
  return run_with_input(args, directory, input);
}

// The result goes to a fresh directory, so the shipped object files are compared against and never
// written.
TEST(Examples, TextFormMakesTheShippedObjectFile) {
  std::string directory = fresh_directory();
  for (const char *name : {"overview", "formats", "segments", "library", "labels"}) {
    ProgramRun run = objmake({example(std::string(name) + ".tq5"), "made.obj"}, directory);
    EXPECT_EQ(run.status, 0) << "example " << name << ": " << run.err;
    // made.obj is reused from one example to the next. If a run fails and writes nothing, the
    // bytes of the example before are still there, and the comparison fails too.
    EXPECT_EQ(file_text(directory + "/made.obj"), file_text(example(std::string(name) + ".obj")))
        << "example " << name;
  }
}

// Each case translates in.tq5 to out.obj, which holds OLD before the run:
// an error leaves it as it was.
TEST(Objmake, TranslatesTheTextForm) {
  // One directory serves all the cases, since both files in it are written anew before each run.
  std::string directory = fresh_directory();
  // Texts and objects that hold zero bytes are written as ""s literals, because a plain literal
  // would end at the first zero. The expected bytes can be worked out by hand: "add r1, r2, #-3"
  // is 0001 001 010 1 11101, the word 12BD. For the length limit, "symbol 0 " has 9 bytes, so
  // 131072 - 9 further ones fill a line exactly and the name is what is refused, while one more
  // makes the line itself too long.
  struct Case {
    const char *name;
    // A section's count never appears here: it comes from the words listed, as in "data FFFF" with
    // two words, which gives 0002.
    std::string text;
    std::string object;  // the bytes written; on an error, the old file stays
    // Empty when the text is valid; the loop derives the expected exit status from that. Tokens
    // echoed here are cut after 64 bytes, so "#-" is followed by 62 nines and then "...".
    std::string err;
  } cases[] = {
      // valid
      {"empty", "# nothing\n", "", ""},
      {"sections and raw bytes",
       "data FFFF\n  1 A2b3   # two words\ncode 0\nsymbol 10 TWO WORDS \nsymbol 11\nraw CADE 7f\n",
       "\xDA\xDA\xFF\xFF\x00\x02\x00\x01\xA2\xB3\xCA\xDE\x00\x00\x00\x00"s
       "\xC3\xB7\x00\x10\x00\x09TWO WORDS\xC3\xB7\x00\x11\x00\x00\xCA\xDE\x7F"s,
       ""},
      {"instructions by name",
       "code 3000\n  ADD R1 R2 R3\n  add r1, r2, #-3   # a comment\n  AND R7,R7,#-1#no blank\n  xor R0 R0 "
       "R7\n"
       "data 0\n  NOT R1 R2 R3 # 528B\n  1283 ADD # the hex word ADD, as ever\n",
       "\xCA\xDE\x30\x00\x00\x04\x12\x83\x12\xBD\x5F\xFF\x50\x1F\xDA\xDA\x00\x00\x00\x03\x52\x8B\x12\x83\x0A\xDD"s,
       ""},
      // invalid: the text form
      {"a byte order mark first",
       "\xEF\xBB\xBF"
       "code 0\n  1234\n",
       "\xCA\xDE\x00\x00\x00\x01\x12\x34"s, ""},
      {"word outside a section", "1234\n", "OLD",
       "tq5_objmake: in.tq5:1: word '1234' outside a code or data section\n"},
      {"a raw line holds its own bytes only", "raw 00\n  1234\n", "OLD",
       "tq5_objmake: in.tq5:2: word '1234' outside a code or data section\n"},
      {"a byte order mark after the start",
       "code 0\n\xEF\xBB\xBF"
       "1234\n",
       "OLD",
       "tq5_objmake: in.tq5:2: unexpected '\xEF\xBB\xBF"
       "1234'\n"},
      {"a long token is cut", "code 0\n" + std::string(100, 'Z') + "\n", "OLD",
       "tq5_objmake: in.tq5:2: unexpected '" + std::string(64, 'Z') + "...'\n"},
      {"the longest reason: words and a token cut", "code 0\n  XOR R1 R2 #-" + std::string(100, '9') + "\n",
       "OLD",
       "tq5_objmake: in.tq5:2: XOR takes no immediate, only a register: '#-" + std::string(62, '9') +
           "...'\n"},
      {"not hexadecimal", "code 0\n  12G4\n", "OLD", "tq5_objmake: in.tq5:2: unexpected '12G4'\n"},
      {"five digits", "code 0\n  12345\n", "OLD", "tq5_objmake: in.tq5:2: unexpected '12345'\n"},
      {"raw odd width", "raw 123\n", "OLD", "tq5_objmake: in.tq5:1: unexpected '123'\n"},
      {"missing address", "\ncode\n", "OLD", "tq5_objmake: in.tq5:2: expected an address\n"},
      // invalid: instructions
      {"unknown mnemonic", "code 0\n  MOV R1 R2 R3\n", "OLD",
       "tq5_objmake: in.tq5:2: unknown mnemonic 'MOV'\n"},
      {"hex word that reads as a mnemonic", "code 0\n  BEEF R1\n", "OLD",
       "tq5_objmake: in.tq5:2: unknown mnemonic 'BEEF'\n"},
      {"register out of range", "code 0\n  ADD R1 R8 R3\n", "OLD",
       "tq5_objmake: in.tq5:2: register R8 out of range (R0 to R7)\n"},
      {"register far out of range", "code 0\n  ADD R1 R2 R99999999999999999999\n", "OLD",
       "tq5_objmake: in.tq5:2: register R99999999999999999999 out of range (R0 to R7)\n"},
      {"immediate too large", "code 0\n  ADD R1 R2 #16\n", "OLD",
       "tq5_objmake: in.tq5:2: immediate #16 out of range (#-16 to #15)\n"},
      {"immediate too small", "code 0\n  AND R1 R2 #-17\n", "OLD",
       "tq5_objmake: in.tq5:2: immediate #-17 out of range (#-16 to #15)\n"},
      {"immediate with many leading zeros", "code 0\n  AND R1 R2 #-000000000000000000016\n",
       "\xCA\xDE\x00\x00\x00\x01\x52\xB0"s, ""},
      {"immediate not a number", "code 0\n  ADD R1 R2 #1x\n", "OLD",
       "tq5_objmake: in.tq5:2: '#1x' is no immediate\n"},
      {"immediate where a register goes", "code 0\n  ADD R1 #2 R3\n", "OLD",
       "tq5_objmake: in.tq5:2: '#2' is no register\n"},
      {"immediate on a register form", "code 0\n  MUL R1 R2 #3\n", "OLD",
       "tq5_objmake: in.tq5:2: MUL takes no immediate, only a register: '#3'\n"},
      {"too few operands", "code 0\n  ADD R1 R2 # comment\n", "OLD",
       "tq5_objmake: in.tq5:2: ADD takes three operands, not 2\n"},
      {"immediate left out", "code 0\n  ADD R1 R2 #  \n", "OLD",
       "tq5_objmake: in.tq5:2: '#' is no immediate: ADD takes #-16 to #15 there\n"},
      {"too many operands", "code 0\n  or r1 r2 r3 r4\n", "OLD",
       "tq5_objmake: in.tq5:2: OR takes three operands, not 4\n"},
      {"instruction outside a section", "raw 00\n  ADD R1 R2 R3\n", "OLD",
       "tq5_objmake: in.tq5:2: an instruction outside a code or data section\n"},
      {"a token with a zero byte, echoed whole", "code 0\nx\0y\n"s, "OLD",
       "tq5_objmake: in.tq5:2: unexpected 'x\0y'\n"s},
      {"the last line without its line break", "code 0\n  1234", "\xCA\xDE\x00\x00\x00\x01\x12\x34"s, ""},
      // lines: at most 131072 bytes before the comment, which may be of any length
      {"a comment of any length",
       "code 0\n  1234 #" + std::string(1 << 20, 'x') + "\n  ADD R1 R2 R3 #" + std::string(200000, '#') +
           "\n",
       "\xCA\xDE\x00\x00\x00\x02\x12\x34\x12\x83"s, ""},
      {"an immediate left out, blanks after it", "code 0\n  ADD R1 R2 #" + std::string(200000, ' ') + "\n",
       "OLD", "tq5_objmake: in.tq5:2: '#' is no immediate: ADD takes #-16 to #15 there\n"},
      {"a comment after two operands", "code 0\n  ADD R1 R2 #" + std::string(200000, ' ') + "x\n", "OLD",
       "tq5_objmake: in.tq5:2: ADD takes three operands, not 2\n"},
      {"the longest line", "\nsymbol 0 " + std::string(131072 - 9, 'N') + "\n", "OLD",
       "tq5_objmake: in.tq5:2: a name has at most 65535 bytes\n"},
      {"a line too long", "\nsymbol 0 " + std::string(131072 - 8, 'N') + "#\n", "OLD",
       "tq5_objmake: in.tq5:2: line too long\n"},
      {"a line too long, however it ends",
       "code 0\n" + std::string(100000, ' ') + "1234 1234" + std::string(100000, ' ') + "\n1234\n", "OLD",
       "tq5_objmake: in.tq5:2: line too long\n"},
  };
  for (const Case &c : cases) {
    write_file(directory + "/in.tq5", c.text);
    // Written again for each case: a valid one must replace OLD, even by an empty file, and an
    // invalid one must leave it.
    write_file(directory + "/out.obj", "OLD");
    ProgramRun run = objmake({"in.tq5", "out.obj"}, directory);
    EXPECT_EQ(run.status, c.err.empty() ? 0 : 1) << "case " << c.name;
    EXPECT_EQ(run.out, "") << "case " << c.name;
    // Compared whole, so a second message after the first error would fail the case.
    EXPECT_EQ(run.err, c.err) << "case " << c.name;
    EXPECT_EQ(file_text(directory + "/out.obj"), c.object) << "case " << c.name;
  }
}

// Object files of every kind of irregularity and names of every awkward
// kind, each one shown as the bytes that make it.
const std::string kOverview = bytes_of({0xCA, 0xDE, 0x00, 0x00, 0x00, 0x03, 0x12, 0x34, 0x56, 0x78, 0x9A,
                                        0xBC, 0xC3, 0xB7, 0x00, 0x00, 0x00, 0x04, 0x4D, 0x41, 0x49, 0x4E});

// Gives at least two upper-case digits, so 3 becomes "03". The callers pass lengths below 256; the
// buffer has room for three digits and the terminator.
std::string hex_byte(size_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02zX", byte);
  return text;
}

// A complete symbol section for address 0001: "A#B" becomes C3 B7 00 01 00 03 41 23 42. The high
// byte of the length is fixed at 0, so a name may have at most 255 bytes. A name with a zero byte
// must come as a std::string, so that its full size is counted.
std::string symbol(const std::string &name) {
  return bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, static_cast<int>(name.size())}) + name;
}

// No expected text is needed here, as each file is its own expected result after a dump and a
// rebuild. Some entries are well-formed and only have names that are awkward in a text form, such
// as one that reads "code 3000" or ends in a blank. The 41 stray bytes are an odd number on
// purpose of the case: the section header behind them starts at an odd offset.
const struct Malformed {
  const char *name;
  std::string bytes;
} kMalformed[] = {
    {"empty", ""},
    {"one byte", "\xCA"},
    {"stray words first", bytes_of({0x00, 0x42, 0x12, 0x34}) + kOverview},
    {"a long run of stray words", std::string(41, '\x07') + kOverview},
    {"code cut in a word", bytes_of({0xCA, 0xDE, 0x30, 0x00, 0x00, 0x05, 0x12, 0x83, 0x12})},
    {"data cut before its count", kOverview + bytes_of({0xDA, 0xDA, 0x00})},
    {"symbol cut in its name", kOverview + bytes_of({0xC3, 0xB7, 0x00, 0x01, 0x00, 0x05, 'S', 'T'})},
    {"symbol cut in its address", kOverview + bytes_of({0xC3, 0xB7, 0x00})},
    {"lone byte at the end", kOverview + "\x99"},
    {"count 0 and an empty name", bytes_of({0xCA, 0xDE, 0x00, 0x05, 0x00, 0x00}) + kOverview + symbol("")},
    {"name with a '#'", kOverview + symbol("A#B")},
    {"name with a line break", kOverview + symbol("A\nB")},
    {"name with a carriage return at its end", kOverview + symbol("AB\r")},
    {"name with a leading blank", kOverview + symbol(" AB")},
    {"name with a trailing blank", kOverview + symbol("AB ")},
    {"name of blanks", kOverview + symbol("   ")},
    {"name with a tab", kOverview + symbol("A\tB")},
    {"name with an escape sequence", kOverview + symbol("\x1B[31mEVIL")},
    {"name with a zero byte", kOverview + symbol("N\0T"s)},
    {"name with DEL", kOverview + symbol("A\x7F")},
    {"name of bytes that are no UTF-8", kOverview + symbol("\xFF\xFE\xC3")},
    {"name in UTF-8 and quotes", kOverview + symbol("\"caf\xC3\xA9\" \\x41")},
    {"name that reads as a keyword", kOverview + symbol("code 3000")},
    {"name with a C1 control in UTF-8", kOverview + symbol("A\xC2\x9B"
                                                           "2J")},
    {"name with a lone C1 byte", kOverview + symbol("A\x9B"
                                                    "2J")},
    {"name with a bidirectional override", kOverview + symbol("A\xE2\x80\xAE"
                                                              "B")},
    {"name with an overlong form", kOverview + symbol("A\xC0\xAF\xE0\x80\xAF")},
};

// Collects the files first, then sends each through a dump and a rebuild. The first dump, taken
// from a named file to standard output, is the reference: the other ways of naming input and
// output must give the same text, and both rebuilds must give back the original bytes.
TEST(Dump, RebuildsEveryFileByteForByte) {
  std::string directory = fresh_directory();
  std::vector<std::pair<std::string, std::string>> files;
  for (const char *name : {"overview.obj", "formats.obj", "segments.obj", "library.obj", "labels.obj"})
    files.push_back({name, file_text(example(name))});
  for (const Malformed &m : kMalformed) files.push_back({m.name, m.bytes});
  // Larger than what is read at a time: sections across the reads, and a
  // run of stray words longer than one read.
  const std::vector<uint8_t> labelled = object_writer::bench_image(65536, 0, 1),
                             sections = object_writer::one_word_image(3000, true);
  files.push_back({"every word of a memory labelled", std::string(labelled.begin(), labelled.end())});
  // 300000 zero bytes are 150000 whole words, so the sections behind them still start on a word
  // boundary.
  files.push_back({"stray words, then one-word sections",
                   std::string(300000, '\0') + std::string(sections.begin(), sections.end())});
  for (const auto &[name, bytes] : files) {
    write_file(directory + "/in.obj", bytes);
    ProgramRun dumped = objmake({"--dump", "in.obj"}, directory);
    EXPECT_EQ(dumped.status, 0) << name << ": " << dumped.err;
    // Irregular bytes are no error for --dump and draw no message here; what it has to say about
    // them stands in comments of the text.
    EXPECT_EQ(dumped.err, "") << name;
    // Without this, a rebuild that wrote nothing could pass on the file left by the round before.
    std::remove((directory + "/out.obj").c_str());
    // The dump goes in unchanged through standard input, comments included, so this also shows
    // that the translator accepts whatever the dump writes.
    ProgramRun rebuilt = objmake({"-", "out.obj"}, directory, dumped.out);
    EXPECT_EQ(rebuilt.status, 0) << name << ": " << rebuilt.err;
    // On a failure the dumped text is printed too, which tells whether the dump or the rebuild
    // went wrong.
    EXPECT_EQ(file_text(directory + "/out.obj"), bytes) << name << ", from\n" << dumped.out;
    // To a file, and from standard input to standard output, the same.
    EXPECT_EQ(objmake({"-d", "in.obj", "dump.tq5"}, directory).status, 0) << name;
    EXPECT_EQ(file_text(directory + "/dump.tq5"), dumped.out) << name;
    EXPECT_EQ(objmake({"--dump", "-"}, directory, bytes).out, dumped.out) << name;
    // From a standard input that another program left part-way through the file.
    write_file(directory + "/after.obj", "ZZ" + bytes);
    // The braces give both commands the same open file and so the same offset. head takes the two
    // bytes ZZ, and the dump must go on from byte 2; if it went back to the start of the file, ZZ
    // would show up in its text.
    EXPECT_EQ(
        run_program({"/bin/sh", "-c", "{ head -c 2 >/dev/null; \"$0\" --dump -; } < after.obj", kObjmake},
                    directory)
            .out,
        dumped.out)
        << name;
    // Reads the dump.tq5 written above and sends the object to standard output, the direction not
    // yet covered.
    EXPECT_EQ(objmake({"dump.tq5", "-"}, directory).out, bytes) << name;
  }
}

// The text form derives a section's count and a name's length from what is listed. A section that
// declares 3 words and holds 1 therefore has to be written as raw bytes, with the reason in a
// comment.
TEST(Dump, SaysWhatTheSectionsCannotExpress) {
  std::string directory = fresh_directory();
  // The data section holds one whole word, 0040, and then half of another. The dump must keep that
  // last FF as well, or the rebuilt file would be a byte short.
  write_file(directory + "/in.obj", bytes_of({0x77, 0x77}) + kOverview + symbol("A#B") + symbol("N\0T"s) +
                                        bytes_of({0xDA, 0xDA, 0x40, 0x00, 0x00, 0x03, 0x00, 0x40, 0xFF}));
  ProgramRun run = objmake({"--dump", "in.obj"}, directory);
  EXPECT_EQ(run.status, 0);
  // Words with a mnemonic are written by name with the hexadecimal word as a comment, while 9ABC
  // has none and stays a bare word. On raw lines the comment starts after 40 columns: "raw 7777"
  // has 8 characters and 32 blanks follow. Header fields appear there as four digits and the bytes
  // of a name as two, the widths that a raw line takes.
  EXPECT_EQ(
      run.out,
      "raw 7777                                # word 7777 is no section header; passed over\n"
      "code 0000\n"
      "  ADD R1 R0 #-12  # 1234\n"
      "  AND R3 R1 #-8   # 5678\n"
      "  9ABC\n"
      "symbol 0000 MAIN\n"
      "raw C3B7 0001 0003 41 23 42             # symbol at 0001 whose name holds a '#', a control character, "
      "bytes that are no UTF-8 or a blank at an end\n"
      "raw C3B7 0001 0003 4E 00 54             # symbol at 0001 has a zero byte in its name; the label is "
      "the "
      "1 byte before it\n"
      "raw DADA 4000 0003 0040 FF              # data section at 4000 declares 3 words, the file holds 1; 1 "
      "loaded\n");
}

// A name goes on a symbol line only as plain text, by the terminal rule:
// valid UTF-8 with no control character; any other is a raw line, so that
// the text form holds no control character whatever the names.
TEST(Dump, WritesNamesOnSymbolLinesOnlyAsPlainText) {
  std::string directory = fresh_directory();
  // The names lie close to the borders of the rule. C2 A0 is U+00A0, the first character after the
  // C1 controls, and passes, while C2 9B is a C1 control. C0 AF and E0 80 AF are overlong forms,
  // ED A0 80 is a surrogate, F4 90 80 80 is U+110000, just past the last code point, and E2 82
  // stops in the middle of a character. E2 80 AE is valid UTF-8 but a bidirectional override, and
  // is kept off the symbol line too.
  struct Case {
    std::string name;
    bool symbol_line;
  } cases[] = {
      {"MAIN", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \\x41", true},
      {"\xC2\xA0 after the C1 controls", true},
      {"\x1B]0;title\x07", false},
      {"A\x7F", false},
      {"A\xC2\x9B"
       "2J",
       false},
      {"A\x9B"
       "2J",
       false},
      {"A\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9", false},
      {"A\xE2\x80\xAE", false},
      {"\xC0\xAF", false},
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"\xE2\x82", false},
      {"\xFF", false},
  };
  for (const Case &c : cases) {
    std::string bytes = kOverview + symbol(c.name);
    write_file(directory + "/in.obj", bytes);
    ProgramRun dumped = objmake({"--dump", "in.obj"}, directory);
    const std::string main = "symbol 0000 MAIN\n";
    // The tested symbol is the last section of the file, so what follows MAIN's line is its text
    // alone.
    std::string after = dumped.out.substr(dumped.out.find(main) + main.size());
    // A symbol line must match to its end. For a raw line the first 19 characters are enough: 16
    // of "raw C3B7 0001 00", two digits of the length and a blank, as in "raw C3B7 0001 0002 " for
    // a name of two bytes.
    if (c.symbol_line)
      EXPECT_EQ(after, "symbol 0001 " + c.name + "\n") << c.name;
    else
      EXPECT_EQ(after.substr(0, 19), "raw C3B7 0001 00" + hex_byte(c.name.size()) + " ") << c.name;
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison, so a
    // dump with a raw name has to be plain ASCII there. Names on symbol lines may hold UTF-8,
    // hence the exemption by `symbol_line`.
    for (char byte : dumped.out)
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F) || c.symbol_line) << c.name;
    ProgramRun rebuilt = objmake({"-", "-"}, directory, dumped.out);
    EXPECT_TRUE(rebuilt.out == bytes) << c.name;
  }
}

// --dump of what is no regular file reads a copy of it, kept under TMPDIR
// and bounded by --pipe-limit; each failure is told for what it is.
TEST(Dump, CopiesWhatIsNoRegularFileWithinALimit) {
  // This directory also serves as TMPDIR in some of the runs, which lets the listing at the end
  // show a forgotten copy.
  std::string directory = fresh_directory();
  // These 22 bytes put the limits of 22 and 21 in the cases exactly at and just below the size of
  // the input.
  write_file(directory + "/in.obj", kOverview);
  // Twice the 4096 bytes that the last case allows a file to have, so writing the copy must fail
  // part-way.
  write_file(directory + "/zeros.obj", std::string(8192, '\0'));
  // `cat FILE | tq5_objmake --dump OPTION... - out.tq5`
  const std::string piped = "file=$1; shift; cat \"$file\" | \"$0\" --dump \"$@\" - out.tq5";
  // The reference text comes from the regular file; a pipe with the same bytes has to give the
  // same.
  const std::string dumped = objmake({"--dump", "in.obj"}, directory).out;
  struct Case {
    const char *name;
    std::vector<std::string> args;  // the file piped in, then options
    std::vector<std::string> environment;
    // In bytes; -1 stands for no limit.
    long file_size_limit;
    // `out` is the text expected in out.tq5, empty after a failure.
    std::string out, err;
  } cases[] = {
      {"a pipe", {"in.obj"}, {}, -1, dumped, ""},
      {"a pipe as long as the limit", {"in.obj", "--pipe-limit=22"}, {}, -1, dumped, ""},
      {"a pipe longer than the limit",
       {"in.obj", "--pipe-limit=21"},
       {},
       -1,
       "",
       "tq5_objmake: standard input: more than 21 bytes, the most --dump copies of what is no regular file "
       "(--pipe-limit allows more)\n"},
      {"a TMPDIR that is not there",
       {"in.obj"},
       {"TMPDIR=" + directory + "/none"},
       -1,
       "",
       "tq5_objmake: standard input: cannot copy it into " + directory +
           "/none: No such file or directory\n"},
      {"a long TMPDIR, told whole",
       {"in.obj"},
       {"TMPDIR=" + directory + "/" + std::string(200, 'd') + "/" + std::string(200, 'd')},
       -1,
       "",
       "tq5_objmake: standard input: cannot copy it into " + directory + "/" + std::string(200, 'd') + "/" +
           std::string(200, 'd') + ": No such file or directory\n"},
      {"a copy that cannot be written",
       {"zeros.obj"},
       {"TMPDIR=" + directory},
       4096,
       "",
       "tq5_objmake: standard input: cannot copy it into " + directory + ": File too large\n"},
  };
  for (const Case &c : cases) {
    // A new setup for each case, so that no TMPDIR or size limit carries over to the next.
    RunSetup setup;
    setup.environment = c.environment;
    setup.file_size_limit = c.file_size_limit;
    // After -c and the script, sh takes kObjmake as $0 and the case's arguments from $1 on. The
    // script shifts the file name away, so {"in.obj", "--pipe-limit=21"} runs the program with
    // --dump --pipe-limit=21 - out.tq5.
    std::vector<std::string> args = {"/bin/sh", "-c", piped, kObjmake};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::remove((directory + "/out.tq5").c_str());
    ProgramRun run = run_program(args, directory, setup);
    // The status of a pipeline is that of its last command, here tq5_objmake and not cat.
    EXPECT_EQ(run.status, c.err.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(file_text(directory + "/out.tq5"), c.out) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
  // An endless device fails at the limit, and leaves nothing behind.
  ProgramRun zeros = objmake({"--pipe-limit=1M", "--dump", "/dev/zero"}, directory);
  EXPECT_EQ(zeros.status, 1);
  // The 1M of the option is 1024 * 1024 bytes, and the message gives it as that number.
  EXPECT_EQ(
      zeros.err,
      "tq5_objmake: /dev/zero: more than 1048576 bytes, the most --dump copies of what is no regular file "
      "(--pipe-limit allows more)\n");
  RunSetup in_here;
  in_here.environment = {"TMPDIR=" + directory};
  // /dev/null is no regular file either, but it ends at once: an empty copy is within the limit
  // and the dump succeeds.
  EXPECT_EQ(run_program({kObjmake, "--dump", "/dev/null", "out.tq5"}, directory, in_here).status, 0);
  // The option -A lists names that start with a dot as well, so a hidden temporary file would
  // show. The copy that failed for its size above was also made in this directory.
  EXPECT_EQ(run_program({"/bin/ls", "-A", directory}, directory).out, "in.obj\nout.tq5\nzeros.obj\n");
}

TEST(Objmake, ReportsFilesItCannotUse) {
  std::string directory = fresh_directory();
  // The text is valid, so a failure can come only from the file that a case names.
  write_file(directory + "/in.tq5", "code 0\n  1234\n");
  // The wording follows the step that failed: a missing file cannot be opened, while a directory
  // can be opened but not read. /dev/zero never sends a line break, so the limit on a line's
  // length is what ends that run. Dumping in.tq5 works although it is text, as any bytes can be
  // dumped, so there the error is about /dev/full.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"missing.tq5", "out.obj"}, "tq5_objmake: missing.tq5: cannot open: No such file or directory\n"},
      {{"--dump", "missing.obj"}, "tq5_objmake: missing.obj: cannot open: No such file or directory\n"},
      {{"in.tq5", "nowhere/out.obj"},
       "tq5_objmake: nowhere/out.obj: cannot write: No such file or directory\n"},
      {{"in.tq5", "/dev/full"}, "tq5_objmake: /dev/full: cannot write: No space left on device\n"},
      {{"--dump", "in.tq5", "/dev/full"}, "tq5_objmake: /dev/full: cannot write: No space left on device\n"},
      {{".", "out.obj"}, "tq5_objmake: .: cannot read: Is a directory\n"},
      {{"/dev/zero", "out.obj"}, "tq5_objmake: /dev/zero:1: line too long\n"},
  };
  for (const Case &c : cases) {
    ProgramRun run = objmake(c.args, directory);
    EXPECT_EQ(run.status, 1) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
  }
  // A written file keeps the permissions of the one it replaces.
  write_file(directory + "/out.obj", "OLD");
  // A new file gets 0644 under the common umask 022, so 0640 tells kept permissions from default
  // ones.
  ASSERT_EQ(chmod((directory + "/out.obj").c_str(), 0640), 0);
  ASSERT_EQ(objmake({"in.tq5", "out.obj"}, directory).status, 0);
  struct stat status;
  ASSERT_EQ(stat((directory + "/out.obj").c_str(), &status), 0);
  // The mask drops the bits for the file's type, which st_mode holds as well.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // Shows that the contents were replaced; a file left alone would have kept its permissions too.
  EXPECT_EQ(file_text(directory + "/out.obj"), "\xCA\xDE\x00\x00\x00\x01\x12\x34"s);
}

TEST(Objmake, Usage) {
  // The cases add the refused value in quotes and the line break.
  const std::string kPipeLimitTakes =
      "tq5_objmake: --pipe-limit takes a number of bytes (K, M or G after it: KiB, MiB, GiB), not ";
  ProgramRun help = objmake({"--help"}, "/tmp");
  EXPECT_EQ(help.status, 0);
  for (const char *word : {"Usage: tq5_objmake", "--dump", "--help", "ADD R1 R2 #-3", "raw", "Exit status"})
    EXPECT_NE(help.out.find(word), std::string::npos) << "--help lacks " << word;
  // Long options may be shortened, and the message then gives the full name: --d=1 is reported as
  // '--dump'. Short ones may be joined, so -dx is -d followed by an unknown -x. The value
  // 9999999999G is about 1.07 * 10^19 bytes, more than a signed 64-bit number holds (about 9.22 *
  // 10^18), and is refused like a malformed one.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "tq5_objmake: give TEXT and OBJECT\n"},
      {{"a.tq5"}, "tq5_objmake: give TEXT and OBJECT\n"},
      {{"a", "b", "c"}, "tq5_objmake: give TEXT and OBJECT\n"},
      {{"--dump"}, "tq5_objmake: --dump takes OBJECT and, if you like, TEXT\n"},
      {{"--dump", "a", "b", "c"}, "tq5_objmake: --dump takes OBJECT and, if you like, TEXT\n"},
      {{"--bogus", "a", "b"}, "tq5_objmake: unknown option '--bogus'\n"},
      {{"-x", "a", "b"}, "tq5_objmake: unknown option '-x'\n"},
      {{"-dx", "a"}, "tq5_objmake: unknown option '-x'\n"},
      {{"--dump=1", "a"}, "tq5_objmake: option '--dump' takes no value\n"},
      {{"--d=1", "a"}, "tq5_objmake: option '--dump' takes no value\n"},
      {{"--help=me"}, "tq5_objmake: option '--help' takes no value\n"},
      {{"--pipe-limit=1T", "-d", "a"}, kPipeLimitTakes + "'1T'\n"},
      {{"--pipe-limit=", "-d", "a"}, kPipeLimitTakes + "''\n"},
      {{"--pipe-limit=-1", "-d", "a"}, kPipeLimitTakes + "'-1'\n"},
      {{"--pipe-limit=9999999999G", "-d", "a"}, kPipeLimitTakes + "'9999999999G'\n"},
  };
  for (const Case &c : cases) {
    // Names such as "a" need not exist in /tmp: the usage error has to be the one message, with
    // none about a file.
    ProgramRun run = objmake(c.args, "/tmp");
    // Status 2 sets a wrong command line apart from status 1, which the other tests expect for bad
    // text and unusable files.
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_EQ(run.err, c.err + kObjmakeHint) << c.err;
  }
}

}  // namespace
