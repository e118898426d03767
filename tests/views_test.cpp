// tq5_listing's views: address ranges, the symbol table, every instruction,
// JSON, labels on a terminal, and the usage of its options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs.h"
#include "run_program.h"
#include "tq5_object_writer.h"

namespace {

// A whole or range listing opens with this line even when no word follows; a listing of one
// --segment leaves it out. Rows do not pad a label: it takes the place of the 11 blanks of a
// missing one, as in "LOOP3004".
const std::string kHeader = "<label>   <address>   <contents>   <assembly>\n";

// What tq5_listing writes for `args`, which must succeed.
std::string shown(std::vector<std::string> args, const std::string &directory = kExamples) {
  // `listing` runs the program in `directory`, so relative names in `args` are looked up there.
  ProgramRun run = listing(args, directory);
  // EXPECT rather than ASSERT: a failed run is reported with its error text, and the output still
  // goes back to be compared by the caller.
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// The range is half open: 3004 to 3006 shows the words at 3004 and 3005. So the stop goes up to
// 10000, one past the last address, or FFFF could not be included. Each output is compared byte
// for byte, blanks and line ends too, because an END row without assembly text writes no newline:
// as the last row it ends the output after its blanks, and otherwise the next row follows on the
// same line. Addresses in a range that hold no word give no row.
TEST(AddressRange, ShowsExactlyTheLinesOfItsWords) {
  const OutputCase cases[] = {
      {"inside one segment",
       {"--start-address=3004", "--stop-address=3006", "formats.obj"},
       kHeader + "LOOP3004        14F0         ADD R2 R3 #-16\n           3005        1E2F         ADD R7 R0 "
                 "#15\n"},
      {"0x and lower case",
       {"--start-address", "0x300b", "--stop-address", "0X300C", "formats.obj"},
       kHeader + "           300B        5FFF         AND R7 R7 #-1\n"},
      {"END row at the range's last word leaves the line open",
       {"--start-address=300B", "--stop-address=300D", "formats.obj"},
       kHeader + "           300B        5FFF         AND R7 R7 #-1\nEND        300C        0000         "},
      {"END row at the range's first word runs into the next",
       {"--start-address=300C", "--stop-address=300E", "formats.obj"},
       kHeader + "END        300C        0000                    300D        1000         \n"},
      {"across segments, in address order",
       {"--segments", "16", "--start-address=1", "--stop-address=8002", "segments.obj"},
       kHeader +
           "BOTTOM0001        5FDF         XOR R7 R7 R7\n           8000        5000         AND R0 R0 R0\n"
           "           8001        5001         AND R0 R0 R1\n"},
      {"at the edge of a segment",
       {"--segments", "2", "--start-address=7FFF", "--stop-address=8001", "segments.obj"},
       kHeader + "           8000        5000         AND R0 R0 R0\n"},
      {"the top word",
       {"--start-address=FFFF", "segments.obj"},
       kHeader + "           FFFF        5555         \n"},
      {"the bottom word",
       {"--stop-address=1", "segments.obj"},
       kHeader + "           0000        1FC7         ADD R7 R7 R7\n"},
      {"the defaults given",
       {"--start-address=0", "--stop-address=10000", "formats.obj"},
       file_text(example("formats.lst"))},
      // empty ranges: the header line alone
      {"between the words", {"--start-address=2", "--stop-address=8000", "segments.obj"}, kHeader},
      {"above every word", {"--start-address=FFFF", "formats.obj"}, kHeader},
      // with one segment: the words of both, no header line
      {"segment and range",
       {"--segments", "16", "--segment", "15", "--start-address=FFFF", "segments.obj"},
       "           FFFF        5555         \n"},
      {"segment without words in the range",
       {"--segments", "16", "--segment", "15", "--stop-address=FFFE", "segments.obj"},
       ""},
      {"empty segment",
       {"--segments", "16", "--segment", "3", "--start-address=3000", "segments.obj"},
       "The head is NULL."},
  };
  // EXPECT lets the remaining cases run after a failure, so the case's name is needed to tell
  // which one it was.
  for (const OutputCase &c : cases) EXPECT_EQ(shown(c.args), c.out) << "case " << c.name;
}

// The range listing of [a, b) is the full listing's lines of those words.
TEST(AddressRange, CutsTheFullListing) {
  // The header is cut off here and from each part below, since a part from the middle of the
  // listing has its own header but its rows stand further down in the full text.
  const std::string full = file_text(example("formats.lst")).substr(kHeader.size());
  // In ascending order, which the loops rely on. The bounds lie close together around 300C, the
  // END row, so that parts begin and end on either side of its open line.
  const std::vector<std::string> bounds = {"0",    "2FFF", "3000", "3001", "300C",
                                           "300D", "300E", "4002", "4003", "10000"};
  // With b starting at a + 1 the start is below the stop in each pair, as the program demands; ten
  // bounds give 45 pairs. "0" thus serves only as a start and "10000" only as a stop, the one
  // place where each extreme is accepted.
  for (size_t a = 0; a + 1 < bounds.size(); ++a)
    for (size_t b = a + 1; b < bounds.size(); ++b) {
      std::string part =
          shown({"--start-address=" + bounds[a], "--stop-address=" + bounds[b], "formats.obj"});
      // ASSERT, because the next check takes `part.substr(kHeader.size())`, which throws when the
      // output is shorter than the header.
      ASSERT_EQ(part.substr(0, kHeader.size()), kHeader);
      // One unbroken match means no row is missing, added or changed inside the part. A range
      // without words leaves an empty string, which `find` reports at 0, so it passes; the exact
      // words of a range are settled by the cases of the test above.
      EXPECT_NE(full.find(part.substr(kHeader.size())), std::string::npos)
          << bounds[a] << " to " << bounds[b];
    }
}

// The limits differ by one, 0 to FFFF for the start and 1 to 10000 for the stop, because the stop
// is exclusive. Signs, leading blanks and a bare "0x" are among the values since C's strtoul would
// let them through or stop early without an error, and the 17 digits overflow 64 bits. The message
// quotes the value as it was typed, prefix and all.
TEST(AddressRange, RefusesBadValues) {
  struct Case {
    std::string option;
    // Without the program's name before it and the hint after it, which the loop adds.
    std::string message;
  } cases[] = {
      {"--start-address=10000", "--start-address takes a hexadecimal address from 0 to FFFF, not '10000'"},
      {"--start-address=-1", "--start-address takes a hexadecimal address from 0 to FFFF, not '-1'"},
      {"--start-address=+1", "--start-address takes a hexadecimal address from 0 to FFFF, not '+1'"},
      {"--start-address=0x", "--start-address takes a hexadecimal address from 0 to FFFF, not '0x'"},
      {"--start-address=", "--start-address takes a hexadecimal address from 0 to FFFF, not ''"},
      {"--start-address= 10", "--start-address takes a hexadecimal address from 0 to FFFF, not ' 10'"},
      {"--start-address=12g", "--start-address takes a hexadecimal address from 0 to FFFF, not '12g'"},
      {"--start-address=0x0x1", "--start-address takes a hexadecimal address from 0 to FFFF, not '0x0x1'"},
      {"--start-address=FFFFFFFFFFFFFFFFF",
       "--start-address takes a hexadecimal address from 0 to FFFF, not 'FFFFFFFFFFFFFFFFF'"},
      {"--stop-address=0", "--stop-address takes a hexadecimal address from 1 to 10000, not '0'"},
      {"--stop-address=10001", "--stop-address takes a hexadecimal address from 1 to 10000, not '10001'"},
      {"--stop-address=0x10001", "--stop-address takes a hexadecimal address from 1 to 10000, not '0x10001'"},
  };
  for (const Case &c : cases) {
    // The whole error text is compared below, so a bad option must be reported alone, with no word
    // about the object file.
    ProgramRun run = listing({c.option, "none.obj"});
    EXPECT_EQ(run.status, 2) << c.option;
    EXPECT_EQ(run.out, "") << c.option;
    EXPECT_EQ(run.err, "tq5_listing: " + c.message + "\n" + kHint) << c.option;
  }
  // Equal addresses would make an empty range and 2FFF a reversed one; both are usage errors,
  // unlike a proper range that merely holds no words.
  for (const char *stop : {"3000", "2FFF"}) {
    ProgramRun run = listing({"--start-address=3000", std::string("--stop-address=") + stop, "x.obj"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tq5_listing: --start-address 3000 is not below --stop-address " + std::string(stop) +
                           "\n" + kHint);
  }
}

// The table is built from the merged memory of all the files, not file by file: lines come in
// ascending address order, a word has one label at most, and the last file to name it wins. Ranges
// and segments filter it as they do the listing: with two segments of 8000 words (hexadecimal),
// segment 1 starts at 8000 and keeps FFFE but not 0001.
TEST(Symbols, OneLinePerLabelledWord) {
  const OutputCase cases[] = {
      {"one file", {"-t", "formats.obj"}, "3000 START\n3004 LOOP\n300C END\n4000 TABLE\n"},
      {"long option, ascending address", {"--syms", "segments.obj"}, "0001 BOTTOM\nFFFE TOP\n"},
      {"a later file labels an earlier one's words",
       {"-t", "library.obj", "labels.obj"},
       "0100 ENTRY\n0101 PATCHED\n0103 EXIT\n"},
      {"a later label replaces an earlier one",
       {"-t", "overview.obj", "formats.obj", "overview.obj"},
       "0000 MAIN\n3000 START\n3004 LOOP\n300C END\n4000 TABLE\n"},
      {"no symbols", {"-t", "library.obj"}, ""},
      {"range",
       {"-t", "--start-address=3001", "--stop-address=4000", "formats.obj"},
       "3004 LOOP\n300C END\n"},
      {"segment", {"-t", "--segments", "2", "--segment", "1", "segments.obj"}, "FFFE TOP\n"},
  };
  for (const OutputCase &c : cases) EXPECT_EQ(shown(c.args), c.out) << "case " << c.name;
  // A later file's symbol on an earlier file's word takes its place.
  std::string directory = fresh_directory();
  // A lone symbol section: header C3B7, address 3004, length 4 and the name's bytes. It brings no
  // word of its own, so the label can only land on the one from formats.obj.
  write_file(directory + "/relabel.obj", bytes_of({0xC3, 0xB7, 0x30, 0x04, 0x00, 0x04, 'L', 'O', 'O', 'Q'}));
  // The run takes place in the fresh directory, hence the full path from `example` for one file
  // and the bare name for the other.
  EXPECT_EQ(shown({"-t", example("formats.obj"), "relabel.obj"}, directory),
            "3000 START\n3004 LOOQ\n300C END\n4000 TABLE\n");
}

// The lines are put by hand and gathered a block at a time: thousands of
// them cross the blocks, and labels longer than a line's room (one with
// bytes a terminal would act on) go whole, escaped or as they are.
TEST(Symbols, ManyAndLongLabels) {
  std::vector<uint8_t> image;
  // The symbols need words to name: 3000 of them, from 0100 to 0CB7.
  object_writer::put_section(image, object_writer::kCode, 0x0100, std::vector<uint16_t>(3000, 0x1000));
  std::vector<std::string> labels;
  for (int i = 0; i < 3000; ++i) labels.push_back("LABEL" + std::to_string(i));
  // The two bytes to escape stand between long plain runs, so the text before and after them must
  // survive as well. The label has 6002 bytes raw and 6006 escaped: ESC grows from one byte to
  // four, the backslash from one to two.
  labels[1000] = std::string(3000, 'L') + "\x1B\\" + std::string(3000, 'M');
  // Near the top of what the 16-bit length field of a symbol section can hold (65535), and on the
  // last word, so the output ends with it. The raw table comes to about 114 KB.
  labels[2999] = std::string(64000, 'N');
  std::string raw, escaped;
  for (int i = 0; i < 3000; ++i) {
    object_writer::put_symbol(image, static_cast<uint16_t>(0x100 + i), labels[i]);
    // Four digits, a blank and the terminating zero take six bytes; the highest address, 0CB7,
    // needs no fifth digit.
    char address[8];
    std::snprintf(address, sizeof address, "%04X ", 0x100 + i);
    raw += address + labels[i] + "\n";
    // Label 1000 is the only one with bytes to escape, so the two expected texts differ in that
    // line alone.
    escaped += address +
               (i == 1000 ? std::string(3000, 'L') + "\\x1B\\\\" + std::string(3000, 'M') : labels[i]) + "\n";
  }
  std::string directory = fresh_directory();
  write_file(directory + "/many.obj", std::string(image.begin(), image.end()));
  // The output is captured, not shown on a terminal, so labels go out raw unless --escape-labels
  // asks otherwise.
  EXPECT_EQ(shown({"-t", "many.obj"}, directory), raw);
  EXPECT_EQ(shown({"--escape-labels", "-t", "many.obj"}, directory), escaped);
}

// Two sections: code at 3000 with the single word 1283 (ADD R1 R2 R3), then a symbol of 000A, ten,
// bytes for the same address: ESC, "[31m", which turns a terminal's text red, "EVIL" and a
// backslash. The first takes 6 + 2 bytes, which is why --sections shows the second at offset
// 0x0008.
const std::string kEvil = bytes_of({0xCA, 0xDE, 0x30, 0x00, 0x00, 0x01, 0x12, 0x83, 0xC3, 0xB7, 0x30, 0x00,
                                    0x00, 0x0A, 0x1B, '[',  '3',  '1',  'm',  'E',  'V',  'I',  'L',  '\\'});

// Without an option the destination decides: escaped on a terminal, raw elsewhere. --raw-labels
// and --escape-labels overrule that in both places, and the later of the two wins. The listing,
// the symbol table and the section view must agree on this, so each has a case.
TEST(TerminalLabels, CannotDriveTheTerminal) {
  std::string directory = fresh_directory();
  write_file(directory + "/evil.obj", kEvil);
  // The backslash is doubled so that a label spelling out \x1B in plain characters stays distinct
  // from one holding the ESC byte.
  const std::string escaped = "\\x1B[31mEVIL\\\\", raw = "\x1B[31mEVIL\\";
  const std::string line = "3000        1283         ADD R1 R2 R3\n";
  struct Case {
    std::vector<std::string> args;
    std::string on_terminal;
    std::string elsewhere;
  } cases[] = {
      {{"evil.obj"}, kHeader + escaped + line, kHeader + raw + line},
      {{"-t", "evil.obj"}, "3000 " + escaped + "\n", "3000 " + raw + "\n"},
      {{"--raw-labels", "evil.obj"}, kHeader + raw + line, kHeader + raw + line},
      {{"--escape-labels", "evil.obj"}, kHeader + escaped + line, kHeader + escaped + line},
      {{"--escape-labels", "--raw-labels", "evil.obj"}, kHeader + raw + line, kHeader + raw + line},
      {{"--raw-labels", "--escape-labels", "-t", "evil.obj"},
       "3000 " + escaped + "\n",
       "3000 " + escaped + "\n"},
      {{"--sections", "evil.obj"},
       "offset      kind    address  count   held  name\n0x0000      code    3000         1      1\n"
       "0x0008      symbol  3000        10     10  " +
           escaped + "\nevil.obj: 2 sections, 1 word, 1 symbol, 0 warnings\n",
       "offset      kind    address  count   held  name\n0x0000      code    3000         1      1\n"
       "0x0008      symbol  3000        10     10  " +
           raw + "\nevil.obj: 2 sections, 1 word, 1 symbol, 0 warnings\n"},
  };
  for (const Case &c : cases) {
    // `run_on_terminal` takes the program as its first argument, whereas `listing`, behind
    // `shown`, is given the options only.
    std::vector<std::string> argv = {kListing};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProgramRun terminal = run_on_terminal(argv, directory);
    EXPECT_EQ(terminal.status, 0) << c.args[0];
    EXPECT_EQ(terminal.out, c.on_terminal) << c.args[0];
    // The same arguments again with the output captured, to show that only the destination changes
    // the result.
    EXPECT_EQ(shown(c.args, directory), c.elsewhere) << c.args[0];
  }
  // An -o file that is a terminal counts as one.
  EXPECT_EQ(run_on_terminal({kListing, "-o", "/dev/stdout", "-t", "evil.obj"}, directory).out,
            "3000 " + escaped + "\n");
}

// A long option may be shortened while it fits just one name, and messages then give the full
// name: --sy=1 is reported as --syms. A complete name wins over longer ones that begin with it, so
// --segment=1 is accepted as --segment although --segments exists, while --seg is ambiguous. In a
// cluster such as -to, the letters are read in turn and -o finds no value left. A conflict with
// the map names the other option first, whichever order they were given in.
TEST(Usage, NamesAmbiguousAndMisusedOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--seg=4", "x.obj"}, "option '--seg=4' is ambiguous: it could be --segments or --segment"},
      {{"--st", "x.obj"},
       "option '--st' is ambiguous: it could be --start-address, --stop-address or --strict"},
      {{"--s", "x.obj"},
       "option '--s' is ambiguous: it could be --segments, --segment, --start-address, --stop-address, "
       "--syms, "
       "--sections or --strict"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"--sy=1", "x.obj"}, "option '--syms' takes no value"},
      {{"--bogus", "x.obj"}, "unknown option '--bogus'"},
      // a short option is named by itself, inside a cluster or after another option
      {{"-xt", "x.obj"}, "unknown option '-x'"},
      {{"-tx", "x.obj"}, "unknown option '-x'"},
      {{"-w", "-xt", "x.obj"}, "unknown option '-x'"},
      {{"--sections", "x.obj", "-Dx"}, "unknown option '-x'"},
      {{"-to"}, "option '-o' needs a value"},
      {{"x.obj", "--output"}, "option '--output' needs a value"},
      {{"-", "-"}, "standard input (-) is given as an OBJECT more than once"},
      {{"--format=xml", "x.obj"}, "--format takes text, json or svg, not 'xml'"},
      {{"--format"}, "option '--format' needs a value"},
      // the map draws the words of the address range, and nothing else
      {{"--format=svg", "-t", "x.obj"}, "-t and --format=svg cannot both be given"},
      {{"--sections", "--format=svg", "x.obj"}, "--sections and --format=svg cannot both be given"},
      {{"--format=svg", "--segment=1", "x.obj"}, "--segment and --format=svg cannot both be given"},
      {{"-D", "--format=svg", "x.obj"}, "-D and --format=svg cannot both be given"},
  };
  // Status 2, empty output and one message with the hint are required of each case; the object
  // file must not be mentioned, so usage is settled first.
  for (const Case &c : cases) {
    ProgramRun run = listing(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_EQ(run.err, "tq5_listing: " + c.message + "\n" + kHint) << c.args[0];
  }
  // An abbreviation that fits one option is taken.
  EXPECT_EQ(shown({"--sta=3004", "--sy", "formats.obj"}), "3004 LOOP\n300C END\n4000 TABLE\n");
}

}  // namespace
